// Heap allocations of sustained automatic fire on the real "Arena" scene: the player holds the trigger of
// the rifle (its magazine topped up between frames, so it never reloads) while the game's five soldiers
// fight. Every operator new of the process is counted; the frames are counted in steady state, after
// ten seconds of fire have let every effect pool grow to what the fight needs.
//
// Counters: "firing_allocs_per_frame" with the trigger held, "idle_allocs_per_frame" over as many frames
// with the trigger still held but the gun kept from firing (so the input costs the same in both), and
// "shot_allocs_per_frame" the difference: what the player's shots themselves cost, "allocs_per_shot" the
// same per round.
// "shots" is the number of rounds fired in the measured frames. The soldiers shoot in both stretches, so
// their shot effects are part of both absolute figures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/match_world.hpp"
#include "game/weapons/gunScript.hpp"

namespace {
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace zen;
using namespace zen::bench;

constexpr int kWarmFrames = 600;
constexpr int kMeasuredFrames = 600;

gunScript* heldGun(World& world) {
    for (gunScript* g : world.findObjectsOfType<gunScript>())
        if (!g->singleShot && g->gameObject().activeInHierarchy()) return g;
    return nullptr;
}

// Steps one frame with the trigger held, letting the gun fire or not; the allocations of the step alone.
long long step(MatchWorld& m, ScriptedDevice& trigger, gunScript* gun, bool fire, long long* shots = nullptr) {
    trigger.setButton("Fire1", true);
    // Made single-shot, the gun ignores a trigger held from an earlier frame.
    gun->singleShot = !fire;
    const long long before = g_allocations.load(std::memory_order_relaxed);
    m.world.step(kFrame);
    const long long made = g_allocations.load(std::memory_order_relaxed) - before;
    if (shots) *shots += gun->clipSize - gun->ammo;
    gun->ammo = gun->clipSize;
    gun->magazines = 10;
    return made;
}

void sustainedFire(benchmark::State& state) {
    log::setThreshold(log::Level::Error);
    MatchWorld m;
    m.setUpHeadless();
    m.load("Arena");
    m.play(5);
    auto trigger = std::make_shared<ScriptedDevice>();
    m.world.input().addDevice(trigger);
    gunScript* gun = heldGun(m.world);
    if (!gun) {
        state.SkipWithError("the player holds no automatic gun");
        return;
    }
    gun->ammo = gun->clipSize;
    for (int i = 0; i < kWarmFrames; ++i) {
        step(m, *trigger, gun, true);
        if (i % 60 == 0) m.keepEveryoneAlive();
    }
    long long firing = 0;
    long long idle = 0;
    long long shots = 0;
    for (auto _ : state) {
        firing = idle = shots = 0;
        for (int i = 0; i < kMeasuredFrames; ++i) {
            firing += step(m, *trigger, gun, true, &shots);
            if (i % 60 == 0) m.keepEveryoneAlive();
        }
        for (int i = 0; i < kMeasuredFrames; ++i) {
            idle += step(m, *trigger, gun, false);
            if (i % 60 == 0) m.keepEveryoneAlive();
        }
    }
    state.counters["firing_allocs_per_frame"] = static_cast<double>(firing) / kMeasuredFrames;
    state.counters["idle_allocs_per_frame"] = static_cast<double>(idle) / kMeasuredFrames;
    state.counters["shot_allocs_per_frame"] = static_cast<double>(firing - idle) / kMeasuredFrames;
    state.counters["allocs_per_shot"] = shots ? static_cast<double>(firing - idle) / static_cast<double>(shots) : 0;
    state.counters["shots"] = static_cast<double>(shots);
    log::setThreshold(log::Level::Info);
}

}  // namespace

BENCHMARK(sustainedFire)->Iterations(1)->Unit(benchmark::kMillisecond);
