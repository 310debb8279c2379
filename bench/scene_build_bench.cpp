// Building a scene and making it active: the map read and turned into meshes and colliders, the arena's
// set-up and HUD, and the nav mesh baked from the static colliders. Each build starts from an empty scene,
// so the time is the new scene's alone, not the unloading of the one before. The menus are measured the
// same way: the scene a launch waits for after the splash.
//
// A map's baked ambient occlusion is kept for the run, so the builds after the first find it ready;
// sceneBuildFirst forgets it before each build and so measures the first visit, bake included.
#include <benchmark/benchmark.h>

#include "bench/match_world.hpp"
#include "engine/render/static_bake.hpp"

namespace {

using namespace zen;
using namespace zen::bench;

void buildScene(benchmark::State& state, const char* scene, bool first) {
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
        if (first) clearAoBakeCache();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(builds);
    log::setThreshold(log::Level::Info);
}

void sceneBuild(benchmark::State& state, const char* scene) { buildScene(state, scene, false); }
void sceneBuildFirst(benchmark::State& state, const char* scene) {
    clearAoBakeCache();
    buildScene(state, scene, true);
}

}  // namespace

BENCHMARK_CAPTURE(sceneBuild, Arena, "Arena")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, Crossmaze, "Crossmaze")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, ZombieLand, "Zombie Land")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, Desert, "Desert")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, Dirt, "Dirt")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuild, Menus, "Menus")->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuildFirst, Arena, "Arena")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuildFirst, Crossmaze, "Crossmaze")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuildFirst, ZombieLand, "Zombie Land")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuildFirst, Desert, "Desert")->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sceneBuildFirst, Dirt, "Dirt")->Iterations(5)->Unit(benchmark::kMillisecond);
