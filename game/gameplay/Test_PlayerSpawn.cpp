/*
 * Spawns the local player, then one opponent at a random spawn point.
 */
#include "game/gameplay/Test_PlayerSpawn.hpp"

#include "game/gameplay/ArenaSpawner.hpp"

namespace zen {

void Test_PlayerSpawn::start() {
    ArenaSpawner::spawnLocalPlayer(world(), player, spawns, "Test_PlayerSpawn");
    // The player is already requested by now, so a missing opponent setup costs only the opponent.
    // An empty list must stop here, before it is indexed.
    if (spawns.empty() || !bot) {
        log::warn("Test_PlayerSpawn: no spawn points or no opponent template; no opponent spawned");
        return;
    }
    const auto& point = spawns[static_cast<size_t>(world().random().range(0, static_cast<int>(spawns.size())))];
    if (!point) {
        log::warn("Test_PlayerSpawn: the chosen spawn point is gone; no opponent spawned");
        return;
    }
    world().instantiate(*bot, point->position(), point->rotation());
}

}  // namespace zen
