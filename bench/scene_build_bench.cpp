// Building a scene and making it active: the map read and turned into meshes and colliders, the arena's
// set-up and HUD, and the nav mesh baked from the static colliders. Each build starts from an empty scene,
// so the time is the new scene's alone, not the unloading of the one before. The menus are measured the
// same way: the scene a launch waits for after the splash.
#include <benchmark/benchmark.h>

#include "bench/match_world.hpp"

namespace {

using namespace zen;
using namespace zen::bench;

void sceneBuild(benchmark::State& state, const char* scene) {
    log::setThreshold(log::Level::Error);
    MatchWorld m;
    m.setUpHeadless();
    m.world.registerScene({"BenchEmpty", 1000, {[](Scene&) {}}});
    std::vector<double> builds;
    for (auto _ : state) {
        const double t0 = nowMs();
        m.load(scene);
        builds.push_back(nowMs() - t0);
        state.PauseTiming();
        m.load("BenchEmpty");
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(builds);
    log::setThreshold(log::Level::Info);
}

}  // namespace

BENCHMARK_CAPTURE(sceneBuild, Arena, "Arena")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, Crossmaze, "Crossmaze")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, ZombieLand, "Zombie Land")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, Desert, "Desert")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, Dirt, "Dirt")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, Menus, "Menus")->Iterations(15)->Unit(benchmark::kMillisecond);
