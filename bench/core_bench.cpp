// Frame cost of the component engine itself: 1,000 objects with an Update each.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"

namespace {

// An Update with a transform write: each one advances its own angle by 90 degrees a second, 1.5 at
// a delta of 1/60 s, and sets the local rotation from it.
struct Spinner : zen::Component {
    float angle = 0;
    void update() override {
        angle += 90.0f * world().time().deltaTime();
        transform().setLocalRotation(zen::math::euler(0, angle, 0));
    }
};

void BM_FrameOf1000Updates(benchmark::State& state) {
    zen::World world;
    for (int i = 0; i < 1000; ++i) world.createObject("Spinner" + std::to_string(i)).addComponent<Spinner>();
    // One step outside the timed loop keeps the first frame after creation out of the result.
    world.step(1 / 60.f);
    for (auto _ : state) world.step(1 / 60.f);
    // One item is one object's update, so the reported rate is updates per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOf1000Updates)->Unit(benchmark::kMicrosecond);

// The engine's own share: the same frame with an Update that only counts.
struct Counter : zen::Component {
    int frames = 0;
    void update() override { ++frames; }
};

// Same object count and step as BM_FrameOf1000Updates, so the difference between the two is what
// Spinner's rotation work costs.
void BM_FrameOf1000CountingUpdates(benchmark::State& state) {
    zen::World world;
    for (int i = 0; i < 1000; ++i) world.createObject("Counter" + std::to_string(i)).addComponent<Counter>();
    world.step(1 / 60.f);
    for (auto _ : state) world.step(1 / 60.f);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameOf1000CountingUpdates)->Unit(benchmark::kMicrosecond);

// Each round builds a root and a child, both with a Spinner, destroys the root before any step has
// run, then steps once. That step is timed too, so the result includes a whole frame.
void BM_InstantiateAndDestroy(benchmark::State& state) {
    zen::World world;
    const zen::Prefab prefab{"Thing", [](zen::GameObject& root) {
                                 root.addComponent<Spinner>();
                                 root.addChild("Child").addComponent<Spinner>();
                             }};
    for (auto _ : state) {
        zen::GameObject& g = world.instantiate(prefab);
        world.destroy(g);
        world.step(1 / 60.f);
    }
}
BENCHMARK(BM_InstantiateAndDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace
