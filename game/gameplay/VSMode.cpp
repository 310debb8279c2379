/*
 * Turns the death of a versus opponent into an OnBotDie call on the inherited spawner; deaths in
 * other modes are ignored.
 */
#include "game/gameplay/VSMode.hpp"

#include "game/combat/CombatEvents.hpp"
#include "game/combat/MatchMode.hpp"

namespace zen {

Ref<VSMode> VSMode::instance;

void VSMode::awake() {
    instance = this;
    EventHub& events = world().events();
    onDied_ = events.subscribe<OpponentDied>([this](const OpponentDied& e) {
        if (GameObject* opponent = e.opponent.get(); opponent && e.mode == MatchMode::kVersus) OnBotDie(*opponent);
    });
}

}  // namespace zen
