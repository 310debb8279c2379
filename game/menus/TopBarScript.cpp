#include "game/menus/TopBarScript.hpp"

#include <string>

#include "game/ads/AdsManager.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/profile/ProfileEvents.hpp"

namespace zen {

void TopBarScript::onEnable() {
    Initialization();
    // A hidden bar has nothing to show; it reads the profile again when it comes back.
    cashChanged_ = world().events().subscribe<CashChanged>([this](const CashChanged&) { Initialization(); });
}

void TopBarScript::onDisable() { cashChanged_.reset(); }

void TopBarScript::Initialization() {
    if (cashText) cashText->text = std::to_string(PlayerPrefsManager::GetCash());
    if (nameText) nameText->text = PlayerPrefsManager::GetPlayerName();
}

void TopBarScript::ShowAdsOnBackButton() {
    if (AdsManager* ads = AdsManager::instance.get()) ads->ShowOrbixInterstitial();
}

}  // namespace zen
