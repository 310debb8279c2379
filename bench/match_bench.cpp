// A headless frame of a survival match on the real arena scenes: game logic, physics, navigation and
// animation, nothing drawn. Every map with the game's five opponents, and the two kinds of opponent (the
// soldiers of "Arena", the zombies of "Zombie Land") with crowds of 20, 50 and 100. Each frame is timed
// on its own; the counters give the median and the 95th percentile in microseconds, and "per_opponent"
// the median divided by the crowd.
//
// A fixed number of frames (ten seconds of play) after three seconds of warm-up, so that every run
// measures the same stretch of the same match.
#include <benchmark/benchmark.h>

#include "bench/match_world.hpp"

namespace {

using namespace zen;
using namespace zen::bench;

constexpr int kMeasuredFrames = 600;

void matchFrame(benchmark::State& state, const char* scene) {
    log::setThreshold(log::Level::Error);
    const int crowd = static_cast<int>(state.range(0));
    MatchWorld m;
    m.setUpHeadless();
    m.load(scene);
    m.play(crowd);
    std::vector<double> frames;
    frames.reserve(kMeasuredFrames);
    for (auto _ : state) {
        const double t0 = nowMs();
        m.world.step(kFrame);
        frames.push_back((nowMs() - t0) * 1000.0);
        m.keepEveryoneAlive();
    }
    const double med = median(frames);
    state.counters["median_us"] = med;
    state.counters["p95_us"] = percentile(frames, 0.95);
    state.counters["opponents"] = m.opponents();
    state.counters["per_opponent_us"] = med / std::max(1, m.opponents());
    log::setThreshold(log::Level::Info);
}

}  // namespace

BENCHMARK_CAPTURE(matchFrame, Arena, "Arena")->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(matchFrame, Crossmaze, "Crossmaze")->Arg(5)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(matchFrame, ZombieLand, "Zombie Land")->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(matchFrame, Desert, "Desert")->Arg(5)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(matchFrame, Dirt, "Dirt")->Arg(5)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
