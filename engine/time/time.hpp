#pragma once
// Frame and fixed-step clocks. Scaled time drives gameplay; unscaled time drives loading screens and menus
// behind a paused game.
#include <cstdint>

namespace zen {

class Time {
public:
    // Duration of the current frame in scaled seconds; inside a fixed step, the fixed step's duration.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    // Scaled seconds since the world started (advances by deltaTime each frame).
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    double fixedTime() const { return fixedTime_; }
    int64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    // A long frame (a hitch, a breakpoint) counts as at most this much, so gameplay never jumps far.
    float maximumDeltaTime = 1.0f / 3.0f;

private:
    friend class World;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double fixedTime_ = 0;
    double fixedAccumulator_ = 0;
    int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace zen
