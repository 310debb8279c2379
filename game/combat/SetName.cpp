#include "game/combat/SetName.hpp"

#include "game/combat/CombatEvents.hpp"
#include "game/combat/MatchMode.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

namespace {
constexpr int kVersusMode = MatchMode::kVersus;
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
    if (MatchMode::of(world()) != kVersusMode) return;
    // The scoreboard hands out the id while the message is delivered.
    EventHub& events = world().events();
    if (events.subscriberCount<ScoreboardJoin>() == 0)
        log::warn("SetName: '{}' cannot join the scoreboard, the scene has no game state controller", myName);
    else
        events.publish(ScoreboardJoin{this});
}

void SetName::KilledSomeone() {
    ++kills;
    if (MatchMode::of(world()) != kVersusMode) return;
    world().events().publish(ScoreChanged{myID, kills});
}

}  // namespace zen
