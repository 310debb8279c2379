#include "game/menus/TopBarScript.hpp"

#include <string>

#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void TopBarScript::Initialization() {
    if (cashText) cashText->text = std::to_string(PlayerPrefsManager::GetCash());
    if (nameText) nameText->text = PlayerPrefsManager::GetPlayerName();
}

}  // namespace zen
