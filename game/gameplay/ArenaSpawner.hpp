#pragma once
// What the survival and versus spawners share: the player's spawn and a crowd of opponents that is
// topped up whenever one dies. The two modes differ only in who registers as alive.
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class ArenaSpawner : public Component {
public:
    std::vector<Ref<Transform>> spawns;
    std::vector<Ref<Transform>> spawnsPlayer;
    PrefabRef player;
    std::vector<PrefabRef> bots;
    std::vector<Ref<GameObject>> activeBots;
    int enemiesInStart = 5;

    // Spawns the player's character at a random player spawn point as the local player.
    void SpawnPlayer();
    void OnBotActive(GameObject& val);
    void OnBotDie(GameObject& val);
    // One more opponent in half a second.
    void SpawnOpponent();

    // Spawns `prefab` at a random entry of `points` and makes it the local player; null when either is
    // missing (logged).
    static GameObject* spawnLocalPlayer(World& world, const PrefabRef& prefab,
                                        const std::vector<Ref<Transform>>& points, const char* who);

protected:
    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    Routine spawnOpponentAfterDelay();
};

}  // namespace zen
