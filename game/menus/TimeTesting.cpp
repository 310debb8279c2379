/*
 * On a press of space, logs the gap between two clock readings, the second moved twelve hours
 * ahead. Time passing between the readings adds to the gap.
 */
#include "game/menus/TimeTesting.hpp"

#include "engine/input/input.hpp"
#include "engine/platform/clock.hpp"

namespace zen {

void TimeTesting::update() {
    if (!world().input().getKeyDown(Key::Space)) return;
    const uint64_t first = world().clock().nowTicks();
    const uint64_t later = world().clock().nowTicks() + 12 * ticks::perHour;
    diff = later - first;
    log::info("TimeTesting: tick difference {}", diff);
    log::info("TimeTesting: difference in hours {}", static_cast<double>(diff) / static_cast<double>(ticks::perHour));
}

}  // namespace zen
