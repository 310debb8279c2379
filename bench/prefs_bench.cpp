// Cost of one preference write followed by a read, the pattern of every profile update.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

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

void setThenGetInt(zen::PrefStore& store, benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        store.setInt("Cash", ++value);
        benchmark::DoNotOptimize(store.getInt("Cash"));
    }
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
