#include "app/session.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "app/autopilot.hpp"
#include "app/profile_commands.hpp"
#include "app/replay.hpp"
#include "app/shots.hpp"
#include "content/content.hpp"
#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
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
#include "game/misc/ControlSettings.hpp"
#include "game/player/PictureDownloader.hpp"
#include "game/profile/ProfileSchema.hpp"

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

    // With `mayWait` false the platform paces frames: the settings are still followed, nothing sleeps.
    void waitForNextFrame(bool mayWait) {
        const auto now = Clock::now();
        if (now - lastRead_ > std::chrono::seconds(1)) {  // the settings screen may change it mid-game
            lastRead_ = now;
            fps_ = ComfortSettings::framesPerSecondCap();
            renderScale_ = ComfortSettings::renderScaleFactor();
        }
        if (fps_ <= 0 || !mayWait) {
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
    int framesPerSecondCap() const { return fps_; }

private:
    Clock::time_point lastRead_{};
    Clock::time_point due_{};
    int fps_ = 0;
    float renderScale_ = 1;
};

// Keeps a replay in a window to the pace it was recorded at: each frame waits out its recorded time.
class ReplayPacer {
public:
    using Clock = std::chrono::steady_clock;
    void waitFor(float dt) {
        const auto now = Clock::now();
        if (due_ == Clock::time_point{}) due_ = now;
        due_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
        if (due_ <= now) {
            due_ = now;  // a slow frame: go on at once, no burst to catch up
            return;
        }
        std::this_thread::sleep_until(due_);
    }

private:
    Clock::time_point due_{};
};

#ifdef ZENTRA_NO_THREADS
// What a frame gives to work that a thread would do elsewhere: small beside a 16 ms frame.
constexpr std::chrono::microseconds kWarmUpSlice{5000};
#endif

// Why the frame loop stopped.
enum class Stop { InGame, FrameLimit, WindowClosed, RecordingOver };

const char* pilotStopReason(Stop stop, bool quit) {
    if (quit) return "the game quit before the run was over";
    switch (stop) {
        case Stop::WindowClosed: return "the window was closed before the run was over";
        case Stop::RecordingOver: return "the recording stops here, where the recorded game ended without finishing it";
        default: return "stopped at the --frames limit before the run was over";
    }
}

// The profile a replay plays on: a copy of the one it was recorded on, or the one --profile names when
// that holds the same values. Null, with a message on standard error, when it cannot be used.
std::shared_ptr<PrefStore> replayProfile(const Options& options, const ReplaySession& session) {
    if (!options.profile) {
        auto scratch = std::make_shared<MemoryPrefStore>();
        restoreProfile(*scratch, session.profile);
        return scratch;
    }
    std::error_code ec;
    if (!std::filesystem::exists(*options.profile, ec) && !session.profile.empty()) {
        std::fprintf(stderr, "zentra: there is no profile at %s, and the replay starts from a profile with %zu values; "
                             "replay without --profile to play it on a copy of the recorded profile\n",
                     options.profile->c_str(), session.profile.size());
        return nullptr;
    }
    // Judged from a private copy first: a profile that is refused is neither moved aside, nor switched
    // to another journal, nor given companions; it is left exactly as it was.
    SqlitePrefStore::Values values;
    std::string reason;
    if (!SqlitePrefStore::readValues(*options.profile, &values, &reason)) {
        std::fprintf(stderr, "zentra: the profile at %s cannot be read as a profile (%s); nothing was changed. "
                             "Replay without --profile to play it on a copy of the recorded profile\n",
                     options.profile->c_str(), reason.c_str());
        return nullptr;
    }
    ProfileSnapshot found;
    for (auto& [key, value] : values) found.push_back({key, value});
    std::string difference = describeProfileDifference(session.profile, found);
    if (!difference.empty()) {
        std::fprintf(stderr, "zentra: the profile at %s is not the one the replay starts from (%s); nothing was "
                             "changed. Replay without --profile to play it on a copy of the recorded profile\n",
                     options.profile->c_str(), difference.c_str());
        return nullptr;
    }
    std::shared_ptr<SqlitePrefStore> store = SqlitePrefStore::open(*options.profile);
    if (!store->persistent()) {
        std::fprintf(stderr, "zentra: the profile at %s cannot be replayed into: %s; nothing was changed\n",
                     options.profile->c_str(), store->saveProblem().c_str());
        return nullptr;
    }
    // The lock is ours now; what the file holds can no longer change under the replay.
    difference = describeProfileDifference(session.profile, snapshotProfile(*store));
    if (!difference.empty()) {
        std::fprintf(stderr, "zentra: the profile at %s changed as the replay opened it (%s); nothing was "
                             "changed by the replay\n",
                     options.profile->c_str(), difference.c_str());
        return nullptr;
    }
    return store;
}


}  // namespace

