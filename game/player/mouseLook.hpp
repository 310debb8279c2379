#pragma once
// First-person look on the character's camera object: the look input turns the camera up and down and the
// whole character left and right, with sensitivity and smoothing. The sensitivity comes from the profile
// when the look starts; the settings screen overwrites it when the player changes it. Disabling the look
// (pause) freezes the view and enabling it continues from the same angles.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class mouseLook : public Component {
public:
    float sensitivity = 5;
    float smoothing = 2;  // each frame the smoothed delta moves 1 / smoothing of the way to the input
    Ref<GameObject> character;

    // Reloads the sensitivity from the profile.
    void SetSensitivity();

    // Accumulated angles in degrees (x yaw, y pitch) and the smoothed delta of the last frame.
    vec2 lookAngles() const { return mouseLook2; }
    vec2 smoothedDelta() const { return smoothV; }

protected:
    void start() override { SetSensitivity(); }
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    vec2 mouseLook2{0};
    vec2 smoothV{0};
    Ref<Text> inputText;  // kept with the record; nothing reads it
};

}  // namespace zen
