// Physics costs in an arena-sized scene: a 60 x 60 m floor, 80 crates and pillars, and a few bodies.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"

namespace {

using namespace zen;

// Times ray casts, sphere overlaps and a fixed simulation step against the same seeded scene. The
// caller picks how many falling bodies join the static boxes, and each benchmark prepares its
// scene and query inputs before its timed loop. Random number costs therefore stay out of the
// results.
void buildArena(World& world, int bodies) {
    Random rng(7);
    GameObject& floor = world.createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().setSize({60, 1, 60});
    for (int i = 0; i < 80; ++i) {
        GameObject& g = world.createObject("Box" + std::to_string(i));
        const vec3 size{rng.range(0.5f, 4.0f), rng.range(0.5f, 3.0f), rng.range(0.5f, 4.0f)};
        // The floor's top is at y = 0, so half the height rests a box on it: a box 2 high is
        // centred at 1.
        g.transform().setPosition({rng.range(-28.0f, 28.0f), size.y * 0.5f, rng.range(-28.0f, 28.0f)});
        g.transform().setEulerAngles({0, rng.range(0.0f, 90.0f), 0});
        g.addComponent<BoxCollider>().setSize(size);
    }
    for (int i = 0; i < bodies; ++i) {
        GameObject& g = world.createObject("Body" + std::to_string(i));
        // Ten start heights from 4.0 to 9.4; body 13 starts at 4 + 0.6 * 3 = 5.8.
        g.transform().setPosition({rng.range(-25.0f, 25.0f), 4.0f + 0.6f * static_cast<float>(i % 10),
                                   rng.range(-25.0f, 25.0f)});
        // Odd bodies are spheres and even ones boxes, so both shapes are simulated.
        if (i % 2)
            g.addComponent<SphereCollider>().setRadius(0.3f);
        else
            g.addComponent<BoxCollider>().setSize(vec3{0.6f});
        g.addComponent<Rigidbody>();
    }
}

void BM_Raycast1000(benchmark::State& state) {
    World world;
    buildArena(world, 10);
    PhysicsWorld& physics = world.ensureSystem<PhysicsWorld>();
    // One simulated second lets the bodies drop before the rays are cast.
    for (int i = 0; i < 60; ++i) world.step(1 / 60.f);
    Random rng(11);
    std::vector<std::pair<vec3, vec3>> rays;
    for (int i = 0; i < 1000; ++i)
        rays.push_back({{rng.range(-28.0f, 28.0f), rng.range(0.5f, 2.0f), rng.range(-28.0f, 28.0f)},
                        {rng.range(-1.0f, 1.0f), rng.range(-0.3f, 0.1f), rng.range(-1.0f, 1.0f)}});
    int hits = 0;
    for (auto _ : state) {
        for (const auto& [o, d] : rays) hits += physics.raycast(o, d, 100.0f).has_value();
    }
    // Using the total keeps the compiler from discarding the casts as unused work.
    benchmark::DoNotOptimize(hits);
    // Each iteration casts 1000 rays, so the reported rate is rays per second, not batches.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Raycast1000)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere100(benchmark::State& state) {
    World world;
    buildArena(world, 10);
    PhysicsWorld& physics = world.ensureSystem<PhysicsWorld>();
    world.step(1 / 60.f);
    Random rng(5);
    std::vector<vec3> centres;
    for (int i = 0; i < 100; ++i) centres.push_back({rng.range(-28.0f, 28.0f), 1.0f, rng.range(-28.0f, 28.0f)});
    size_t found = 0;
    // At height 1 with radius 5, a sphere spans y from -4 to 6, so the floor is always within
    // reach.
    for (auto _ : state)
        for (const vec3& c : centres) found += physics.overlapSphere(c, 5.0f).size();
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_OverlapSphere100)->Unit(benchmark::kMicrosecond);

// One fixed step with 100 bodies kept awake (falling, colliding, resting on crates and the floor).
void BM_FixedStep100BodiesAwake(benchmark::State& state) {
    World world;
    buildArena(world, 100);
    PhysicsWorld& physics = world.ensureSystem<PhysicsWorld>();
    // Collected once, outside the timing; the pointers stay usable because the loop destroys no
    // bodies.
    const auto bodies = world.findObjectsOfType<Rigidbody>();
    for (int i = 0; i < 50; ++i) physics.fixedStep(0.02f);
    for (auto _ : state) {
        // Waking comes before each step, or resting bodies could sleep and make the step cheaper.
        // The calls are part of the measured time.
        for (Rigidbody* rb : bodies) rb->wakeUp();
        physics.fixedStep(0.02f);
    }
}
BENCHMARK(BM_FixedStep100BodiesAwake)->Unit(benchmark::kMicrosecond);

}  // namespace