// Everything a run holds. The members are declared in the order they are made, so that they go in the
// reverse order: the autopilot before the world, the world before the window, the recording last.
struct Session::State {
    explicit State(const Options& o) : options(o) {}
    ~State() {
        // The tap points at this frame's record, which goes before the world.
        if (world) world->input().setFrameTap({});
    }

    const Options options;

    std::unique_ptr<ReplayReader> replay;
    const ReplaySession* recorded = nullptr;
    std::optional<std::string> scene;
    std::optional<AutopilotMode> autopilotMode;
    ivec2 size{};
    uint64_t worldSeed = 0;
#ifdef __EMSCRIPTEN__
    std::optional<ProfileBackupResult> stagedImport;  // what the start applied, for the settings screen
#endif
    uint64_t pilotSeed = 0;

    std::unique_ptr<ReplayWriter> recorder;
    uint64_t startTicks = 0;
    bool framed = false;  // the outside world is sampled once a frame and kept

#ifdef ZENTRA_NO_THREADS
    // Without threads the music is synthesised here, a few milliseconds at the start of each frame while
    // the splash plays.
    std::optional<synth::ClipWarmUp> musicWarmUp;
#else
    std::jthread musicWarmUp;
#endif

    // The window outlives the world: the renderer frees its GPU objects while the context still exists.
    std::unique_ptr<SdlWindow> window;
    std::shared_ptr<AppServices> live;  // the window's services; outlives the world
    std::shared_ptr<FrameServices> frameServices;
    std::shared_ptr<ManualClock> frameClock;
    std::optional<World> world;
    UiSystem* ui = nullptr;
    RenderSystem* renderer = nullptr;

    std::unique_ptr<Autopilot> pilot;
    std::unique_ptr<ShotStage> shot;
    // The frame being recorded or replayed: the input tap keeps the devices' frame in it, or puts its
    // recorded input in the devices' place.
    ReplayFrame current;
    const SystemClock systemClock;

    const float fixedFrame = 1.0f / 60.0f;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    int status = 0;
    Stop stop = Stop::FrameLimit;
    int64_t frame = 0;        // the next frame's number
    int64_t played = 0;
    int64_t divergedAt = -1;  // the first replayed frame whose world differs from the recording's
    FramePacer pacer;         // windows only: --headless runs as fast as it can
    bool pacerRead = false;
    ReplayPacer replayPacer;
    bool ended = false;

    // Returns 0 when the session is ready to play, else the exit status to stop with.
    int open();
    // One frame; false when it was the last.
    bool step();
    int close();
};

