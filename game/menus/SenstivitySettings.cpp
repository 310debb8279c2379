#include "game/menus/SenstivitySettings.hpp"

#include <cmath>

#include <fmt/format.h>

#include "game/player/mouseLook.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void SenstivitySettings::Init() {
    sen = static_cast<float>(PlayerPrefsManager::GetSensitivity());
    if (slider) slider->setValueWithoutNotify(sen);
    if (settingText) settingText->text = fmt::format("{}", sen);
    Apply();
}

void SenstivitySettings::Test() {
    if (source) source->play();
    if (!slider) return;
    // Halves go to the even neighbour (4.5 -> 4, 5.5 -> 6), as the slider always rounded.
    const int value = static_cast<int>(std::nearbyint(slider->value()));
    if (settingText) settingText->text = std::to_string(value);
    PlayerPrefsManager::SetSensitivity(value);
    Apply();
}

void SenstivitySettings::Apply() {
    // Only gameplay scenes have a player's view; in the menus there is nothing to apply to.
    if (auto* look = world().findObjectOfType<mouseLook>())
        look->sensitivity = static_cast<float>(PlayerPrefsManager::GetSensitivity());
}

}  // namespace zen
