#pragma once
// Frame-time overlay in the top-left corner (of the safe area): smoothed milliseconds per frame and
// frames per second, in small dark-blue type. Every gameplay scene carries one.
#include <string>

#include "engine/core/engine.hpp"

namespace zen {

class FPSDisplay : public Component {
public:
    float smoothedFrameTime() const { return deltaTime; }
    // The overlay's text for the current smoothed frame time.
    std::string label() const;

protected:
    void awake() override;
    void update() override;
    void onGUI() override;
    unsigned frameHooks() const override { return kUpdate | kGui; }

private:
    float deltaTime = 0;
};

}  // namespace zen
