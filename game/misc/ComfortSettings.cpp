#include "game/misc/ComfortSettings.hpp"

#include <string>
#include <variant>

#include <fmt/format.h>

#include "engine/platform/log.hpp"
#include "game/profile/ProfileSchema.hpp"

namespace zen {
namespace {

// What is stored under a key when it is not an int, for the log.
std::string describeNonInt(const profile::Value& stored) {
    if (const auto* f = std::get_if<float>(&stored)) return fmt::format("the float {}", *f);
    if (const auto* s = std::get_if<std::string>(&stored)) return fmt::format("the string \"{}\"", *s);
    return "a value of another type";
}

// Reads an int setting in its declared range. Anything else stored under the key gives the default. The
// loop asks every second or so, so a bad value is logged once until it changes, not on every read.
int readChecked(const profile::IntKey& key, std::string& lastWarned) {
    const std::optional<profile::Value> stored = profile::stored(key.name);
    if (!stored) return key.absent;
    const std::optional<int> value = profile::storedInt(key.name);
    if (value && key.usable(*value)) {
        lastWarned.clear();
        return *value;
    }
    const std::string bad = value ? fmt::format("{}", *value) : describeNonInt(*stored);
    if (bad != lastWarned) {
        lastWarned = bad;
        log::warn("settings: {} holds {}, not a whole number from {} to {}; using {}", key.name, bad, key.lo, key.hi,
                  key.fallback);
    }
    return key.fallback;
}

std::string warnedCap, warnedSaver;

}  // namespace

int ComfortSettings::GetFrameRateCap() { return readChecked(profile::keys::FrameRateCap, warnedCap); }

void ComfortSettings::SetFrameRateCap(int cap) {
    if (!profile::keys::FrameRateCap.usable(cap)) {
        log::warn("settings: frame-rate cap {} does not exist; keeping {}", cap, GetFrameRateCap());
        return;
    }
    profile::setInt(profile::keys::FrameRateCap, cap);
}

bool ComfortSettings::GetBatterySaver() { return readChecked(profile::keys::BatterySaver, warnedSaver) == 1; }

void ComfortSettings::SetBatterySaver(bool on) { profile::setInt(profile::keys::BatterySaver, on ? 1 : 0); }

int ComfortSettings::framesPerSecondCap() {
    if (GetBatterySaver()) return kBatterySaverFramesPerSecond;
    switch (GetFrameRateCap()) {
        case Cap30: return 30;
        case Cap60: return 60;
        default: return 0;
    }
}

float ComfortSettings::renderScaleFactor() { return GetBatterySaver() ? kBatterySaverRenderScale : 1.0f; }

}  // namespace zen
