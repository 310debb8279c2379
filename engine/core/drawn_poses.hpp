#pragma once
// Where moving bodies are drawn. Physics moves bodies in fixed 0.02 s steps while frames come at whatever
// rate the screen runs, so drawing the stepped pose makes moving bodies judder. Physics records, for each
// dynamic body it wrote back, the pose before and after the last step; the renderer draws the body (and
// everything under it) between the two by the fraction of a step the clock has run past the last one.
//
// Only the drawn picture changes: transforms, queries and game code keep the stepped pose. A body whose
// position (or rotation) was set by hand since the step is drawn where it was set: teleports snap.
#include <unordered_map>

#include "engine/core/transform.hpp"
#include "engine/math/math.hpp"

namespace zen {

class DrawnPoses {
public:
    // Physics, after a step moved the body: the pose before the step and the pose now on the transform.
    void record(const Transform& body, const vec3& beforePosition, const quat& beforeRotation) {
        Entry& e = entries_[&body];
        e.fromPosition = beforePosition;
        e.fromRotation = beforeRotation;
        e.toPosition = body.position();
        e.toRotation = body.rotation();
    }
    // Physics, when the body stops being stepped (asleep, kinematic, gone): draw it where it is.
    void forget(const Transform& body) { entries_.erase(&body); }
    void clear() { entries_.clear(); }
    bool tracks(const Transform& body) const { return entries_.contains(&body); }
    size_t size() const { return entries_.size(); }

    // Set by the world after the fixed steps of a frame: how far the clock is into the next step, 0..1.
    void setFraction(float f) { fraction_ = std::isfinite(f) ? math::clamp01(f) : 1.0f; }
    float fraction() const { return fraction_; }

    // The renderer, once a frame before drawing: the drawn offset of every tracked body.
    void prepare() {
        for (auto& [t, e] : entries_) {
            const vec3 p = t->position();
            const quat q = t->rotation();
            // Each part follows the steps only while nobody set it since; otherwise it snaps to the transform.
            const vec3 dp = p == e.toPosition ? glm::mix(e.fromPosition, e.toPosition, fraction_) : p;
            const quat dq = q == e.toRotation ? glm::slerp(e.fromRotation, e.toRotation, fraction_) : q;
            e.identity = dp == p && dq == q;
            if (!e.identity)
                e.correction = glm::translate(mat4(1), dp) * glm::mat4_cast(dq * glm::inverse(q)) *
                               glm::translate(mat4(1), -p);
        }
    }

    // How far the drawing of `t` is moved from its transform (a rigid move, world to world), following the
    // nearest tracked body at or above it; null when it is drawn where it is.
    const mat4* correction(const Transform& t) const {
        if (entries_.empty()) return nullptr;
        for (const Transform* a = &t; a; a = a->parent()) {
            const auto it = entries_.find(a);
            if (it != entries_.end()) return it->second.identity ? nullptr : &it->second.correction;
        }
        return nullptr;
    }

    // The matrix to draw `t` with.
    mat4 drawnMatrix(const Transform& t) const {
        const mat4* c = correction(t);
        return c ? *c * t.localToWorld() : t.localToWorld();
    }

private:
    struct Entry {
        vec3 fromPosition{0}, toPosition{0};
        quat fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
        mat4 correction{1};
        bool identity = true;
    };
    std::unordered_map<const Transform*, Entry> entries_;
    float fraction_ = 1.0f;
};

}  // namespace zen
