#include "app/app.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/autopilot.hpp"
#include "content/content.hpp"
#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/input/sdl_input.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/sdl_window.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/gl_backend.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/misc/ComfortSettings.hpp"
#include "game/player/PictureDownloader.hpp"

namespace zen::app {
namespace {

bool saveScreenshot(RenderSystem& renderer, const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    if (!renderer.backend().readPixels(w, h, pixels)) {
        log::error("screenshot: the {} renderer has no picture to read", renderer.backend().name());
        return false;
    }
    if (!writePng(path, w, h, pixels)) return false;
    log::info("screenshot: wrote {}x{} to {}", w, h, path);
    return true;
}

// Keeps a window's frames to the player's cap. Sleeping, not spinning, is what saves the battery: the
// frame is done early and the thread gives the core back until the next one is due.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    void waitForNextFrame() {
        const auto now = Clock::now();
        if (now - lastRead_ > std::chrono::seconds(1)) {  // the settings screen may change it mid-game
            lastRead_ = now;
            fps_ = ComfortSettings::framesPerSecondCap();
            renderScale_ = ComfortSettings::renderScaleFactor();
        }
        if (fps_ <= 0) {
            due_ = {};
            return;
        }
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps_));
        // `due_` is when the frame just drawn was allowed to start; the next may start one period later.
        // Stepping by whole periods holds the rate on average. A frame that ran past its slot (a slow
        // device, a scene load) goes on at once, and the schedule restarts from it instead of following
        // it with a burst of catch-up frames.
        if (due_ == Clock::time_point{}) {
            due_ = now;
            return;
        }
        due_ += period;
        if (due_ <= now) {
            due_ = now;
            return;
        }
        std::this_thread::sleep_until(due_);
    }
    // The battery saver's share of the quality level's render scale, read with the cap.
    float renderScaleFactor() const { return renderScale_; }

private:
    Clock::time_point lastRead_{};
    Clock::time_point due_{};
    int fps_ = 0;
    float renderScale_ = 1;
};

}  // namespace

int run(const Options& options) {
    const std::string profilePath = options.profile.value_or(defaultProfilePath());
    PlayerPrefs::setStore(SqlitePrefStore::open(profilePath));

    if (options.headless && options.screenshot) {
        std::fprintf(stderr, "zentra: --screenshot needs a window (or SDL_VIDEODRIVER=offscreen), not --headless\n");
        return 2;
    }

    // The window outlives the world: the renderer frees its GPU objects while the context still exists.
    std::unique_ptr<SdlWindow> window;
    if (!options.headless) {
        SdlWindow::Settings ws;
        ws.size = {options.width, options.height};
        window = SdlWindow::create(ws);
        if (!window) {
            std::fprintf(stderr, "zentra: could not open a window with an OpenGL 3.3 context (see above); "
                                 "run with --headless to play without one\n");
            return 3;
        }
    }

    World world;
    if (options.seed) world.random().setSeed(*options.seed);
    if (window) {
        world.setApp(std::make_shared<SdlServices>(*window));
        world.addSystem<NetworkPictures>();  // profile pictures come from the web in a real session
        world.addSystem<RenderSystem>(world, makeGlBackend());
        auto keysAndMouse = std::make_shared<SdlKeyboardMouse>(world.app());
        auto touch = std::make_shared<SdlTouch>(world.app());
        auto gamepad = std::make_shared<SdlGamepad>();
        window->addEventListener([keysAndMouse, touch, gamepad](const SDL_Event& e) {
            keysAndMouse->handleEvent(e);
            touch->handleEvent(e);
            gamepad->handleEvent(e);
        });
        world.input().addDevice(keysAndMouse);
        world.input().addDevice(touch);
        world.input().addDevice(gamepad);
    } else {
        auto services = std::make_shared<HeadlessServices>();
        services->setScreenSize({options.width, options.height});
        world.setApp(services);
        world.addSystem<RenderSystem>(world);  // the null backend: nothing drawn, nothing on a GPU
    }
    // Every system exists before the first scene, so none is made (and a nav mesh baked) in the middle of play.
    world.ensureSystem<PhysicsWorld>();
    world.ensureSystem<NavMeshSystem>();
    world.ensureSystem<AnimationSystem>();
    AudioSystem& audio = world.ensureSystem<AudioSystem>();
    if (window) audio.useSdl();  // falls back to the silent mixer when no device opens
    UiSystem& ui = world.ensureSystem<UiSystem>();
    content::registerScenes(world);

    if (options.scene) {
        if (!world.sceneDef(*options.scene)) {
            std::fprintf(stderr, "zentra: there is no scene named \"%s\"\n", options.scene->c_str());
            return 2;
        }
        world.loadScene(*options.scene);
    } else if (world.sceneDef(0)) {
        world.loadScene(0);
    }

    // The autopilot drives its own input device; --frames bounds its run like any other.
    std::unique_ptr<Autopilot> pilot;
    if (options.autopilot) {
        Autopilot::Settings ps;
        ps.mode = *options.autopilot;
        if (options.frames) ps.frameLimit = *options.frames;
        if (options.seed) ps.seed = *options.seed;
        pilot = std::make_unique<Autopilot>(world, ps);
    }

    RenderSystem& renderer = *world.system<RenderSystem>();
    const float fixedFrame = 1.0f / 60.0f;
    auto last = std::chrono::steady_clock::now();
    int status = 0;
    bool windowClosed = false;
    FramePacer pacer;  // windows only: --headless runs as fast as it can
    for (int64_t frame = 0; !options.frames || frame < *options.frames; ++frame) {
        if (!window) {
            if (pilot) pilot->beforeFrame();
            world.step(fixedFrame);
            if (world.app().quitRequested() || (pilot && pilot->finished())) break;
            continue;
        }
        // A closed window still gets the picture it was asked for: one more frame is drawn for it.
        const bool open = window->pollEvents();
        windowClosed = !open;
        const auto now = std::chrono::steady_clock::now();
        const float dt = frame == 0 ? fixedFrame : std::chrono::duration<float>(now - last).count();
        last = now;
        if (pilot) pilot->beforeFrame();
        world.step(dt);
        window->setTextInput(ui.focusedField() != nullptr);
        const bool ending = !open || world.app().quitRequested() || (options.frames && frame + 1 == *options.frames) ||
                            (pilot && pilot->finished());
        if (ending && options.screenshot && !saveScreenshot(renderer, *options.screenshot)) status = 1;
        window->swap();
        if (ending) break;
        pacer.waitForNextFrame();
        renderer.quality().setRenderScaleFactor(pacer.renderScaleFactor());
    }
    if (pilot) {
        if (!pilot->finished())
            pilot->fail(world.app().quitRequested() ? "the game quit before the run was over"
                        : windowClosed              ? "the window was closed before the run was over"
                                                    : "stopped at the --frames limit before the run was over");
        // The summary is the one line on standard output; the log goes to standard error.
        std::printf("%s\n", pilot->summary().json().c_str());
        std::fflush(stdout);
        if (status == 0) status = pilot->exitStatus();
    }
    return status;
}

}  // namespace zen::app
