// A frame of soldier bots fighting in an open arena, from 5 to 100 bots. Each bot refreshes its fighter
// list, re-targets its agent and fires; the "per_bot" counter is the frame's time divided by the bots, which
// should stay roughly flat as the crowd grows. The search benchmark shows the part that does grow: a target
// search walks every fighter.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace {

using namespace zen;

constexpr float kFrame = 1 / 60.f;

struct Battle {
    World world;
    std::vector<botAi*> bots;

    explicit Battle(int count) {
        PlayerPrefs::setStore(std::make_shared<MemoryPrefStore>());
        PlayerPrefsManager::SetGameMode(2);  // no spawner: the crowd stays as it is
        world.random().setSeed(42);
        GameObject& floor = world.createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().setSize({120, 1, 120});
        world.ensureSystem<NavMeshSystem>().bake();
        // A grid 6 m apart: every bot has neighbours within its firing distance.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i) {
            const vec3 at{static_cast<float>(i % side) * 6 - side * 3.0f, OpponentTemplates::kBaseOffset,
                          static_cast<float>(i / side) * 6 - side * 3.0f};
            GameObject& g = world.instantiate(*OpponentTemplates::soldierBot(), at);
            g.setName("Bot" + std::to_string(i));  // unique, as fighters must be
            g.getComponent<dummyAi>()->health = 1 << 30;  // nobody dies while we measure
            bots.push_back(g.getComponent<botAi>());
        }
        for (int i = 0; i < 30; ++i) world.step(kFrame);
    }
    ~Battle() { PlayerPrefs::setStore(nullptr); }
};

void BM_OpponentBattleFrame(benchmark::State& state) {
    log::setThreshold(log::Level::Warning);
    const int count = static_cast<int>(state.range(0));
    Battle b(count);
    for (auto _ : state) b.world.step(kFrame);
    state.counters["bots"] = count;
    state.counters["per_bot"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    log::setThreshold(log::Level::Info);
}
BENCHMARK(BM_OpponentBattleFrame)->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_OpponentTargetSearch(benchmark::State& state) {
    log::setThreshold(log::Level::Warning);
    const int count = static_cast<int>(state.range(0));
    Battle b(count);
    for (auto _ : state)
        for (botAi* bot : b.bots) bot->findNearest();
    state.counters["per_bot"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    log::setThreshold(log::Level::Info);
}
BENCHMARK(BM_OpponentTargetSearch)->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
