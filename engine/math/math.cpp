/*
 * Vector stepping, spring smoothing and rotation helpers that work in degrees. euler and
 * eulerAngles rely on the same order, Ry * Rx * Rz, so a change to one must be mirrored in the
 * other. rotateTowards takes its step from the quaternion angle function, including the way that
 * function rounds very small angles to zero. smoothDamp keeps its state between calls in the
 * caller's velocity.
 */
#include "engine/math/math.hpp"

namespace zen::math {

vec3 moveTowards(const vec3& current, const vec3& target, float maxDistance) {
    const vec3 d = target - current;
    const float len = glm::length(d);
    // The zero test matters for a negative maxDistance, where the first test fails and the
    // division below would be by zero.
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    // Critically damped spring, the usual game-programming approximation.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float original = target;
    const float maxChange = maxSpeed * smoothTime;
    change = clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // True when the goal lay ahead and out has passed it, or the mirror case below. The spring
    // then lands on the goal and its velocity becomes zero.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = dt > 0 ? (out - original) / dt : 0.0f;
    }
    return out;
}

quat angleAxis(float degrees, const vec3& axis) { return glm::angleAxis(degrees * deg2rad, glm::normalize(axis)); }

quat euler(const vec3& d) {
    // Z first, then X, then Y, each about the world axes.
    const quat qx = glm::angleAxis(d.x * deg2rad, vec3{1, 0, 0});
    const quat qy = glm::angleAxis(d.y * deg2rad, vec3{0, 1, 0});
    const quat qz = glm::angleAxis(d.z * deg2rad, vec3{0, 0, 1});
    return qy * qx * qz;
}

static float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // An input of -1e-6 rounds to 360 in the addition above; folding it to 0 keeps the result
    // below 360.
    if (a >= 360.0f - 1e-4f) a = 0.0f;
    return a;
}

vec3 eulerAngles(const quat& qIn) {
    const quat q = glm::normalize(qIn);
    const mat3 m = glm::mat3_cast(q);
    // m = Ry * Rx * Rz; column-major: m[col][row].
    const float sx = clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap360(x * rad2deg), wrap360(y * rad2deg), wrap360(z * rad2deg)};
}

quat lookRotation(const vec3& forwardDir, const vec3& upDir) {
    const float len = glm::length(forwardDir);
    if (len < 1e-8f) return identity;
    const vec3 f = forwardDir / len;
    vec3 r = glm::cross(upDir, f);
    // Forward parallel to up leaves no sideways axis, so world Z stands in for up, and then X if
    // forward lies along Z too.
    if (glm::length(r) < 1e-6f) r = glm::cross(vec3{0, 0, 1}, f);
    if (glm::length(r) < 1e-6f) r = vec3{1, 0, 0};
    r = glm::normalize(r);
    const vec3 u = glm::cross(f, r);
    mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

float angle(const quat& a, const quat& b) {
    // q and -q are the same rotation, hence the absolute value. The dot is the cosine of half the
    // angle, hence the doubling; differences under about 0.16 degrees come out as 0.
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * rad2deg;
}

float angle(const vec3& a, const vec3& b) {
    const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < 1e-15f) return 0.0f;
    return std::acos(clamp(glm::dot(a, b) / denom, -1.0f, 1.0f)) * rad2deg;
}

quat rotateTowards(const quat& from, const quat& to, float maxDegrees) {
    const float a = angle(from, to);
    if (a == 0.0f) return to;
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / a));
}

}  // namespace zen::math
