// The Showcase frame offscreen at 1280x720: the whole frame (3D, shadows, UI) through the OpenGL backend.
// Needs SDL_VIDEODRIVER=offscreen (or a display); skips itself when no GL context can be made.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "content/content.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/sdl_window.hpp"
#include "engine/render/gl_backend.hpp"
#include "engine/render/render_system.hpp"

namespace {

void showcaseFrame(benchmark::State& state, int level) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    zen::SdlWindow::Settings ws;
    ws.size = {1280, 720};
    ws.vsync = false;
    auto window = zen::SdlWindow::create(ws);
    if (!window) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    {
        zen::World world;
        world.setApp(std::make_shared<zen::SdlServices>(*window));
        auto& renderer = world.addSystem<zen::RenderSystem>(world, zen::makeGlBackend());
        renderer.quality().setQualityLevel(level);
        zen::content::registerScenes(world);
        world.loadScene("Showcase");
        for (int i = 0; i < 5; ++i) {  // build the scene, upload meshes and textures
            world.step(1.0f / 60);
            window->swap();
        }
        for (auto _ : state) {
            world.step(1.0f / 60);
            window->swap();
            // Waits for the GPU so the time is the frame's, not just its submission.
            renderer.backend().finish();
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
}

}  // namespace

BENCHMARK_CAPTURE(showcaseFrame, VeryLow, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(showcaseFrame, High, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(showcaseFrame, VeryHigh, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(showcaseFrame, Ultra, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
