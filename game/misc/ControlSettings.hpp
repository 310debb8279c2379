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
#include "game/profile/ProfileSchema.hpp"

namespace zen {

class Input;

struct ControlSettings {
    // ---- keys in the profile (declared with their ranges and defaults in ProfileSchema.hpp) ----
    static constexpr std::string_view kLookScaleXKey = profile::keys::LookScaleX.name;        // float
    static constexpr std::string_view kLookScaleYKey = profile::keys::LookScaleY.name;        // float
    static constexpr std::string_view kInvertLookKey = profile::keys::InvertLook.name;        // int 0/1
    static constexpr std::string_view kFieldOfViewKey = profile::keys::FieldOfView.name;      // int, degrees
    static constexpr std::string_view kCrouchToggleKey = profile::keys::CrouchToggle.name;    // int 0/1
    static constexpr std::string_view kAimToggleKey = profile::keys::AimToggle.name;          // int 0/1
    static constexpr std::string_view kPadDeadZoneKey = profile::keys::PadDeadZone.name;      // float
    static constexpr std::string_view kPadLookSpeedKey = profile::keys::PadLookSpeed.name;    // float
    static constexpr std::string_view kGyroAimKey = profile::keys::GyroAim.name;              // int, see GyroMode
    static constexpr std::string_view kGyroSpeedKey = profile::keys::GyroSpeed.name;          // float
    static constexpr std::string_view kCrosshairColorKey = profile::keys::CrosshairColor.name;  // int, see CrosshairColor

    // ---- ranges and defaults ----
    static constexpr float kLookScaleMin = profile::keys::LookScaleX.lo, kLookScaleMax = profile::keys::LookScaleX.hi,
                           kDefaultLookScale = profile::keys::LookScaleX.absent;
    // The first-person camera's own field of view; aiming narrows it by the weapon's ratio to this.
    static constexpr int kFieldOfViewMin = profile::keys::FieldOfView.lo, kFieldOfViewMax = profile::keys::FieldOfView.hi,
                         kDefaultFieldOfView = profile::keys::FieldOfView.absent;
    // Of full stick travel; the default is what the gamepad always used.
    static constexpr float kPadDeadZoneMin = profile::keys::PadDeadZone.lo,
                           kPadDeadZoneMax = profile::keys::PadDeadZone.hi,
                           kDefaultPadDeadZone = profile::keys::PadDeadZone.absent;
    // Multiplies the gamepad's own look speed.
    static constexpr float kPadLookSpeedMin = profile::keys::PadLookSpeed.lo,
                           kPadLookSpeedMax = profile::keys::PadLookSpeed.hi,
                           kDefaultPadLookSpeed = profile::keys::PadLookSpeed.absent;
    enum GyroMode : int { GyroOff = 0, GyroWhileAiming = 1, GyroWhileButtonHeld = 2 };
    static constexpr int kDefaultGyroAim = profile::keys::GyroAim.absent;
    // Degrees of view per degree the device turns.
    static constexpr float kGyroSpeedMin = profile::keys::GyroSpeed.lo, kGyroSpeedMax = profile::keys::GyroSpeed.hi,
                           kDefaultGyroSpeed = profile::keys::GyroSpeed.absent;
    enum CrosshairColor : int { CrosshairWhite = 0, CrosshairGreen = 1, CrosshairYellow = 2, CrosshairMagenta = 3 };
    static constexpr int kCrosshairColorCount = profile::keys::CrosshairColor.hi + 1;
    static constexpr int kDefaultCrosshairColor = profile::keys::CrosshairColor.absent;
    static_assert(profile::keys::LookScaleX.lo == profile::keys::LookScaleY.lo &&
                  profile::keys::LookScaleX.hi == profile::keys::LookScaleY.hi &&
                  profile::keys::LookScaleX.absent == profile::keys::LookScaleY.absent);
    static_assert(kDefaultGyroAim == GyroOff && profile::keys::GyroAim.lo == GyroOff &&
                  profile::keys::GyroAim.hi == GyroWhileButtonHeld);
    static_assert(kDefaultCrosshairColor == CrosshairWhite && profile::keys::CrosshairColor.lo == CrosshairWhite &&
                  profile::keys::CrosshairColor.hi == CrosshairMagenta);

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
