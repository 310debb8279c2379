/*
 * Opens the dialog at its first step on each enable, and stores the rate flag with or without a
 * visit to the store page.
 */
#include "game/menus/RateUs.hpp"

#include "game/menus/MenuCommon.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

using P = PlayerPrefsManager;

void RateUs::onEnable() {
    menus::setActive(likeScreen, true);
    menus::setActive(rateScreen, false);
}

void RateUs::RateUsButton() {
    P::SetRateGame(P::FlagYes);
    menus::openAddress(world(), menus::storePage(world().app().appIdentifier()));
    gameObject().setActive(false);
}

void RateUs::SetRatePref() { P::SetRateGame(P::FlagYes); }

}  // namespace zen
