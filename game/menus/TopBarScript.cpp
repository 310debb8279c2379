#include "game/menus/TopBarScript.hpp"

#include <string>

#include "game/ads/AdsManager.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void TopBarScript::Initialization() {
    if (cashText) cashText->text = std::to_string(PlayerPrefsManager::GetCash());
    if (nameText) nameText->text = PlayerPrefsManager::GetPlayerName();
}

void TopBarScript::ShowAdsOnBackButton() {
    if (AdsManager* ads = AdsManager::instance.get()) ads->ShowOrbixInterstitial();
}

}  // namespace zen
