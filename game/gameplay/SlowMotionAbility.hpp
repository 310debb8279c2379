#pragma once
// A HUD button that slows time for a burst and then needs to recharge.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class SlowMotionAbility : public Component {
public:
    static constexpr float kSlowTimeScale = 0.4f;

    Ref<Image> abilityFB;
    float speed = 1;          // fill drained per second of scaled time
    bool startAbility = false;
    float time = 0;           // remaining recharge, seconds
    float timeForWait = 5;

    void SlowMotion();
    // Ends the burst and starts the recharge; the time scale stays as it is.
    void Stop();
    float fill() const { return fill_; }

protected:
    void start() override { time = 0; }
    void fixedUpdate() override;
    unsigned frameHooks() const override { return kFixedUpdate; }

private:
    void setFill(float f);
    void endBurst();
    float fill_ = 0;
};

}  // namespace zen