int Session::State::open() {
    if (options.headless && options.screenshot) {
        std::fprintf(stderr, "zentra: --screenshot needs a window (or SDL_VIDEODRIVER=offscreen), not --headless\n");
        return 2;
    }

    // A replay is read and checked whole before anything is opened or changed; it brings the session's
    // settings with it.
    if (options.replay) {
        std::string error;
        replay = ReplayReader::open(*options.replay, error);
        if (!replay) {
            std::fprintf(stderr, "zentra: %s; nothing was played or changed\n", error.c_str());
            return 2;
        }
    }
    recorded = replay ? &replay->session() : nullptr;
    scene = recorded ? recorded->scene : options.scene;
    autopilotMode = recorded ? recorded->autopilot : options.autopilot;
    size = recorded ? ivec2{recorded->width, recorded->height} : ivec2{options.width, options.height};
    worldSeed = recorded ? recorded->worldSeed : options.seed.value_or(Random().seed());
    pilotSeed = recorded ? recorded->pilotSeed : options.seed.value_or(Autopilot::Settings{}.seed);

    const std::string profilePath = options.profile.value_or(defaultProfilePath());
    if (replay) {
        std::shared_ptr<PrefStore> store = replayProfile(options, *recorded);
        if (!store) return 2;
        zen::profile::useStore(std::move(store));
    } else if (options.shot) {
        // A staged picture plays on a scratch copy of the profile: what it sets up is never kept.
        auto scratch = std::make_shared<MemoryPrefStore>();
        std::error_code ec;
        SqlitePrefStore::Values values;
        std::string reason;
        if (options.profile && std::filesystem::exists(*options.profile, ec)) {
            if (!SqlitePrefStore::readValues(*options.profile, &values, &reason)) {
                std::fprintf(stderr, "zentra: the profile at %s cannot be read as a profile (%s)\n",
                             options.profile->c_str(), reason.c_str());
                return 2;
            }
            ProfileSnapshot found;
            for (auto& [key, value] : values) found.push_back({key, value});
            restoreProfile(*scratch, found);
        }
        zen::profile::useStore(std::move(scratch));
    } else {
        if (options.record) {
            std::error_code ec;
            if (std::filesystem::equivalent(*options.record, profilePath, ec)) {
                std::fprintf(stderr, "zentra: --record %s would write over the profile; record to another file\n",
                             options.record->c_str());
                return 2;
            }
        }
#ifdef __EMSCRIPTEN__
        // An import accepted in the last visit of the page replaces the profile before the store opens it.
        stagedImport = applyStagedImport(profilePath);
#endif
        zen::profile::useStore(SqlitePrefStore::open(profilePath));
    }

    // A recorded session starts from what the header says: its settings, its seeds, the clock and the profile.
    startTicks = recorded ? recorded->startTicks : SystemClock().nowTicks();
    if (options.record) {
        ReplaySession session;
        session.headless = options.headless;
        session.frames = options.frames;
        session.scene = options.scene;
        session.autopilot = options.autopilot;
        session.worldSeed = worldSeed;
        session.pilotSeed = pilotSeed;
        session.width = options.width;
        session.height = options.height;
        session.startTicks = startTicks;
        session.profile = snapshotProfile(zen::profile::store());
        std::string error;
        recorder = ReplayWriter::create(*options.record, session, error);
        if (!recorder) {
            std::fprintf(stderr, "zentra: %s\n", error.c_str());
            return 2;
        }
    }
    framed = recorder || replay;

    // The menus' music loop takes a quarter of a second to synthesise; it renders on a thread of its own
    // while the window opens and the splash plays (without threads, in slices across the first frames),
    // so the menus do not wait for it.
#ifdef ZENTRA_NO_THREADS
    musicWarmUp.emplace(synth::SoundId::Music);
#else
    musicWarmUp = std::jthread([] { synth::clip(synth::SoundId::Music); });
#endif

    if (!options.headless) {
        SdlWindow::Settings ws;
        ws.size = size;
        window = SdlWindow::create(ws);
        if (!window) {
            std::fprintf(stderr, "zentra: could not open a window with an OpenGL 3.3 context (see above); "
                                 "run with --headless to play without one\n");
            return 3;
        }
    }

    World& w = world.emplace();
    w.random().setSeed(worldSeed);
    if (framed) {
        frameClock = std::make_shared<ManualClock>(startTicks);
        w.setClock(frameClock);
    }
    if (window) {
        live = std::make_shared<SdlServices>(*window);
#ifdef __EMSCRIPTEN__
        // The browser has no command line for the profile's copies: the settings screen offers them.
        if (!replay) live->setProfileFiles(browserProfileFiles(profilePath, std::move(stagedImport)));
#endif
        if (framed) {
            frameServices = std::make_shared<FrameServices>(live.get(), replay != nullptr);
            w.setApp(frameServices);
        } else {
            w.setApp(live);
            // Profile pictures come from the web in a real session. A recorded one goes without: when the
            // web answers is not part of the recording.
            w.addSystem<NetworkPictures>();
        }
        w.addSystem<RenderSystem>(w, makeGlBackend());
        if (!replay) {
            // A replay's input comes from its file; the window only listens for being closed.
            auto keysAndMouse = std::make_shared<SdlKeyboardMouse>(w.app());
            auto touch = std::make_shared<SdlTouch>(w.app());
            auto gamepad = std::make_shared<SdlGamepad>();
            window->addEventListener([keysAndMouse, touch, gamepad](const SDL_Event& e) {
                keysAndMouse->handleEvent(e);
                touch->handleEvent(e);
                gamepad->handleEvent(e);
            });
            w.input().addDevice(keysAndMouse);
            w.input().addDevice(touch);
            w.input().addDevice(gamepad);
            // A phone's own gyroscope; it stays off (and reports nothing) unless gyro aim is chosen.
            w.input().addDevice(std::make_shared<SdlGyroscope>());
            // The pad's dead zone and speeds count in the menus too, not only once a match spawns the player.
            ControlSettings::load().applyToInput(w.input());
        }
    } else {
        if (framed) {
            frameServices = std::make_shared<FrameServices>(nullptr, replay != nullptr);
            frameServices->setScreenSize(size);
            w.setApp(frameServices);
        } else {
            auto services = std::make_shared<HeadlessServices>();
            services->setScreenSize(size);
            w.setApp(services);
        }
        w.addSystem<RenderSystem>(w);  // the null backend: nothing drawn, nothing on a GPU
    }
    if (options.safeArea) {
        const auto& a = *options.safeArea;
        w.app().setSafeAreaInsets({static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]),
                                   static_cast<float>(a[3])});
    }
    // Every system exists before the first scene, so none is made (and a nav mesh baked) in the middle of play.
    w.ensureSystem<PhysicsWorld>();
    w.ensureSystem<NavMeshSystem>();
    w.ensureSystem<AnimationSystem>();
    AudioSystem& audio = w.ensureSystem<AudioSystem>();
    if (window) audio.useSdl();  // falls back to the silent mixer when no device opens
    ui = &w.ensureSystem<UiSystem>();
    content::registerScenes(w);

    if (options.shot) {
        shot = std::make_unique<ShotStage>(w, *options.shot);
        shot->begin();
    } else if (scene) {
        if (!w.sceneDef(*scene)) {
            std::fprintf(stderr, "zentra: there is no scene named \"%s\"\n", escapeForMessage(*scene).c_str());
            return 2;
        }
        w.loadScene(*scene);
    } else if (w.sceneDef(0)) {
        w.loadScene(0);
    }

    // The autopilot drives its own input device; --frames bounds its run like any other. In a replay it
    // only watches, with the settings it had, so that it sums the run up as it did.
    if (autopilotMode) {
        Autopilot::Settings ps;
        ps.mode = *autopilotMode;
        const std::optional<int64_t> bound = recorded ? recorded->frames : options.frames;
        if (bound) ps.frameLimit = *bound;
        ps.seed = pilotSeed;
        ps.drives = !replay;
        pilot = std::make_unique<Autopilot>(w, ps);
    }

    if (recorder) w.input().setFrameTap([this](InputFrame& f) { current.input = f; });
    if (replay) w.input().setFrameTap([this](InputFrame& f) { f = current.input; });
    renderer = w.system<RenderSystem>();
    last = std::chrono::steady_clock::now();
    return 0;
}

