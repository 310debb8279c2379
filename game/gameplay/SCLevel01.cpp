#include "game/gameplay/SCLevel01.hpp"

#include <algorithm>

namespace zen {

void SCLevel01::update() {
    if (index < 0 || static_cast<size_t>(index) >= lookAtObjects.size()) return;
    const Transform* target = lookAtObjects[static_cast<size_t>(index)].get();
    if (!target) return;
    const vec3 toTarget = target->position() - transform().position();
    if (glm::length(toTarget) < 1e-6f) return;  // standing on the point: no direction to look in
    const quat goal = math::lookRotation(toTarget, math::up);
    const float t = std::min(world().time().deltaTime() * speed, 1.0f);
    quat from = transform().rotation();
    // Normalised lerp along the short way round, so the turn never goes the long way.
    if (glm::dot(from, goal) < 0) from = -from;
    transform().setRotation(glm::normalize(glm::lerp(from, goal, t)));
}

}  // namespace zen
