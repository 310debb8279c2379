/*
 * Turns a target while a pointer drags. The press stores the pointer and its start point, and each
 * drag event takes its direction from that point, not from the previous event, until the same
 * pointer lifts.
 */
#include "game/misc/RotateObject.hpp"

#include <cmath>

namespace zen {

void RotateObject::onPointerDown(const PointerEventData& e) {
    if (touched) return;
    touched = true;
    pointerID = e.pointerId;
    origin = e.position;
}

void RotateObject::onDrag(const PointerEventData& e) {
    if (!touched || e.pointerId != pointerID) return;
    // Screen positions grow downwards; the turn is worked out with up as positive, as a player reads it.
    const vec2 moved{e.position.x - origin.x, origin.y - e.position.y};
    const float len = glm::length(moved);
    direction = len > 1e-6f ? moved / len : vec2{0};
    Transform* target = whatToRotate.get();
    if (!target) return;
    float divisor = smoothing;
    // Written as a negated comparison so that NaN fails it too.
    if (!(std::fabs(divisor) > 1e-6f) || !std::isfinite(divisor)) {
        log::warn("RotateObject on '{}': smoothing {} cannot divide, 1 used", gameObject().name(), smoothing);
        divisor = 1;
    }
    // Dragging straight right with smoothing 2 turns by -0.5 degrees about the target's own Y.
    target->rotate(vec3{0, -direction.x / divisor, 0}, Space::Self);
    target->rotate(vec3{0, 0, direction.y / divisor}, Space::Self);
}

void RotateObject::onPointerUp(const PointerEventData& e) {
    if (!touched || e.pointerId != pointerID) return;
    direction = vec2{0};
    touched = false;
}

}  // namespace zen