bool Session::State::step() {
    if (options.frames && frame >= *options.frames) return false;
    World& w = *world;
    // A closed window still gets the picture it was asked for: one more frame is drawn for it.
    const bool open = !window || window->pollEvents();
    float dt = fixedFrame;
    if (replay) {
        if (!replay->next(current)) {
            stop = Stop::RecordingOver;
            return false;
        }
        dt = current.dt;
        frameClock->set(current.clockTicks);
        frameServices->apply(current);
    } else if (window && !options.fixedFrameTime && !shot) {
        const auto now = std::chrono::steady_clock::now();
        dt = frame == 0 ? fixedFrame : std::chrono::duration<float>(now - last).count();
        last = now;
    }
    if (recorder) {
        current.dt = dt;
        current.clockTicks = systemClock.nowTicks();
        frameClock->set(current.clockTicks);
        frameServices->sample(current);
    }
#ifdef ZENTRA_NO_THREADS
    if (musicWarmUp && musicWarmUp->step(kWarmUpSlice)) {
        log::info("audio: the menus' music was made in the first {} frames", frame + 1);
        musicWarmUp.reset();
    }
#endif
    if (pilot) pilot->beforeFrame();
    if (shot) {
        shot->beforeFrame();
        renderer->setPresenting(shot->drawsFrame());
    }
    w.step(dt);
    ++played;
    if (recorder) {
        current.fingerprint = worldFingerprint(w);
        recorder->addFrame(current);
    }
    if (replay && divergedAt < 0 && worldFingerprint(w) != current.fingerprint) {
        divergedAt = played;
        log::warn("replay: the world after frame {} is not the recorded one; the replay goes its own way from here", played);
    }
    const bool over = w.app().quitRequested() || (pilot && pilot->finished()) || (shot && shot->done());
    if (over) stop = Stop::InGame;
    if (!window) {
        ++frame;
        return !over && !(options.frames && frame >= *options.frames);
    }
    if (!open) stop = Stop::WindowClosed;
    window->setTextInput(ui->focusedField() != nullptr);
    const bool lastRecorded = replay && played == replay->frameCount();
    if (lastRecorded && !over && open) stop = Stop::RecordingOver;
    const bool ending = !open || over || (options.frames && frame + 1 == *options.frames) || lastRecorded;
    if (ending && shot && !shot->error().empty()) {
        std::fprintf(stderr, "zentra: %s\n", shot->error().c_str());
        status = 1;
    } else if (ending && options.screenshot && !saveScreenshot(*renderer, *options.screenshot)) {
        status = 1;
    }
    window->swap();
    ++frame;
    if (ending) return false;
    // A staged picture is made as fast as the machine draws.
    const bool mayWait = !options.pacedByPlatform && !shot;
    if (replay) {
        if (mayWait) replayPacer.waitFor(dt);
    } else {
        pacer.waitForNextFrame(mayWait);
        pacerRead = true;
        renderer->quality().setRenderScaleFactor(pacer.renderScaleFactor());
    }
    return true;
}

