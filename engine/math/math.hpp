#pragma once
// glm plus the helpers game code uses. The world is left-handed like most game editors: +X right, +Y up,
// +Z forward. Euler angles are in degrees and apply Z, then X, then Y (roll, pitch, yaw); positive pitch
// looks down, positive yaw turns right.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace zen {

using glm::ivec2;
using glm::mat3;
using glm::mat4;
using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// RGBA in 0..1.
using Color = glm::vec4;

namespace colors {
inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};
inline constexpr Color clear{0, 0, 0, 0};
inline constexpr Color red{1, 0, 0, 1};
inline constexpr Color green{0, 1, 0, 1};
inline constexpr Color blue{0, 0, 1, 1};
inline constexpr Color yellow{1, 0.92f, 0.016f, 1};
inline constexpr Color gray{0.5f, 0.5f, 0.5f, 1};
}  // namespace colors

namespace math {

inline constexpr float pi = 3.14159265358979323846f;
inline constexpr float deg2rad = pi / 180.0f;
inline constexpr float rad2deg = 180.0f / pi;

inline constexpr vec3 forward{0, 0, 1};
inline constexpr vec3 back{0, 0, -1};
inline constexpr vec3 up{0, 1, 0};
inline constexpr vec3 down{0, -1, 0};
inline constexpr vec3 right{1, 0, 0};
inline constexpr vec3 left{-1, 0, 0};
inline const quat identity{1, 0, 0, 0};

inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

// Interpolations clamp their factor to 0..1, as game code expects of "lerp towards".
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline vec3 lerp(const vec3& a, const vec3& b, float t) { return a + (b - a) * clamp01(t); }
inline Color lerp(const Color& a, const Color& b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }
inline quat slerp(const quat& a, const quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

// Wraps t into 0..length.
inline float repeat(float t, float length) { return clamp(t - std::floor(t / length) * length, 0.0f, length); }
// Shortest signed difference between two angles in degrees, in -180..180.
inline float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
inline float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
// Clamps an angle in degrees after bringing it into -360..360, as mouse-look code does.
inline float clampAngle(float angle, float lo, float hi) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return clamp(angle, lo, hi);
}
inline float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
vec3 moveTowards(const vec3& current, const vec3& target, float maxDistance);
inline bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = 1e30f);

// Rotations from Euler degrees (x pitch, y yaw, z roll) and back. Angles come back in 0..360.
quat euler(const vec3& degrees);
inline quat euler(float x, float y, float z) { return euler(vec3{x, y, z}); }
vec3 eulerAngles(const quat& q);
quat angleAxis(float degrees, const vec3& axis);
// Rotation whose forward (+Z) points along `forwardDir` with `upDir` as close to up as possible.
quat lookRotation(const vec3& forwardDir, const vec3& upDir = up);
float angle(const quat& a, const quat& b);  // degrees between two rotations
float angle(const vec3& a, const vec3& b);  // degrees between two directions
quat rotateTowards(const quat& from, const quat& to, float maxDegrees);

inline vec3 normalizeSafe(const vec3& v) {
    const float len = glm::length(v);
    return len > 1e-8f ? v / len : vec3{0};
}
inline vec3 clampMagnitude(const vec3& v, float maxLength) {
    const float len = glm::length(v);
    return len > maxLength && len > 0 ? v * (maxLength / len) : v;
}

}  // namespace math
}  // namespace zen
