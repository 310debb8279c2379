/*
 * Turns waypoints into a sampled curve with a running length per sample, then moves an object
 * along it by distance, so speed stays even however the waypoints are spaced. setPath takes the
 * samples through rebuild, and update advances distance_ and calls place, which reads the curve
 * through pointAt. Waypoints moved later have no effect until setPath is called again.
 */
#include "engine/sdk/path_follower.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"

namespace zen {
namespace {

constexpr int kSamplesPerSpan = 16;

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the tangents, which makes
// neighbouring spans join smoothly.
vec3 catmullRom(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

}  // namespace

std::vector<vec3> WaypointPath::worldPoints() const {
    std::vector<vec3> out;
    const Transform& t = transform();
    if (t.childCount() > 0) {
        out.reserve(static_cast<size_t>(t.childCount()));
        for (const Transform* c : t.children()) out.push_back(c->position());
    } else {
        out.reserve(points.size());
        for (const vec3& p : points) out.push_back(t.transformPoint(p));
    }
    return out;
}

vec3 WaypointPath::firstPoint() const {
    const auto pts = worldPoints();
    return pts.empty() ? transform().position() : pts.front();
}

void PathFollower::setPath(WaypointPath* path) {
    path_ = path;
    distance_ = 0;
    finished_ = false;
    rebuild();
    if (!samples_.empty()) place(true, 0);
}

void PathFollower::rebuild() {
    samples_.clear();
    arc_.clear();
    length_ = 0;
    loop_ = false;
    WaypointPath* p = path_.get();
    if (!p) return;
    const std::vector<vec3> pts = p->worldPoints();
    if (pts.empty()) return;
    if (pts.size() == 1) {
        samples_.push_back(pts[0]);
        arc_.push_back(0);
        return;
    }
    const int n = static_cast<int>(pts.size());
    // Two points can't enclose a loop, so they are followed as an open path.
    const bool loop = p->loop && n > 2;
    // A loop wraps its neighbours, adding n because % keeps the sign: with 4 points, -1 gives 3.
    // An open path repeats its end points instead.
    const auto at = [&](int i) {
        if (loop) return pts[static_cast<size_t>(((i % n) + n) % n)];
        return pts[static_cast<size_t>(std::clamp(i, 0, n - 1))];
    };
    loop_ = loop;
    const int spans = loop ? n : n - 1;
    for (int s = 0; s < spans; ++s)
        for (int k = 0; k < kSamplesPerSpan; ++k)
            samples_.push_back(catmullRom(at(s - 1), at(s), at(s + 1), at(s + 2),
                                          static_cast<float>(k) / kSamplesPerSpan));
    // Each span stops short of its end, at t = 15/16, so the last point is added here. Four points
    // give 65 samples as a loop and 49 when open.
    samples_.push_back(loop ? pts[0] : pts.back());
    arc_.resize(samples_.size());
    arc_[0] = 0;
    for (size_t i = 1; i < samples_.size(); ++i)
        arc_[i] = arc_[i - 1] + glm::length(samples_[i] - samples_[i - 1]);
    length_ = arc_.back();
}

vec3 PathFollower::pointAt(float d) const {
    if (samples_.empty()) return transform().position();
    if (samples_.size() == 1 || length_ <= 0) return samples_.front();
    d = std::clamp(d, 0.0f, length_);
    // Finds the first sample beyond d: with lengths 0, 1, 3 and d = 2, hi is 2, lo is 1 and t is
    // 0.5. At the full length nothing lies beyond, hence the clamp to the last sample.
    const auto it = std::upper_bound(arc_.begin(), arc_.end(), d);
    const size_t hi = std::min(static_cast<size_t>(it - arc_.begin()), samples_.size() - 1);
    const size_t lo = hi == 0 ? 0 : hi - 1;
    const float span = arc_[hi] - arc_[lo];
    const float t = span > 0 ? (d - arc_[lo]) / span : 0.0f;
    return samples_[lo] + (samples_[hi] - samples_[lo]) * t;
}

void PathFollower::place(bool snapRotation, float dt) {
    const vec3 here = pointAt(distance_);
    transform().setPosition(here);
    if (!faceAlongPath || length_ <= 0) return;
    // Looks half a unit ahead for the direction. A loop wraps past its seam (9.8 of 10 looks at
    // 0.3); at the end of an open path both points coincide and the rotation is kept.
    float ahead = distance_ + 0.5f;
    if (loop_) ahead = std::fmod(ahead, length_);
    const vec3 dir = pointAt(ahead) - here;
    if (glm::length(dir) < 1e-4f) return;
    const quat want = math::lookRotation(glm::normalize(dir));
    if (snapRotation || turnSmoothing <= 0)
        transform().setRotation(want);
    else
        transform().setRotation(math::slerp(transform().rotation(), want, 1.0f - std::exp(-turnSmoothing * dt)));
}

void PathFollower::update() {
    if (!path_) {
        if (!samples_.empty()) rebuild();  // the path object went away: stay where we are
        return;
    }
    if (samples_.empty() || length_ <= 0 || finished_) return;
    const float dt = world().time().deltaTime();
    distance_ += speed * dt;
    // The remainder keeps the overshoot, so a loop doesn't stutter at the seam: 9.9 + 0.3 on a
    // length of 10 becomes 0.2. With negative speed, -0.3 becomes 9.7.
    if (loop_) {
        distance_ = std::fmod(distance_, length_);
        if (distance_ < 0) distance_ += length_;
    } else if (distance_ >= length_) {
        distance_ = length_;
        finished_ = true;
    } else if (distance_ < 0) {
        distance_ = 0;
    }
    place(false, dt);
}

}  // namespace zen
