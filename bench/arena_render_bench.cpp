// Each arena in play, drawn offscreen at 1280x720 through the OpenGL backend at quality 0, 3 and 5: the
// player's view of a survival match with five opponents, its HUD and the first-person gun. A frame is the
// whole frame (logic, 3D with shadows, UI) up to a finished picture: the backend waits for the rasterizer
// at the end of each, so the time is not just the submission's. Needs SDL_VIDEODRIVER=offscreen (or a display);
// skips itself when no GL context can be made. ZENTRA_BENCH_PICTURES=DIR writes the last frame of each
// case there as a PNG.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>

#include "bench/match_world.hpp"
#include "engine/platform/sdl_window.hpp"
#include "engine/render/gl_backend.hpp"
#include "engine/render/png.hpp"

namespace {

using namespace zen;
using namespace zen::bench;

// Processor time of the whole process, every rasterizer thread included.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

void arenaFrame(benchmark::State& state, const char* scene) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    log::setThreshold(log::Level::Error);
    SdlWindow::Settings ws;
    ws.size = {1280, 720};
    ws.vsync = false;
    auto window = SdlWindow::create(ws);
    if (!window) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    {
        MatchWorld m;
        m.world.setApp(std::make_shared<SdlServices>(*window));
        auto& renderer = m.world.addSystem<RenderSystem>(m.world, makeGlBackend());
        renderer.quality().setQualityLevel(static_cast<int>(state.range(0)));
        m.setUpSystems();
        m.load(scene);
        window->swap();
        m.play(5, 1.0);  // uploads every mesh and texture of the scene on the way
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        std::vector<double> frames, stepMs;
        const double cpu0 = processCpuMs();
        for (auto _ : state) {
            const double t0 = nowMs();
            m.world.step(kFrame);
            const double t1 = nowMs();
            window->swap();
            renderer.backend().finish();
            frames.push_back(nowMs() - t0);
            stepMs.push_back(t1 - t0);
            m.keepEveryoneAlive();
        }
        // ZENTRA_BENCH_PICTURES=DIR keeps the last frame of each case, to see what was measured.
        if (const char* dir = std::getenv("ZENTRA_BENCH_PICTURES"); dir && renderer.backend().readPixels(w, h, pixels))
            writePng(std::string(dir) + "/" + scene + "-q" + std::to_string(state.range(0)) + ".png", w, h, pixels);
        const double med = median(frames);
        // What the frame cost all processors together: on a busy machine the wall time says more about
        // the neighbours than about the frame, this much less.
        state.counters["cpu_ms"] = (processCpuMs() - cpu0) / static_cast<double>(std::max<size_t>(1, frames.size()));
        state.counters["median_ms"] = med;
        // The main thread's share: logic, culling and handing the frame to the driver.
        state.counters["step_ms"] = median(stepMs);
        state.counters["fps"] = med > 0 ? 1000.0 / med : 0;
        // Triangles of the last frame, in the view and in the shadow map: on a software rasterizer the
        // main thread sets each one up, and the frame waits on it.
        state.counters["tris"] = renderer.stats().triangles;
        state.counters["shadow_tris"] = renderer.stats().shadowTriangles;
        // Draws of the last frame, the shadow map's casters included: each costs a software rasterizer
        // about as much as 150 triangles.
        state.counters["draws"] = renderer.stats().drawCalls + renderer.stats().shadowCasters;
    }
    log::setThreshold(log::Level::Info);
}

}  // namespace

#define ZEN_ARENA_RENDER(Name, Scene)                                                                          \
    BENCHMARK_CAPTURE(arenaFrame, Name, Scene)->Arg(0)->Arg(3)->Arg(5)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime()
ZEN_ARENA_RENDER(Arena, "Arena");
ZEN_ARENA_RENDER(Crossmaze, "Crossmaze");
ZEN_ARENA_RENDER(ZombieLand, "Zombie Land");
ZEN_ARENA_RENDER(Desert, "Desert");
ZEN_ARENA_RENDER(Dirt, "Dirt");
