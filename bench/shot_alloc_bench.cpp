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

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/match_world.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/weapons/gunScript.hpp"

namespace {
std::atomic<long long> g_allocations{0};

// With ZENTRA_ALLOC_STACKS set, the call stack of every allocation in the measured frames is kept (in a
// fixed table, so keeping it allocates nothing) and the most frequent ones are printed at the end: how the
// remaining sources were found.
constexpr int kStackDepth = 14;
constexpr int kMaxStacks = 1 << 16;
struct Stack {
    std::array<void*, kStackDepth> frames;
    int depth;
    bool firing;
    int frame;
};
Stack g_stacks[kMaxStacks];
std::atomic<int> g_stackCount{0};
bool g_recordStacks = false;
bool g_recordingFiring = false;
int g_frame = 0;
thread_local bool g_inRecord = false;

void recordStack() {
    if (!g_recordStacks || g_inRecord) return;
    g_inRecord = true;
    const int i = g_stackCount.fetch_add(1, std::memory_order_relaxed);
    if (i < kMaxStacks) {
        g_stacks[i].depth = backtrace(g_stacks[i].frames.data(), kStackDepth);
        g_stacks[i].firing = g_recordingFiring;
        g_stacks[i].frame = g_frame;
    }
    g_inRecord = false;
}
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    recordStack();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// GCC pairs the inlined library operator new with these and calls them mismatched; they are the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace zen;
using namespace zen::bench;

constexpr int kWarmFrames = 600;

// Prints the recorded stacks, most frequent first, each frame resolved by addr2line.
void printStacks(int top, const std::vector<bool>* attackFrames = nullptr) {
    if (g_stackCount.load() > kMaxStacks) std::printf("(only the first %d stacks were kept)\n", kMaxStacks);
    const int n = std::min(g_stackCount.load(), kMaxStacks);
    std::map<std::pair<bool, std::vector<void*>>, int> counts;
    for (int i = 0; i < n; ++i) {
        // The first two frames are this file's own.
        std::vector<void*> key(g_stacks[i].frames.begin() + 2, g_stacks[i].frames.begin() + g_stacks[i].depth);
        // For the attack figures, "firing" is a frame with an attack in it.
        const bool firing = attackFrames ? g_stacks[i].frame < static_cast<int>(attackFrames->size()) &&
                                               (*attackFrames)[static_cast<size_t>(g_stacks[i].frame)]
                                         : g_stacks[i].firing;
        ++counts[{firing, key}];
    }
    std::vector<std::pair<int, std::pair<bool, std::vector<void*>>>> sorted;
    for (auto& [k, c] : counts) sorted.push_back({c, k});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&printStacks), &self);
    const auto base = reinterpret_cast<uintptr_t>(self.dli_fbase);
    for (int i = 0; i < std::min<int>(top, static_cast<int>(sorted.size())); ++i) {
        std::printf("=== %d allocations while %s\n", sorted[i].first, sorted[i].second.first ? "firing" : "idle");
        std::string cmd = "addr2line -Cfpi -e /proc/" + std::to_string(getpid()) + "/exe";
        for (void* f : sorted[i].second.second) {
            char hex[32];
            std::snprintf(hex, sizeof hex, " 0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(f) - base - 1));
            cmd += hex;
        }
        std::fflush(stdout);
        if (std::system(cmd.c_str()) != 0) std::printf("(addr2line failed)\n");
    }
    g_stackCount.store(0);
}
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

// Loads the unwinder before anything is counted.
void warmUnwinder() {
    void* frames[4];
    backtrace(frames, 4);
}

void sustainedFire(benchmark::State& state) {
    log::setThreshold(log::Level::Error);
    if (std::getenv("ZENTRA_ALLOC_STACKS")) warmUnwinder();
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
    const char* stacks = std::getenv("ZENTRA_ALLOC_STACKS");
    for (auto _ : state) {
        firing = idle = shots = 0;
        g_recordStacks = stacks != nullptr;
        g_recordingFiring = true;
        for (int i = 0; i < kMeasuredFrames; ++i) {
            firing += step(m, *trigger, gun, true, &shots);
            if (i % 60 == 0) m.keepEveryoneAlive();
        }
        g_recordingFiring = false;
        for (int i = 0; i < kMeasuredFrames; ++i) {
            idle += step(m, *trigger, gun, false);
            if (i % 60 == 0) m.keepEveryoneAlive();
        }
        g_recordStacks = false;
    }
    if (stacks) printStacks(std::atoi(stacks) > 0 ? std::atoi(stacks) : 20);
    state.counters["firing_allocs_per_frame"] = static_cast<double>(firing) / kMeasuredFrames;
    state.counters["idle_allocs_per_frame"] = static_cast<double>(idle) / kMeasuredFrames;
    state.counters["shot_allocs_per_frame"] = static_cast<double>(firing - idle) / kMeasuredFrames;
    state.counters["allocs_per_shot"] = shots ? static_cast<double>(firing - idle) / static_cast<double>(shots) : 0;
    state.counters["shots"] = static_cast<double>(shots);
    log::setThreshold(log::Level::Info);
}

