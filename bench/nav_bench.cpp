// Navigation costs in an arena-sized map: the bake, and a frame of 50 agents walking.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"

namespace {

using namespace zen;

// Times two costs on one generated map: a full nav mesh bake, and one navigation update for 50
// agents. Both start from the same floor and boxes, laid out by a fixed seed so that runs stay
// comparable. The walking runs bake first, place the agents on the mesh, give them destinations
// and settle before timing starts.
void buildArena(World& world) {
    Random rng(7);
    GameObject& floor = world.createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().setSize({60, 1, 60});
    for (int i = 0; i < 80; ++i) {
        GameObject& g = world.createObject("Box" + std::to_string(i));
        const vec3 size{rng.range(0.5f, 4.0f), rng.range(0.5f, 3.0f), rng.range(0.5f, 4.0f)};
        g.transform().setPosition({rng.range(-28.0f, 28.0f), size.y * 0.5f, rng.range(-28.0f, 28.0f)});
        g.transform().setEulerAngles({0, rng.range(0.0f, 90.0f), 0});
        g.addComponent<BoxCollider>().setSize(size);
    }
}

void BM_BakeArena(benchmark::State& state) {
    World world;
    buildArena(world);
    NavMeshSystem& nav = world.ensureSystem<NavMeshSystem>();
    // Raised so that info messages do not add to the timed loop; put back at the end for later
    // benchmarks.
    log::setThreshold(log::Level::Warning);
    for (auto _ : state) benchmark::DoNotOptimize(nav.bake());
    state.counters["polygons"] = nav.polygonCount();
    log::setThreshold(log::Level::Info);
}
BENCHMARK(BM_BakeArena)->Unit(benchmark::kMillisecond);

// 50 agents crossing the arena; with `chase`, every agent also re-targets every frame, as bots that follow
// a moving fighter do.
void navigate50(benchmark::State& state, bool chase) {
    World world;
    buildArena(world);
    NavMeshSystem& nav = world.ensureSystem<NavMeshSystem>();
    log::setThreshold(log::Level::Warning);
    nav.bake();
    Random rng(3);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 50; ++i) {
        GameObject& g = world.createObject("Agent" + std::to_string(i));
        // Needs the finished bake. A random point with no mesh near it yields no value, and that
        // agent starts at the origin.
        auto p = nav.samplePosition({rng.range(-27.0f, 27.0f), 0, rng.range(-27.0f, 27.0f)}, 3.0f);
        g.transform().setPosition(p.value_or(vec3{0}));
        auto& a = g.addComponent<NavMeshAgent>();
        a.setRadius(0.4f);
        a.setStoppingDistance(1.0f);
        agents.push_back(&a);
    }
    for (NavMeshAgent* a : agents) {
        const vec3 p = a->transform().position();
        // Mirrored through the centre: an agent at (10, 0, -5) heads for (-10, 0, 5), so the paths
        // cross.
        a->setDestination({-p.x, 0, -p.z});
    }
    // Half a second of untimed walking, so the first requests are not measured.
    for (int i = 0; i < 30; ++i) nav.navigate(1 / 60.f);
    float t = 0;
    for (auto _ : state) {
        t += 1 / 60.f;
        if (chase) {
            // The target circles at radius 20 and 0.3 rad/s, about 6 units a second, so it moves
            // about 0.1 between frames.
            const vec3 target{20 * std::cos(t * 0.3f), 0, 20 * std::sin(t * 0.3f)};
            for (NavMeshAgent* a : agents) {
                a->setDestination(target);
                benchmark::DoNotOptimize(a->remainingDistance());
            }
        }
        nav.navigate(1 / 60.f);
    }
    log::setThreshold(log::Level::Info);
}

void BM_Navigate50Agents(benchmark::State& state) { navigate50(state, false); }
void BM_Navigate50AgentsChasing(benchmark::State& state) { navigate50(state, true); }
BENCHMARK(BM_Navigate50Agents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Navigate50AgentsChasing)->Unit(benchmark::kMicrosecond);

}  // namespace
