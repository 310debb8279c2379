#pragma once
// The fighters (objects with tpEffect) and zombies of the active scene, taken from the type registries
// once per frame and shared by every bot and zombie. An opponent copies the list only when it changed, so
// a frame costs each opponent the same however many fighters there are; only a target search walks the
// whole list.
#include <cstdint>
#include <vector>

#include "engine/core/world.hpp"

namespace zen {

class tpEffect;
class zombieAi;

class FighterRoster : public System {
public:
    explicit FighterRoster(World& world) : world_(world) {}

    static FighterRoster& of(World& world) { return world.ensureSystem<FighterRoster>(); }

    const std::vector<Ref<tpEffect>>& fighters();
    size_t zombieCount();
    // Changes whenever the list of fighters does.
    uint64_t version();

private:
    void refresh();

    World& world_;
    std::vector<Ref<tpEffect>> fighters_;
    std::vector<tpEffect*> scratch_;
    size_t zombies_ = 0;
    int64_t frame_ = -1;
    size_t registered_ = 0;  // registry size at the last refresh: a fighter spawned mid-frame shows at once
    uint64_t version_ = 0;
};

}  // namespace zen
