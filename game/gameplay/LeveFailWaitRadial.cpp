/*
 * Enabling the component refills the ring and update drains it to zero over kSeconds, raising the
 * shared event on the frame it empties.
 */
#include "game/gameplay/LeveFailWaitRadial.hpp"

#include <algorithm>

namespace zen {

Event<> LeveFailWaitRadial::Radial;

void LeveFailWaitRadial::setFill(float f) {
    fill_ = f;
    if (radial) radial->setFillAmount(f);
}

void LeveFailWaitRadial::onEnable() {
    stop = false;
    if (radial) radial->gameObject().setActive(true);
    setFill(1);
}

void LeveFailWaitRadial::update() {
    // Returning at zero keeps the event to one call per enabling.
    if (stop || fill_ <= 0) return;
    setFill(std::max(0.0f, fill_ - world().time().deltaTime() / kSeconds));
    if (fill_ <= 0) Radial.invoke();
}

void LeveFailWaitRadial::Stop() {
    stop = true;
    if (radial) radial->gameObject().setActive(false);
    setFill(1);
}

}  // namespace zen
