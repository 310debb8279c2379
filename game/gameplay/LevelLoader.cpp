/*
 * Turns on the scenery, then, unless testingGame is set, one mode object: game mode 0 picks
 * survivalLevel and any other value picks vSLevel.
 */
#include "game/gameplay/LevelLoader.hpp"

#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void LevelLoader::start() {
    if (environment) environment->setActive(true);
    if (testingGame) return;
    const Ref<GameObject>& setUp = PlayerPrefsManager::GetGameMode() != 0 ? vSLevel : survivalLevel;
    if (setUp)
        setUp->setActive(true);
    else
        log::warn("LevelLoader: the set-up for game mode {} is missing", PlayerPrefsManager::GetGameMode());
}

}  // namespace zen
