#include "game/gameplay/FocusPause.hpp"

#include "engine/audio/audio.hpp"
#include "game/gameplay/GameStateManager.hpp"

namespace zen {
namespace {

// Above the results' frozen scale, below slow motion: the match is running.
constexpr float kRunningTimeScale = 0.01f;

bool shown(const Ref<GameObject>& obj) { return obj && obj->activeSelf(); }

}  // namespace

void FocusPause::start() { seenLosses_ = world().app().focusLosses(); }

bool FocusPause::inPlay(const GameStateManager& c, float timeScale) {
    // The HUD shows from the play button on; before it the objective screen (or its announcement) is up.
    return c.isActiveAndEnabled() && timeScale > kRunningTimeScale && shown(c.gameplayScreen) &&
           !shown(c.gameObjectiveScreen) && !shown(c.gamePauseScreen) && !shown(c.levelCompletedScreen) &&
           !shown(c.survivalResultScreen);
}

void FocusPause::update() {
    GameStateManager* controller = GameStateManager::instance.get();
    const float timeScale = world().time().timeScale;
    // The resume button hides the pause menu and starts the clock again; that is the player saying so.
    if (holding_ && (!controller || (!shown(controller->gamePauseScreen) && timeScale > 0))) release();

    const uint64_t losses = world().app().focusLosses();
    if (losses == seenLosses_) return;
    seenLosses_ = losses;
    if (!controller || !inPlay(*controller, timeScale)) return;
    controller->PauseGame();
    world().ensureSystem<AudioSystem>().setPaused(true);
    holding_ = true;
}

void FocusPause::onDisable() { release(); }  // leaving the scene from the pause menu must not leave it mute

void FocusPause::release() {
    if (!holding_) return;
    holding_ = false;
    if (AudioSystem* audio = world().system<AudioSystem>()) audio->setPaused(false);
}

}  // namespace zen
