// Cost of one preference write followed by a read, the pattern of every profile update.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/pref_store.hpp"

namespace {

class BenchDir {
public:
    BenchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentra-prefs-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Each pair is timed on its own as well: "median_us" is the wall time of the middle one, which a commit
// that now and then waits for the disk does not drag up the way it drags the mean.
void setThenGetInt(zen::PrefStore& store, benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> pairs;
    int value = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        store.setInt("Cash", ++value);
        benchmark::DoNotOptimize(store.getInt("Cash"));
        pairs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    if (pairs.empty()) return;
    std::nth_element(pairs.begin(), pairs.begin() + static_cast<long>(pairs.size() / 2), pairs.end());
    state.counters["median_us"] = pairs[pairs.size() / 2];
}

void BM_SqliteSetGetInt(benchmark::State& state) {
    const BenchDir dir;
    auto store = zen::SqlitePrefStore::open(dir.file("prefs.db"));
    setThenGetInt(*store, state);
}
BENCHMARK(BM_SqliteSetGetInt);

void BM_SqliteSetGetString(benchmark::State& state) {
    const BenchDir dir;
    auto store = zen::SqlitePrefStore::open(dir.file("prefs.db"));
    for (auto _ : state) {
        store->setString("LastChestOpen", "638400000000000000");
        benchmark::DoNotOptimize(store->getString("LastChestOpen"));
    }
}
BENCHMARK(BM_SqliteSetGetString);

// A read alone, as the screens do when they open.
void BM_SqliteGetInt(benchmark::State& state) {
    const BenchDir dir;
    auto store = zen::SqlitePrefStore::open(dir.file("prefs.db"));
    for (int i = 0; i < 100; ++i) store->setInt("Key" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(store->getInt("Key50"));
}
BENCHMARK(BM_SqliteGetInt);

void BM_MemorySetGetInt(benchmark::State& state) {
    zen::MemoryPrefStore store;
    setThenGetInt(store, state);
}
BENCHMARK(BM_MemorySetGetInt);

}  // namespace
