#pragma once
// How hard the game lets the device work: a frame-rate cap and a battery saver. Both live in the profile
// so the settings screen and the app loop read the same values; a stored value the game does not know
// (a hand-edited profile, an older build's format) reads as the default, with one log line.
#include <string_view>

#include "game/profile/ProfileSchema.hpp"

namespace zen {

class ComfortSettings {
public:
    static constexpr std::string_view kFrameRateCapKey = profile::keys::FrameRateCap.name;  // int, see FrameRateCap
    static constexpr std::string_view kBatterySaverKey = profile::keys::BatterySaver.name;  // int, 0 off, 1 on

    enum FrameRateCap : int { Cap30 = 0, Cap60 = 1, Unlimited = 2 };
    static constexpr int kDefaultFrameRateCap = profile::keys::FrameRateCap.fallback;
    static constexpr int kDefaultBatterySaver = profile::keys::BatterySaver.fallback;
    static_assert(kDefaultFrameRateCap == Cap60 && profile::keys::FrameRateCap.lo == Cap30 &&
                  profile::keys::FrameRateCap.hi == Unlimited);
    static constexpr int kBatterySaverFramesPerSecond = 30;
    // The 3D picture's share of the screen with the battery saver on; the interface stays sharp.
    static constexpr float kBatterySaverRenderScale = 0.7f;

    static int GetFrameRateCap();
    static void SetFrameRateCap(int cap);
    static bool GetBatterySaver();
    static void SetBatterySaver(bool on);

    // What the loop keeps to: frames per second, 0 for no cap. The battery saver wins over a higher cap.
    static int framesPerSecondCap();
    // Multiplies the quality level's render scale: 1, or less with the battery saver on.
    static float renderScaleFactor();
};

}  // namespace zen
