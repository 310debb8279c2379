/*
 * Listens for opponents appearing and dying, and passes live ones to the inherited spawner, which
 * does the spawning.
 */
#include "game/gameplay/SurvivalMode.hpp"

#include "game/combat/CombatEvents.hpp"
#include "game/combat/MatchMode.hpp"

namespace zen {

Ref<SurvivalMode> SurvivalMode::instance;

void SurvivalMode::awake() {
    instance = this;
    EventHub& events = world().events();
    onAppeared_ = events.subscribe<OpponentAppeared>([this](const OpponentAppeared& e) {
        if (GameObject* opponent = e.opponent.get()) OnBotActive(*opponent);
    });
    // Deaths are filtered by match mode, so one reported for another mode never reaches OnBotDie.
    onDied_ = events.subscribe<OpponentDied>([this](const OpponentDied& e) {
        if (GameObject* opponent = e.opponent.get(); opponent && e.mode == MatchMode::kSurvival) OnBotDie(*opponent);
    });
}

}  // namespace zen
