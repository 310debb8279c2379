#include "game/misc/ControlSettings.hpp"

#include <limits>
#include <map>
#include <string>

#include <fmt/format.h>

#include "engine/input/input.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/player/aimScript.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/mouseLook.hpp"

namespace zen {
namespace {

using C = ControlSettings;

// The bad value last logged per key: the settings are read at every spawn, and a broken profile should
// say so once, not at every respawn. A new bad value is logged again.
std::map<std::string, std::string, std::less<>>& lastWarned() {
    static std::map<std::string, std::string, std::less<>> warned;
    return warned;
}

void warnOnce(std::string_view key, const std::string& bad, const std::string& wanted, const std::string& def) {
    auto& warned = lastWarned();
    const auto it = warned.find(key);
    if (it != warned.end() && it->second == bad) return;
    warned[std::string(key)] = bad;
    log::warn("settings: {} holds {}, not {}; using {}", key, bad, wanted, def);
}

void forgetWarning(std::string_view key) {
    auto& warned = lastWarned();
    const auto it = warned.find(key);
    if (it != warned.end()) warned.erase(it);
}

// The store hands back the caller's default for a value of another type (and logs that once), so two
// defaults that no value can match both tell whether the stored value has the asked-for type.
bool storedInt(std::string_view key, int& out) {
    constexpr int kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
    out = PlayerPrefs::getInt(key, kLow);
    return out != kLow || PlayerPrefs::getInt(key, kHigh) != kHigh;
}

bool storedFloat(std::string_view key, float& out) {
    out = PlayerPrefs::getFloat(key, -1.0f);
    return out != -1.0f || PlayerPrefs::getFloat(key, 1.0f) != 1.0f;
}

int readInt(std::string_view key, int lo, int hi, int def) {
    if (!PlayerPrefs::hasKey(key)) {
        forgetWarning(key);  // a bad value stored again later is news again
        return def;
    }
    int v = 0;
    // A value of another type: the store itself has said so (once) and that it reads the default.
    if (!storedInt(key, v)) return def;
    if (v >= lo && v <= hi) {
        forgetWarning(key);
        return v;
    }
    warnOnce(key, fmt::format("{}", v), fmt::format("a whole number from {} to {}", lo, hi), fmt::format("{}", def));
    return def;
}

float readFloat(std::string_view key, float lo, float hi, float def) {
    if (!PlayerPrefs::hasKey(key)) {
        forgetWarning(key);  // a bad value stored again later is news again
        return def;
    }
    float v = 0;
    if (!storedFloat(key, v)) return def;  // another type: the store has said so
    // Written so that a NaN (which compares false both ways) fails the range too.
    if (v >= lo && v <= hi) {
        forgetWarning(key);
        return v;
    }
    warnOnce(key, fmt::format("{}", v), fmt::format("a number from {} to {}", lo, hi), fmt::format("{}", def));
    return def;
}

float clampOr(float v, float lo, float hi, float def) { return v == v ? math::clamp(v, lo, hi) : def; }

}  // namespace

ControlSettings ControlSettings::load() {
    ControlSettings s;
    s.lookScaleX = readFloat(kLookScaleXKey, kLookScaleMin, kLookScaleMax, kDefaultLookScale);
    s.lookScaleY = readFloat(kLookScaleYKey, kLookScaleMin, kLookScaleMax, kDefaultLookScale);
    s.invertY = readInt(kInvertLookKey, 0, 1, 0) == 1;
    s.fieldOfView = readInt(kFieldOfViewKey, kFieldOfViewMin, kFieldOfViewMax, kDefaultFieldOfView);
    s.toggleCrouch = readInt(kCrouchToggleKey, 0, 1, 0) == 1;
    s.toggleAim = readInt(kAimToggleKey, 0, 1, 0) == 1;
    s.padDeadZone = readFloat(kPadDeadZoneKey, kPadDeadZoneMin, kPadDeadZoneMax, kDefaultPadDeadZone);
    s.padLookSpeed = readFloat(kPadLookSpeedKey, kPadLookSpeedMin, kPadLookSpeedMax, kDefaultPadLookSpeed);
    s.gyroAim = readInt(kGyroAimKey, GyroOff, GyroWhileButtonHeld, kDefaultGyroAim);
    s.gyroSpeed = readFloat(kGyroSpeedKey, kGyroSpeedMin, kGyroSpeedMax, kDefaultGyroSpeed);
    s.crosshairColor = readInt(kCrosshairColorKey, 0, kCrosshairColorCount - 1, kDefaultCrosshairColor);
    return s;
}

ControlSettings ControlSettings::clamped() const {
    ControlSettings s = *this;
    s.lookScaleX = clampOr(lookScaleX, kLookScaleMin, kLookScaleMax, kDefaultLookScale);
    s.lookScaleY = clampOr(lookScaleY, kLookScaleMin, kLookScaleMax, kDefaultLookScale);
    s.fieldOfView = math::clamp(fieldOfView, kFieldOfViewMin, kFieldOfViewMax);
    s.padDeadZone = clampOr(padDeadZone, kPadDeadZoneMin, kPadDeadZoneMax, kDefaultPadDeadZone);
    s.padLookSpeed = clampOr(padLookSpeed, kPadLookSpeedMin, kPadLookSpeedMax, kDefaultPadLookSpeed);
    s.gyroAim = math::clamp(gyroAim, static_cast<int>(GyroOff), static_cast<int>(GyroWhileButtonHeld));
    s.gyroSpeed = clampOr(gyroSpeed, kGyroSpeedMin, kGyroSpeedMax, kDefaultGyroSpeed);
    if (crosshairColor < 0 || crosshairColor >= kCrosshairColorCount) s.crosshairColor = kDefaultCrosshairColor;
    return s;
}

void ControlSettings::save() const {
    const ControlSettings s = clamped();
    PlayerPrefs::setFloat(kLookScaleXKey, s.lookScaleX);
    PlayerPrefs::setFloat(kLookScaleYKey, s.lookScaleY);
    PlayerPrefs::setInt(kInvertLookKey, s.invertY ? 1 : 0);
    PlayerPrefs::setInt(kFieldOfViewKey, s.fieldOfView);
    PlayerPrefs::setInt(kCrouchToggleKey, s.toggleCrouch ? 1 : 0);
    PlayerPrefs::setInt(kAimToggleKey, s.toggleAim ? 1 : 0);
    PlayerPrefs::setFloat(kPadDeadZoneKey, s.padDeadZone);
    PlayerPrefs::setFloat(kPadLookSpeedKey, s.padLookSpeed);
    PlayerPrefs::setInt(kGyroAimKey, s.gyroAim);
    PlayerPrefs::setFloat(kGyroSpeedKey, s.gyroSpeed);
    PlayerPrefs::setInt(kCrosshairColorKey, s.crosshairColor);
}

Color ControlSettings::crosshairTint(int colorIndex) {
    // Told apart by brightness as well as hue, so each reads against a red-green blind player's scene.
    switch (colorIndex) {
        case CrosshairGreen: return colors::green;
        case CrosshairYellow: return colors::yellow;
        case CrosshairMagenta: return Color{1, 0, 1, 1};
        default: return colors::white;
    }
}

void ControlSettings::applyToInput(Input& input) const {
    const ControlSettings s = clamped();
    input.tuneDevices({.stickDeadZone = s.padDeadZone, .lookSpeedScale = s.padLookSpeed, .gyro = s.gyroAim != GyroOff});
}

void ControlSettings::applyToPlay(World& world) const {
    // A settings change, not a frame: looking the parts up here is cheap enough. Inactive ones too, so a
    // character whose view is switched off for now has the new settings when it comes back.
    for (mouseLook* look : world.findObjectsOfType<mouseLook>(true)) look->applySettings(*this);
    for (aimScript* aim : world.findObjectsOfType<aimScript>(true)) aim->applySettings(*this);
    for (characterControls* cc : world.findObjectsOfType<characterControls>(true)) cc->applySettings(*this);
    applyToInput(world.input());
}

}  // namespace zen
