#pragma once
// Bobs the camera holder up and down while there is movement input, faster while sprinting. Runs in the
// fixed step so the bob keeps the same rhythm at any frame rate.
#include "engine/core/engine.hpp"

namespace zen {

class headBobber : public Component {
public:
    float bobbingSpeed = 0.15f;     // phase advance per fixed step, radians
    float sprintMultiplier = 1.5f;  // phase advance factor while Left Shift is held
    float bobbingAmount = 0.1f;     // amplitude, units
    float midpoint = 0.6f;          // rest height of the holder in its parent

    float timer = 0;      // phase of the wave, 0..2 pi
    float curSpeed = 0.18f;

protected:
    void awake() override { curSpeed = bobbingSpeed; }
    void fixedUpdate() override;
    unsigned frameHooks() const override { return kFixedUpdate; }
};

}  // namespace zen
