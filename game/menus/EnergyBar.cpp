#include "game/menus/EnergyBar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

namespace {
// The last tick of 31 December 9999: no clock reads later, so a refill stored beyond it never happened.
constexpr uint64_t kLastTick = 3'155'378'975'999'999'999ULL;
}  // namespace

Ref<EnergyBar> EnergyBar::instance;

void EnergyBar::awake() {
    if (instance && instance.get() != this) {
        world().destroy(gameObject());
        return;
    }
    instance = this;
    // Only a root object can outlive its scene.
    if (transform().parent()) transform().setParent(nullptr);
    world().dontDestroyOnLoad(gameObject());
}

void EnergyBar::onDestroy() {
    if (instance.get() == this) instance.reset();
}

void EnergyBar::start() {
    if (instance.get() != this) return;  // a copy that is on its way out
    RefillSinceLastLaunch();
}

void EnergyBar::RefillSinceLastLaunch() {
    const std::string stored = PlayerPrefsManager::GetLastChestOpen();
    const auto parsed = ticks::parse(stored);
    if (!parsed) {
        // The text may be anything; a few dozen characters are enough to recognise it.
        constexpr std::size_t kShown = 40;
        log::warn("EnergyBar: LastChestOpen \"{}{}\" is not a tick count; no refill this launch",
                  std::string_view(stored).substr(0, kShown), stored.size() > kShown ? "..." : "");
        return;
    }
    lastChestOpen = *parsed;
    const uint64_t now = world().clock().nowTicks();
    // A clock set back before the last refill counts as no time passed.
    if (now < lastChestOpen) {
        if (lastChestOpen > kLastTick)
            log::warn("EnergyBar: LastChestOpen {} lies past the end of the calendar; no refill this launch",
                      lastChestOpen);
        else
            log::info("EnergyBar: LastChestOpen is {} h ahead of the clock; no refill until the clock passes it",
                      (lastChestOpen - now) / ticks::perHour);
        return;
    }
    const uint64_t hours = (now - lastChestOpen) / ticks::perHour;
    if (hours >= kHoursToFill)
        PlayerPrefsManager::SetEnergy(kFullEnergy);
    else if (hours >= 1)
        PlayerPrefsManager::SetEnergy(static_cast<int>(
            std::min<int64_t>(int64_t{PlayerPrefsManager::GetEnergy()} + static_cast<int64_t>(hours), INT32_MAX)));
    else
        return;
    CollectEnergy();
}

void EnergyBar::CollectEnergy() {
    lastChestOpen = world().clock().nowTicks();
    PlayerPrefsManager::SetLastChestOpen(ticks::toString(lastChestOpen));
}

void EnergyBar::IsEnergyAvailable() {
    if (secondLeft < 0) {
        const int energy = PlayerPrefsManager::GetEnergy();
        PlayerPrefsManager::SetEnergy(energy == INT32_MAX ? energy : energy + 1);
        CollectEnergy();
    }
}

std::string EnergyBar::TimeRemaining() {
    const int hours = static_cast<int>(secondLeft) / 3600;
    secondLeft -= static_cast<float>(hours * 3600);
    const int minutes = static_cast<int>(secondLeft) / 60;
    // Two digits at least, rounded half away from zero.
    const int secs = static_cast<int>(std::round(std::fmod(secondLeft, 60.0f)));
    remainingTime = fmt::format(" {} h {} m {:02} s ", hours, minutes, secs);
    return remainingTime;
}

}  // namespace zen
