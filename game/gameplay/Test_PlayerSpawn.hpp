#pragma once
// A minimal spawner for test scenes: the player and one opponent, both from the same spawn points.
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class Test_PlayerSpawn : public Component {
public:
    std::vector<Ref<Transform>> spawns;
    PrefabRef player;
    PrefabRef bot;

protected:
    void start() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
