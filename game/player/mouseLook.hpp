#pragma once
// First-person look on the character's camera object: the look input turns the camera up and down and the
// whole character left and right, with sensitivity and smoothing. The sensitivity comes from the profile
// when the look starts; the settings screen overwrites it when the player changes it. Disabling the look
// (pause) freezes the view and enabling it continues from the same angles. The pitch stops just short of
// straight up and down, camera kick included.
//
// On top of the sensitivity come the player's control settings: a scale per direction, an inverted
// vertical look, and gyro aim, whose turns ("Gyro X"/"Gyro Y", in degrees) go into the view one to one
// times the gyro speed, unsmoothed, and only while aiming or while the gyro button is held.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"
#include "game/misc/ControlSettings.hpp"

namespace zen {

class mouseLook : public Component {
public:
    float sensitivity = 5;
    float smoothing = 2;  // each frame the smoothed delta moves 1 / smoothing of the way to the input
    Ref<GameObject> character;

    // Reloads the sensitivity from the profile.
    void SetSensitivity();
    // Takes the look scale, inversion and gyro aim from `settings` and hands the gamepad's settings to
    // the input devices; the settings page calls it when the player changes something.
    void applySettings(const ControlSettings& settings);
    const ControlSettings& settings() const { return settings_; }
    // What the look input is multiplied by before the sensitivity: the scale, y negative when inverted.
    vec2 lookScale() const { return lookScale_; }
    // The weapon's aim tells the look whether the player aims, for gyro aim while aiming.
    void setAiming(bool aiming) { aiming_ = aiming; }
    // Whether the gyro turns the view this frame.
    bool gyroActive() const;

    // Accumulated angles in degrees (x yaw, y pitch) and the smoothed delta of the last frame.
    vec2 lookAngles() const { return mouseLook2; }
    vec2 smoothedDelta() const { return smoothV; }

    // Held, turns the view with the gyro when the player chose gyro aim on a button: the pad's right
    // stick press (the "Gyro" button) or Left Alt, which is free on the keyboard and sits under the thumb.
    static constexpr const char* kGyroButton = "Gyro";
    static constexpr Key kGyroKey = Key::LeftAlt;
    // Degrees above or below the horizon the view stops at.
    static constexpr float kPitchLimit = 89.0f;

protected:
    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    vec2 mouseLook2{0};
    vec2 smoothV{0};
    Ref<Text> inputText;  // kept with the record; nothing reads it
    ControlSettings settings_;
    vec2 lookScale_{1, 1};  // the settings' scale, with the vertical sign folded in
    bool aiming_ = false;
};

}  // namespace zen
