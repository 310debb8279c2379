/*
 * Keeps the given delay in a field, then suspends for that long.
 */
#include "game/misc/Blink.hpp"

namespace zen {

Routine Blink::Flicker(float delayBeforeStart) {
    BeforeStart = delayBeforeStart;
    co_await seconds(delayBeforeStart);
}

}  // namespace zen
