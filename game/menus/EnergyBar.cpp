#include "game/menus/EnergyBar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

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
        log::warn("EnergyBar: LastChestOpen \"{}\" is not a tick count; no refill this launch", stored);
        return;
    }
    lastChestOpen = *parsed;
    const uint64_t now = world().clock().nowTicks();
    // A clock set back before the last refill counts as no time passed.
    if (now < lastChestOpen) return;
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
