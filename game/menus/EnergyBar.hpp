#pragma once
// The energy count's clock. Lives for the whole run: once per launch it credits one unit per whole hour
// since the last refill (a long absence fills up to 10) and restarts the refill clock.
#include <cstdint>
#include <string>

#include "engine/core/engine.hpp"

namespace zen {

class EnergyBar : public Component {
public:
    static Ref<EnergyBar> instance;

    static constexpr int kFullEnergy = 10;
    static constexpr uint64_t kHoursToFill = 11;

    // Restarts the refill clock from now.
    void CollectEnergy();
    // One more unit once the countdown has run out.
    void IsEnergyAvailable();
    // " 1 h 2 m 05 s " for 3725 seconds. Uses up the hours of secondLeft, as the countdown display expects.
    std::string TimeRemaining();

    // A countdown display drives this; nothing here counts it down.
    float secondLeft = 0;
    uint64_t lastRefillTicks() const { return lastChestOpen; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return 0; }

private:
    void RefillSinceLastLaunch();

    uint64_t lastChestOpen = 0;
    std::string remainingTime;
};

}  // namespace zen
