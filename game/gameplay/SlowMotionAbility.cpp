/*
 * SlowMotion slows the world and fills the image, fixedUpdate drains it, and once it is empty
 * endBurst starts the recharge, during which SlowMotion returns at once.
 */
#include "game/gameplay/SlowMotionAbility.hpp"

#include <algorithm>

namespace zen {

void SlowMotionAbility::setFill(float f) {
    fill_ = f;
    if (abilityFB) abilityFB->setFillAmount(f);
}

void SlowMotionAbility::SlowMotion() {
    if (time > 0) return;  // still recharging
    if (auto* button = getComponent<Button>()) button->interactable = false;
    if (abilityFB) abilityFB->gameObject().setActive(true);
    world().time().timeScale = kSlowTimeScale;
    setFill(1);
    startAbility = true;
}

void SlowMotionAbility::fixedUpdate() {
    const float dt = world().time().deltaTime();
    if (time >= 0) time -= dt;
    if (!startAbility) return;
    // Drains in scaled time: at speed 1 a burst lasts 1 scaled second, about 2.5 real seconds at
    // scale 0.4.
    if (fill_ > 0) setFill(std::max(0.0f, fill_ - dt * speed));
    if (fill_ <= 0) {
        endBurst();
        world().time().timeScale = 1;
    }
}

void SlowMotionAbility::endBurst() {
    if (abilityFB) abilityFB->gameObject().setActive(false);
    time = timeForWait;
    if (auto* button = getComponent<Button>()) button->interactable = true;
    startAbility = false;
}

void SlowMotionAbility::Stop() { endBurst(); }

}  // namespace zen
