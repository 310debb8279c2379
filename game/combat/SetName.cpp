#include "game/combat/SetName.hpp"

#include "game/gameplay/GameStateManager.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

namespace {
constexpr int kVersusMode = 1;
// Used when a bot template comes without a name list, so the bot still gets a readable, numbered name.
constexpr const char* kFallbackBotName = "Bot";
}  // namespace

void SetName::awake() {
    if (isPlayer) {
        myName = PlayerPrefsManager::GetPlayerName();
    } else {
        Random& rng = world().random();
        std::string base;
        if (names.empty()) {
            log::warn("SetName: '{}' has no candidate names; using '{}'", gameObject().name(), kFallbackBotName);
            base = kFallbackBotName;
        } else {
            base = names[static_cast<size_t>(rng.range(0, static_cast<int>(names.size())))];
        }
        myName = base + std::to_string(rng.range(0, 99));
    }
    gameObject().setName(myName);
}

void SetName::start() {
    kills = 0;
    if (GameStateManager::currentGameMode() != kVersusMode) return;
    if (GameStateManager* gsm = GameStateManager::instance.get())
        myID = gsm->PlayerActivated(gameObject());
    else
        log::warn("SetName: '{}' cannot join the scoreboard, the scene has no game state controller", myName);
}

void SetName::KilledSomeone() {
    ++kills;
    if (GameStateManager::currentGameMode() != kVersusMode) return;
    if (GameStateManager* gsm = GameStateManager::instance.get()) gsm->UpdateMyScore(myID, kills);
}

}  // namespace zen