int Session::State::close() {
    World& w = *world;
    // Headless, the last recorded frame is noticed when the next one is asked for.
    if (replay && stop == Stop::FrameLimit && played == replay->frameCount() && options.frames &&
        *options.frames == played)
        stop = Stop::RecordingOver;

    // A replay that reaches the end of its recording stops the way the recorded session did.
    const std::optional<ReplayEnding>& recordedEnd = replay ? replay->ending() : std::nullopt;
    Stop pilotStop = stop;
    if (stop == Stop::RecordingOver && recordedEnd)
        pilotStop = recordedEnd->how == SessionEnd::WindowClosed ? Stop::WindowClosed : Stop::FrameLimit;
    if (pilot) {
        if (!pilot->finished()) pilot->fail(pilotStopReason(pilotStop, w.app().quitRequested()));
        // The summary is the one line on standard output; the log goes to standard error.
        std::printf("%s\n", pilot->summary().json().c_str());
        std::fflush(stdout);
        if (status == 0) status = pilot->exitStatus();
    }

    if (recorder) {
        ReplayEnding ending;
        ending.how = stop == Stop::InGame ? SessionEnd::InGame
                     : stop == Stop::WindowClosed ? SessionEnd::WindowClosed
                                                  : SessionEnd::FrameLimit;
        ending.frames = played;
        ending.status = status;
        ending.summary = pilot ? pilot->summary().json() : "";
        ending.profile = snapshotProfile(zen::profile::store());
        if (!recorder->finish(ending)) {
            std::fprintf(stderr, "zentra: the recording %s is incomplete: %s\n", recorder->path().c_str(),
                         recorder->error().c_str());
            if (status == 0) status = 1;
        } else {
            log::info("replay: recorded {} frames to {}", played, recorder->path());
        }
    }

    if (replay) {
        const int64_t total = replay->frameCount();
        if (stop != Stop::RecordingOver && stop != Stop::InGame) {
            // Stopped by whoever watches it (--frames, the window closed): nothing to hold it against.
            log::info("replay: stopped after {} of {} recorded frames", played, total);
        } else if (!recordedEnd) {
            std::fprintf(stderr, "zentra: the replay %s ends after %lld frames without the end of its session (the "
                                 "recorded game stopped before it could finish the file, a crash for instance); all of "
                                 "it was played, and there is no recorded outcome to compare with\n",
                         options.replay->c_str(), static_cast<long long>(total));
            if (status == 0) status = 1;
        } else {
            std::vector<std::string> differences;
            if (divergedAt >= 0) differences.push_back(fmt::format("the world differs from frame {} on", divergedAt));
            if (played != total)
                differences.push_back(fmt::format("it ended after {} frames, the recording after {}", played, total));
            else if ((stop == Stop::InGame) != (recordedEnd->how == SessionEnd::InGame))
                differences.push_back(stop == Stop::InGame ? "the game ended by itself, the recording did not"
                                                           : "the game did not end by itself, the recording did");
            const std::string summary = pilot ? pilot->summary().json() : "";
            if (summary != recordedEnd->summary)
                differences.push_back(fmt::format("its summary is {}, the recording's {}", summary.empty() ? "none" : summary,
                                                  recordedEnd->summary.empty() ? "none" : recordedEnd->summary));
            const std::string profile = describeProfileDifference(recordedEnd->profile, snapshotProfile(zen::profile::store()));
            if (!profile.empty()) differences.push_back("the profile ends differently: " + profile);
            if (differences.empty()) {
                log::info("replay: {} frames played as recorded; the summary and the profile end as they did", played);
                if (status == 0) status = recordedEnd->status;
            } else {
                std::string all;
                for (const std::string& d : differences) all += (all.empty() ? "" : "; ") + d;
                std::fprintf(stderr, "zentra: the replay of %s went differently from the recording: %s\n",
                             options.replay->c_str(), all.c_str());
                status = 1;
            }
        }
    }
    return status;
}

