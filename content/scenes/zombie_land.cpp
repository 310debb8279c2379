// "Zombie Land": a farm and its graveyard at dusk, deep in fog, overrun by zombies.
#include "content/scenes/arena_builder.hpp"

namespace zen::content {

SceneDef zombieLandScene() {
    ArenaOptions options;
    options.objective = "The dead walk the farm. Hold out as long as you can and put down as many as you can.";
    options.versusObjective = "The dead walk the farm. Run up your score on the board before they get you.";
    return arenaSceneDef("zombie_land", "Zombie Land", 4, std::move(options));
}

}  // namespace zen::content
