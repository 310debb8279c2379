#include "game/misc/ControlSettings.hpp"

#include <map>
#include <string>

#include <fmt/format.h>

#include "engine/input/input.hpp"
#include "engine/platform/log.hpp"
#include "game/profile/ProfileSchema.hpp"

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

std::optional<int> storedAs(const profile::IntKey& key) { return profile::storedInt(key.name); }
std::optional<float> storedAs(const profile::FloatKey& key) { return profile::storedFloat(key.name); }
const char* kindOf(const profile::IntKey&) { return "a whole number"; }
const char* kindOf(const profile::FloatKey&) { return "a number"; }

// A setting as its declaration says: the stored value when it has the key's type and lies in its range
// (a NaN does not), else the default.
template <class Key>
auto read(const Key& key) -> decltype(key.absent) {
    if (!profile::has(key.name)) {
        forgetWarning(key.name);  // a bad value stored again later is news again
        return key.absent;
    }
    // A value of another type: the store itself has said so (once) and that it reads the default.
    const auto v = storedAs(key);
    if (!v) return key.absent;
    if (key.usable(*v)) {
        forgetWarning(key.name);
        return *v;
    }
    warnOnce(key.name, fmt::format("{}", *v), fmt::format("{} from {} to {}", kindOf(key), key.lo, key.hi),
             fmt::format("{}", key.absent));
    return key.absent;
}

float clampOr(float v, float lo, float hi, float def) { return v == v ? math::clamp(v, lo, hi) : def; }

}  // namespace

ControlSettings ControlSettings::load() {
    namespace keys = profile::keys;
    ControlSettings s;
    s.lookScaleX = read(keys::LookScaleX);
    s.lookScaleY = read(keys::LookScaleY);
    s.invertY = read(keys::InvertLook) == 1;
    s.fieldOfView = read(keys::FieldOfView);
    s.toggleCrouch = read(keys::CrouchToggle) == 1;
    s.toggleAim = read(keys::AimToggle) == 1;
    s.padDeadZone = read(keys::PadDeadZone);
    s.padLookSpeed = read(keys::PadLookSpeed);
    s.gyroAim = read(keys::GyroAim);
    s.gyroSpeed = read(keys::GyroSpeed);
    s.crosshairColor = read(keys::CrosshairColor);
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
    namespace keys = profile::keys;
    const ControlSettings s = clamped();
    profile::setFloat(keys::LookScaleX, s.lookScaleX);
    profile::setFloat(keys::LookScaleY, s.lookScaleY);
    profile::setInt(keys::InvertLook, s.invertY ? 1 : 0);
    profile::setInt(keys::FieldOfView, s.fieldOfView);
    profile::setInt(keys::CrouchToggle, s.toggleCrouch ? 1 : 0);
    profile::setInt(keys::AimToggle, s.toggleAim ? 1 : 0);
    profile::setFloat(keys::PadDeadZone, s.padDeadZone);
    profile::setFloat(keys::PadLookSpeed, s.padLookSpeed);
    profile::setInt(keys::GyroAim, s.gyroAim);
    profile::setFloat(keys::GyroSpeed, s.gyroSpeed);
    profile::setInt(keys::CrosshairColor, s.crosshairColor);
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

}  // namespace zen