Session::Session(std::unique_ptr<State> state) : state_(std::move(state)) {}

Session::~Session() {
    if (!finished_) finish();
}

std::unique_ptr<Session> Session::start(const Options& options, int& exitCode) {
    auto state = std::make_unique<State>(options);
    exitCode = state->open();
    if (exitCode != 0) return nullptr;  // what was opened is closed again, in reverse order
    return std::unique_ptr<Session>(new Session(std::move(state)));
}

bool Session::frame(bool show) {
    if (!state_ || state_->ended) return false;
    if (state_->renderer) state_->renderer->setPresenting(show);
    if (!state_->step()) state_->ended = true;
    return !state_->ended;
}

int Session::finish() {
    if (finished_) return exitCode_;
    finished_ = true;
    // Stopped from outside before the game ended: as if its window had been closed.
    if (!state_->ended) {
        state_->ended = true;
        state_->stop = Stop::WindowClosed;
    }
    exitCode_ = state_->close();
    state_.reset();
    return exitCode_;
}

World* Session::world() {
    return state_ && state_->world ? &*state_->world : nullptr;
}

int Session::framesPerSecondCap() const {
    if (!state_) return 0;
    return state_->pacerRead ? state_->pacer.framesPerSecondCap() : ComfortSettings::framesPerSecondCap();
}

}  // namespace zen::app
