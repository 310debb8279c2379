#include "game/misc/ComfortSettings.hpp"

#include <limits>
#include <string>

#include <fmt/format.h>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"

namespace zen {
namespace {

// What is stored under `key` when it is not an int, for the log; the store hands back the caller's default
// for a value of another type, so two defaults that no value can match both tell the types apart.
std::string describeNonInt(std::string_view key) {
    const float f = PlayerPrefs::getFloat(key, -1.0f);
    if (f != -1.0f || PlayerPrefs::getFloat(key, 1.0f) != 1.0f) return fmt::format("the float {}", f);
    return fmt::format("the string \"{}\"", PlayerPrefs::getString(key));
}

// Reads an int setting in [lo, hi]. Anything else stored under the key gives the default. The loop asks
// every second or so, so a bad value is logged once until it changes, not on every read.
int readChecked(std::string_view key, int lo, int hi, int def, std::string& lastWarned) {
    if (!PlayerPrefs::hasKey(key)) return def;
    constexpr int kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
    const int value = PlayerPrefs::getInt(key, kLow);
    const bool isInt = value != kLow || PlayerPrefs::getInt(key, kHigh) != kHigh;
    if (isInt && value >= lo && value <= hi) {
        lastWarned.clear();
        return value;
    }
    const std::string bad = isInt ? fmt::format("{}", value) : describeNonInt(key);
    if (bad != lastWarned) {
        lastWarned = bad;
        log::warn("settings: {} holds {}, not a whole number from {} to {}; using {}", key, bad, lo, hi, def);
    }
    return def;
}

std::string warnedCap, warnedSaver;

}  // namespace

int ComfortSettings::GetFrameRateCap() {
    return readChecked(kFrameRateCapKey, Cap30, Unlimited, kDefaultFrameRateCap, warnedCap);
}

void ComfortSettings::SetFrameRateCap(int cap) {
    if (cap < Cap30 || cap > Unlimited) {
        log::warn("settings: frame-rate cap {} does not exist; keeping {}", cap, GetFrameRateCap());
        return;
    }
    PlayerPrefs::setInt(kFrameRateCapKey, cap);
}

bool ComfortSettings::GetBatterySaver() {
    return readChecked(kBatterySaverKey, 0, 1, kDefaultBatterySaver, warnedSaver) == 1;
}

void ComfortSettings::SetBatterySaver(bool on) { PlayerPrefs::setInt(kBatterySaverKey, on ? 1 : 0); }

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
