/*
 * Switches on one randomly picked preview camera at start and hands itself to the game state
 * controller. CutSceneCompleted later turns that camera off and asks the spawner of the current
 * game mode for the player.
 */
#include "game/gameplay/LevelManager.hpp"

#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/VSMode.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void LevelManager::start() {
    if (cameras.empty()) {
        log::warn("LevelManager: '{}' has no preview cameras", gameObject().name());
    } else {
        // Kept in cam so that CutSceneCompleted switches off the same one.
        cam = cameras[static_cast<size_t>(world().random().range(0, static_cast<int>(cameras.size())))];
        if (cam) cam->setActive(true);
    }
    if (GameStateManager* gsm = GameStateManager::instance.get())
        gsm->SetCurrentLevelObjective(*this);
    else
        log::warn("LevelManager: the scene has no game state controller to announce the level to");
}

void LevelManager::CutSceneCompleted() {
    if (cam) cam->setActive(false);
    const int mode = GameStateManager::currentGameMode();
    ArenaSpawner* spawner = nullptr;
    // Mode 0 takes the survival spawner and mode 1 the versus one; other modes leave without a
    // warning.
    if (mode == 0)
        spawner = survivalMode.get();
    else if (mode == 1)
        spawner = vsMode.get();
    else
        return;
    if (spawner)
        spawner->SpawnPlayer();
    else if (survivalMode || vsMode)  // a scene with neither (a story level) places its player itself
        log::warn("LevelManager: no spawner for game mode {}; the player is not spawned", mode);
}

}  // namespace zen