// The opponents' own attacks, for which there is no stretch without them: the match is played as it
// is (the player does not shoot), and each frame's allocations are set against the attacks made in it.
// The least-squares slope is what one attack adds to a frame ("allocs_per_attack"); "allocs_per_frame"
// is the mean of the whole stretch, "attacks" the number counted.
struct AttackCount {
    long long allocations = 0;
    int attacks = 0;
};

void reportSlope(benchmark::State& state, const std::vector<AttackCount>& frames) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    long long attacks = 0;
    for (const AttackCount& f : frames) {
        const double x = f.attacks, y = static_cast<double>(f.allocations);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        attacks += f.attacks;
    }
    const double spread = n * sxx - sx * sx;
    state.counters["allocs_per_attack"] = spread > 0 ? (n * sxy - sx * sy) / spread : 0;
    state.counters["allocs_per_frame"] = n > 0 ? sy / n : 0;
    state.counters["attacks"] = static_cast<double>(attacks);
}

// Warms the match up, then steps it for the measured stretch counting allocations and attacks per frame,
// keeping everyone alive; reports the slope and, with ZENTRA_ALLOC_STACKS, the allocating call stacks of the
// frames with an attack.
template <class StepCounting>
void measureAttacks(benchmark::State& state, MatchWorld& m, StepCounting& stepCounting) {
    for (int i = 0; i < kWarmFrames; ++i) {
        stepCounting();
        if (i % 60 == 0) m.keepEveryoneAlive();
    }
    std::vector<AttackCount> frames;
    frames.reserve(2 * kMeasuredFrames);
    const char* stacks = std::getenv("ZENTRA_ALLOC_STACKS");
    for (auto _ : state) {
        frames.clear();
        g_recordStacks = stacks != nullptr;
        g_recordingFiring = true;
        for (int i = 0; i < 2 * kMeasuredFrames; ++i) {
            g_frame = i;
            frames.push_back(stepCounting());
            if (i % 60 == 0) m.keepEveryoneAlive();
        }
        g_recordStacks = false;
    }
    reportSlope(state, frames);
    if (stacks) {
        std::vector<bool> attackFrames;
        int withAttacks = 0;
        for (const AttackCount& f : frames) {
            attackFrames.push_back(f.attacks > 0);
            withAttacks += f.attacks > 0;
        }
        std::printf("%d of %zu frames with an attack\n", withAttacks, frames.size());
        printStacks(std::atoi(stacks) > 0 ? std::atoi(stacks) : 20, &attackFrames);
    }
    log::setThreshold(log::Level::Info);
}

// A soldier's shot on the "Arena": its ray, tracer, blood, sound and the damage it does.
void botShots(benchmark::State& state) {
    log::setThreshold(log::Level::Error);
    if (std::getenv("ZENTRA_ALLOC_STACKS")) warmUnwinder();
    MatchWorld m;
    m.setUpHeadless();
    m.load("Arena");
    m.play(5);
    const auto stepCounting = [&m] {
        AttackCount f;
        const long long before = g_allocations.load(std::memory_order_relaxed);
        m.world.step(kFrame);
        f.allocations = g_allocations.load(std::memory_order_relaxed) - before;
        // Topped up between frames so that no one reloads: a reload is not a shot.
        for (botAi* bot : m.world.findObjectsOfType<botAi>()) {
            f.attacks += bot->clipSize - bot->ammo;
            bot->ammo = bot->clipSize;
        }
        return f;
    };
    for (botAi* bot : m.world.findObjectsOfType<botAi>()) bot->ammo = bot->clipSize;
    measureAttacks(state, m, stepCounting);
}

// A zombie's strike on "Zombie Land" (its ray, the damage to the player, its sound), counted by the
// strike sounds the silent backend heard.
void zombieStrikes(benchmark::State& state) {
    log::setThreshold(log::Level::Error);
    if (std::getenv("ZENTRA_ALLOC_STACKS")) warmUnwinder();
    MatchWorld m;
    m.setUpHeadless();
    m.load("Zombie Land");
    m.play(5);
    SilentAudioBackend* heard = m.world.ensureSystem<AudioSystem>().silentBackend();
    std::vector<std::string> strikeClips;
    for (zombieAi* z : m.world.findObjectsOfType<zombieAi>())
        if (z->shootSFX && std::find(strikeClips.begin(), strikeClips.end(), z->shootSFX->name()) == strikeClips.end())
            strikeClips.push_back(z->shootSFX->name());
    if (!heard || strikeClips.empty()) {
        state.SkipWithError("no zombie with a strike sound, or no silent backend to hear it");
        return;
    }
    const auto strikes = [&] {
        int n = 0;
        for (const std::string& c : strikeClips) n += heard->playCount(c);
        return n;
    };
    const auto stepCounting = [&] {
        AttackCount f;
        const int heardBefore = strikes();
        const long long before = g_allocations.load(std::memory_order_relaxed);
        m.world.step(kFrame);
        f.allocations = g_allocations.load(std::memory_order_relaxed) - before;
        f.attacks = strikes() - heardBefore;
        return f;
    };
    measureAttacks(state, m, stepCounting);
}

}  // namespace

BENCHMARK(sustainedFire)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(botShots)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(zombieStrikes)->Iterations(1)->Unit(benchmark::kMillisecond);
