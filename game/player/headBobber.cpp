#include "game/player/headBobber.hpp"

namespace zen {

namespace {
constexpr float kTwoPi = 6.2831855f;
}

void headBobber::fixedUpdate() {
    const Input& in = world().input();
    const float h = in.getAxis("Horizontal");
    const float v = in.getAxis("Vertical");
    vec3 local = transform().localPosition();
    float height = midpoint;
    if (h != 0 || v != 0) {
        // Sampled before the phase moves on, so the first step of a walk is still at rest height.
        const float wave = std::sin(timer);
        timer += curSpeed;
        if (timer > kTwoPi) timer -= kTwoPi;
        if (wave != 0) height = midpoint + wave * bobbingAmount * math::clamp(std::fabs(h) + std::fabs(v), 0.0f, 1.0f);
    } else {
        timer = 0;
    }
    local.y = height;
    transform().setLocalPosition(local);
    curSpeed = in.getKey(Key::LeftShift) ? bobbingSpeed * sprintMultiplier : bobbingSpeed;
}

}  // namespace zen
