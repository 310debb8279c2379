// Start-up as a launch sees it, in process: the game's own run() from opening the profile to the menu
// scene built, active and through its first frame of input, headless and with an offscreen window (the
// window, its GL context and the first drawn frame included). The splash is left out with its wait: the
// run starts in "Menus", so the splash's start delay is not counted. The time also holds tearing the
// world down again, which a launch does not wait for, so it is an upper bound.
//
// Only the first run in a process is a launch (procedural textures and sounds are cached for the
// process), so each benchmark runs once; bench/run starts a process for each measurement and adds the
// cost of starting the binary itself.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "app/app.hpp"
#include "app/options.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"

namespace {

void startToMenus(benchmark::State& state, bool headless) {
    if (!headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string dir = (std::filesystem::temp_directory_path() / "zentra-startup-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    zen::log::setThreshold(zen::log::Level::Error);
    zen::app::Options options;
    options.headless = headless;
    options.scene = "Menus";
    options.frames = 2;  // the scene is made active at the end of the first, takes input in the second
    options.profile = dir + "/profile.db";
    for (auto _ : state) benchmark::DoNotOptimize(zen::app::run(options));
    zen::PlayerPrefs::setStore(nullptr);
    zen::log::setThreshold(zen::log::Level::Info);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK_CAPTURE(startToMenus, Headless, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(startToMenus, Offscreen, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
