#pragma once
// How the player wants the controls to feel: look scale and inversion, field of view, hold or toggle for
// crouch and aim, the gamepad's dead zone and look speed, gyro aim and the crosshair colour. They live in
// the profile under keys of their own so the settings page and the player read the same values. Every
// default leaves the game exactly as it plays without the page. A stored value the game does not know (a
// hand-edited profile, an older build's format, a value out of range) reads as the default, with one log
// line.
//
//   const ControlSettings s = ControlSettings::load();
//   s.applyToInput(world.input());   // dead zone, pad look speed, gyro sensors
//   applyToPlay(s, world);           // the look, the aim and the character of a running match
#include <string_view>

#include "engine/math/math.hpp"

namespace zen {

class Input;

struct ControlSettings {
    // ---- keys in the profile ----
    static constexpr std::string_view kLookScaleXKey = "LookScaleX";        // float
    static constexpr std::string_view kLookScaleYKey = "LookScaleY";        // float
    static constexpr std::string_view kInvertLookKey = "InvertLook";        // int 0/1
    static constexpr std::string_view kFieldOfViewKey = "FieldOfView";      // int, degrees
    static constexpr std::string_view kCrouchToggleKey = "CrouchToggle";    // int 0/1
    static constexpr std::string_view kAimToggleKey = "AimToggle";          // int 0/1
    static constexpr std::string_view kPadDeadZoneKey = "PadDeadZone";      // float
    static constexpr std::string_view kPadLookSpeedKey = "PadLookSpeed";    // float
    static constexpr std::string_view kGyroAimKey = "GyroAim";              // int, see GyroMode
    static constexpr std::string_view kGyroSpeedKey = "GyroSpeed";          // float
    static constexpr std::string_view kCrosshairColorKey = "CrosshairColor";  // int, see CrosshairColor

    // ---- ranges and defaults ----
    static constexpr float kLookScaleMin = 0.5f, kLookScaleMax = 2.0f, kDefaultLookScale = 1.0f;
    // The first-person camera's own field of view; aiming narrows it by the weapon's ratio to this.
    static constexpr int kFieldOfViewMin = 50, kFieldOfViewMax = 90, kDefaultFieldOfView = 60;
    // Of full stick travel; the default is what the gamepad always used.
    static constexpr float kPadDeadZoneMin = 0.05f, kPadDeadZoneMax = 0.5f, kDefaultPadDeadZone = 0.2f;
    // Multiplies the gamepad's own look speed.
    static constexpr float kPadLookSpeedMin = 0.25f, kPadLookSpeedMax = 3.0f, kDefaultPadLookSpeed = 1.0f;
    enum GyroMode : int { GyroOff = 0, GyroWhileAiming = 1, GyroWhileButtonHeld = 2 };
    static constexpr int kDefaultGyroAim = GyroOff;
    // Degrees of view per degree the device turns.
    static constexpr float kGyroSpeedMin = 0.25f, kGyroSpeedMax = 3.0f, kDefaultGyroSpeed = 1.0f;
    enum CrosshairColor : int { CrosshairWhite = 0, CrosshairGreen = 1, CrosshairYellow = 2, CrosshairMagenta = 3 };
    static constexpr int kCrosshairColorCount = 4;
    static constexpr int kDefaultCrosshairColor = CrosshairWhite;

    float lookScaleX = kDefaultLookScale;
    float lookScaleY = kDefaultLookScale;
    bool invertY = false;
    int fieldOfView = kDefaultFieldOfView;
    bool toggleCrouch = false;
    bool toggleAim = false;
    float padDeadZone = kDefaultPadDeadZone;
    float padLookSpeed = kDefaultPadLookSpeed;
    int gyroAim = kDefaultGyroAim;
    float gyroSpeed = kDefaultGyroSpeed;
    int crosshairColor = kDefaultCrosshairColor;

    // Reads the profile. A missing key is its default, silently; a stored value of another type or out of
    // range is the default and one log line (once per key until the stored value changes).
    static ControlSettings load();
    // Writes every key. A value out of range is brought into it first (a NaN becomes the default), so
    // what is stored always reads back as what the game uses.
    void save() const;
    // This copy with every value brought into its range, as save() stores it.
    ControlSettings clamped() const;

    // The crosshair's tint; white (index 0, and any unknown index) draws the crosshair picture as it is.
    static Color crosshairTint(int colorIndex);

    // Pushes the dead zone, the look speed and the gyro switch to the devices that use them (the SDL
    // gamepads and the device's own gyroscope); other devices are left alone.
    void applyToInput(Input& input) const;
    // A match that runs takes a change through applyToPlay (game/player/ControlsInPlay.hpp).

    bool operator==(const ControlSettings&) const = default;
};

}  // namespace zen
