// A crowd of 100 for minutes of one survival match: the soldiers of "Arena" and the zombies of "Zombie
// Land", everyone kept alive, so the crowd presses in on the player and on each other for as long as the
// match runs. A short window hides what grows with the time a crowd has had to pile up; this one plays
// five minutes of game time (ZENTRA_CROWD_MINUTES=N for another length) and reports each minute's median
// and 99th percentile, and "drift": the last minute's median over the first one's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/match_world.hpp"

namespace {

using namespace zen;
using namespace zen::bench;

constexpr int kFramesPerMinute = 60 * 60;

int minutes() {
    const char* env = std::getenv("ZENTRA_CROWD_MINUTES");
    const int n = env ? std::atoi(env) : 5;
    return n >= 1 && n <= 60 ? n : 5;
}

void crowdMinutes(benchmark::State& state, const char* scene) {
    log::setThreshold(log::Level::Error);
    const int crowd = static_cast<int>(state.range(0));
    const int total = minutes();
    MatchWorld m;
    m.setUpHeadless();
    m.load(scene);
    m.play(crowd);
    std::vector<std::vector<double>> perMinute(static_cast<size_t>(total));
    for (auto& v : perMinute) v.reserve(kFramesPerMinute);
    double first = 0, last = 0, worstMedian = 0, worstP99 = 0;
    int smallest = crowd;
    for (auto _ : state) {
        for (int minute = 0; minute < total; ++minute) {
            std::vector<double>& frames = perMinute[static_cast<size_t>(minute)];
            for (int i = 0; i < kFramesPerMinute; ++i) {
                const double t0 = nowMs();
                m.world.step(kFrame);
                frames.push_back((nowMs() - t0) * 1000.0);
                m.keepEveryoneAlive();
            }
            smallest = std::min(smallest, m.opponents());
            const double med = median(frames), p99 = percentile(frames, 0.99);
            const std::string at = "m" + std::to_string(minute + 1);
            state.counters[at + "_median_us"] = med;
            state.counters[at + "_p99_us"] = p99;
            if (minute == 0) first = med;
            last = med;
            worstMedian = std::max(worstMedian, med);
            worstP99 = std::max(worstP99, p99);
        }
    }
    state.counters["minutes"] = total;
    state.counters["opponents"] = smallest;
    state.counters["worst_median_us"] = worstMedian;
    state.counters["worst_p99_us"] = worstP99;
    state.counters["drift"] = first > 0 ? last / first : 0;
    log::setThreshold(log::Level::Info);
}

}  // namespace

// One iteration is the whole stretch of play.
BENCHMARK_CAPTURE(crowdMinutes, Arena, "Arena")->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(crowdMinutes, ZombieLand, "Zombie Land")->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);
