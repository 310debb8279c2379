#pragma once
// Pauses the match when the player looks away: a phone call, the home button, a click on another window.
// It opens the pause menu exactly as the pause button does and holds the sound; play and sound come back
// only when the player resumes from that menu, never because the focus came back by itself (the player
// may not be holding the phone yet). Sits on the game state controller's object.
#include <cstdint>

#include "engine/core/engine.hpp"

namespace zen {

class GameStateManager;

class FocusPause : public Component {
public:
    // The sound is held because of a focus loss and waits for the player to resume.
    bool holding() const { return holding_; }

protected:
    void start() override;
    void update() override;
    void onDisable() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    static bool inPlay(const GameStateManager& controller, float timeScale);
    void release();

    uint64_t seenLosses_ = 0;
    bool holding_ = false;
};

}  // namespace zen
