// The screen explorer: plays the whole game the way a new player pokes at it, by tapping. Starting from the
// splash on a fresh profile it taps every visible control that takes taps on every screen it reaches,
// breadth first, with a finger (a pointer press and release at the control's centre), and checks each
// screen it finds:
//   - every control (and every line of text) lies on the screen and inside the device's safe area, the
//     touch controls keep off one another and off the read-outs, and the ad banner covers no control and
//     no words of the game;
//   - a tap at a control's centre presses that very control, and no hidden or disabled one;
//   - every screen but the first-run consent can be left back to the main menu without changing the
//     profile (a cancel, a back button), not only by picking something;
//   - the balance goes up only by a reward (a video watched to its end, a results payout) and down only by
//     a purchase that unlocked something, at its price;
//   - nothing crashes on the way (the suite also runs under the sanitizers).
// A screen is known by the scene and the set of controls it shows. A screen is reached again by replaying
// its path of taps from a fresh launch, which is deterministic: the clock, the seeds and the ad stand-ins'
// fill and latency are fixed. Matches are entered but not played: a gameplay scene's screens (objective,
// play with the touch controls, pause) are tapped a few levels deep, then the way back is taken.
//
// Each shape and profile is its own test case, so ctest spreads them over the cores. Every fault comes as
// one line: the scene, the path of taps from the launch, the control and what is wrong. To see the whole
// map of screens it found, run a case with ZENTRA_EXPLORER_TRACE=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "content/content.hpp"
#include "content/scenes/menu_scenes.hpp"
#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/clock.hpp"
#include "engine/platform/services.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/render_system.hpp"
#include "engine/sdk/ads_display.hpp"
#include "engine/sdk/ads_video.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/wepPickup.hpp"
#include "unit/menus_fixture.hpp"
#include "game/misc/GameActions.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr uint64_t kLaunchTicks = 638'000'000'000'000'000ULL;
constexpr uint64_t kWorldSeed = 20'261'225;

// How long a screen must stay the same before the explorer takes it as settled, and how long it waits for
// a screen that shows nothing to tap (a loading screen, the splash's delay).
constexpr int kSettleFrames = 40;
constexpr int kMaxWaitFrames = 60 * 20;
// How far the explorer goes: taps from the splash, taps inside one gameplay scene, screens in all.
constexpr int kMaxDepth = 11;
constexpr int kMaxGameplayDepth = 5;
constexpr size_t kMaxStates = 160;

// Profile keys whose change does not make a way back less plain: the rating prompt records its answer on
// either of its ways out, and the balance has its own rule (a watched video pays as it closes).
const std::set<std::string> kAnswerKeys = {"RateGame", "Cash"};

struct Shape {
    const char* name;
    ivec2 size;
    SafeInsets insets;
};

struct Config {
    Shape shape;
    int cash;
    // Whether the video-ads SDK has videos; without, the free coins come through the display-ads SDK,
    // whose reward arrives as a flag that the offering screen polls.
    bool videoAdsFill = true;
    // The game's scenes; the explorer's own test gives it a small one with known faults.
    std::function<void(World&)> scenes = content::registerScenes;
};

// ---- the profile ----

// An in-memory profile whose values the explorer can compare between two moments.
using SnapshotStore = test::RecordingStore;

std::vector<std::string> changedKeys(const SnapshotStore::Values& a, const SnapshotStore::Values& b) {
    std::vector<std::string> out;
    for (const auto& [k, v] : a) {
        const auto it = b.find(k);
        if (it == b.end() || it->second != v) out.push_back(k);
    }
    for (const auto& [k, v] : b)
        if (!a.count(k)) out.push_back(k);
    return out;
}

bool unlocked(const SnapshotStore::Values& values, const std::string& key) {
    const auto it = values.find(key);
    return it != values.end() && std::holds_alternative<int32_t>(it->second) && std::get<int32_t>(it->second) == 3;
}

// ---- what the screen shows ----

std::string pathOf(const GameObject& g) {
    std::string path = g.name();
    for (const Transform* t = g.transform().parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
    return path;
}

std::string rectText(const ScreenRect& r) {
    return fmt::format("({:.0f},{:.0f} {:.0f}x{:.0f})", r.x, r.y, r.width, r.height);
}

// A control as the player sees it: a UI control on a canvas, or a button of the touch controls.
struct Control {
    std::string name;           // the object's path, or "Touch/FIRE"
    ScreenRect rect;            // pixels
    bool visible = false;
    bool interactable = false;
    Selectable* selectable = nullptr;
    TouchControlsDevice* touch = nullptr;
    int touchIndex = -1;
    vec2 centre() const { return rect.center(); }
};

bool drawn(const Selectable& s) {
    const Graphic* g = s.targetGraphic ? s.targetGraphic.get() : s.getComponent<Graphic>();
    if (!g) return dynamic_cast<const Slider*>(&s) || dynamic_cast<const InputField*>(&s);  // they draw themselves
    return g->isActiveAndEnabled() && g->color.a * g->alpha() > 0.02f;
}

template <class T>
void collect(World& world, std::vector<Control>& out) {
    for (T* c : world.findObjectsOfType<T>()) {
        if (!c->isActiveAndEnabled()) continue;
        const UiRect* rect = c->template getComponent<UiRect>();
        if (!rect) continue;
        Control k;
        k.name = pathOf(c->gameObject());
        k.rect = rect->screenRect();
        k.visible = drawn(*c) && k.rect.width > 0 && k.rect.height > 0;
        k.interactable = c->acceptsPointer();
        k.selectable = c;
        out.push_back(std::move(k));
    }
}

std::vector<Control> controlsOf(World& world) {
    std::vector<Control> out;
    collect<Button>(world, out);
    collect<Toggle>(world, out);
    collect<Slider>(world, out);
    collect<InputField>(world, out);
    for (TouchControls* tc : world.findObjectsOfType<TouchControls>()) {
        TouchControlsDevice* device = tc->isActiveAndEnabled() ? tc->device() : nullptr;
        if (!device || !device->shown()) continue;
        const TouchLayout& layout = device->layout();
        const float s = layout.scaleFor(world.app().screenSize());
        // Where the player sees them: each hangs from its edge of the safe area on this screen.
        const TouchLayout::Placed placed = device->placed();
        for (size_t i = 0; i < layout.buttons.size(); ++i) {
            const TouchButtonLayout& b = layout.buttons[i];
            const vec2 c = placed.buttons[i];
            Control k;
            k.name = "Touch/" + b.label;
            k.rect = {(c.x - b.radius) * s, (c.y - b.radius) * s, b.radius * 2 * s, b.radius * 2 * s};
            k.visible = k.interactable = true;
            k.touch = device;
            k.touchIndex = static_cast<int>(i);
            out.push_back(std::move(k));
        }
        Control stick;
        stick.name = "Touch/Stick";
        const float r = layout.stickRadius * s;
        stick.rect = {placed.stickCenter.x * s - r, placed.stickCenter.y * s - r, 2 * r, 2 * r};
        stick.visible = stick.interactable = true;  // checked for its place, not tapped
        stick.touch = device;
        out.push_back(std::move(stick));
    }
    std::sort(out.begin(), out.end(), [](const Control& a, const Control& b) { return a.name < b.name; });
    return out;
}

// ---- a launch of the game ----

// One run of the game from the splash, with the app's systems, a headless screen of the shape, a fresh
// profile and a finger.
struct Launch {
    std::shared_ptr<HeadlessServices> app = std::make_shared<HeadlessServices>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kLaunchTicks);
    std::shared_ptr<SnapshotStore> store = std::make_shared<SnapshotStore>();
    std::shared_ptr<ScriptedDevice> finger = std::make_shared<ScriptedDevice>();
    World world;
    int nextFinger = 100;

    explicit Launch(const Config& config) {
        app->setScreenSize(config.shape.size);
        app->setSafeAreaInsets(config.shape.insets);
        world.setApp(app);
        world.setClock(clock);
        world.random().setSeed(kWorldSeed);
        PlayerPrefs::setStore(store);
        world.addSystem<RenderSystem>(world);
        world.ensureSystem<PhysicsWorld>();
        world.ensureSystem<NavMeshSystem>();
        world.ensureSystem<AnimationSystem>();
        world.ensureSystem<AudioSystem>();
        world.ensureSystem<UiSystem>();
        // Ads fill at once after a short latency; videos are short. Every interstitial shows, so every
        // back button that asks for one puts one in the way.
        auto& display = world.ensureSystem<orbix::MobileAds>();
        display.settings.fillRate = 1;
        display.settings.minLatency = display.settings.maxLatency = 0.3f;
        display.settings.rewardedVideoSeconds = 2;
        auto& video = world.ensureSystem<vexel::Advertisement>();
        video.settings.fillRate = config.videoAdsFill ? 1.0f : 0.0f;
        video.settings.minLatency = video.settings.maxLatency = 0.3f;
        video.settings.rewardedVideoSeconds = 2;
        video.settings.defaultVideoSeconds = 2;
        world.input().addDevice(finger);
        config.scenes(world);
        world.loadScene(0);
        world.step(kFrame);
        // The splash has written the first-run profile; this one starts with the configured balance.
        P::SetCash(config.cash - P::GetCash());
    }
    ~Launch() { PlayerPrefs::setStore(nullptr); }
};

// The full-screen videos of the two ad SDKs, watched for the moment a video plays to its end.
struct VideoWatch {
    bool playing[2] = {false, false};
    bool ended[2] = {false, false};  // a video that played to its end and is still on screen

    static adsdk::FullScreenAd* screen(World& world, int i) {
        if (i == 0) {
            auto* v = world.system<vexel::Advertisement>();
            return v ? &v->screen() : nullptr;
        }
        AdsManager* ads = AdsManager::instance.get();
        return ads && ads->rewardBasedVideo ? &ads->rewardBasedVideo->screen() : nullptr;
    }
    // Videos that reached their end since the last look.
    int poll(World& world) {
        int ended = 0;
        for (int i = 0; i < 2; ++i) {
            adsdk::FullScreenAd* s = screen(world, i);
            const bool open = s && s->isOpen();
            if (open && !s->videoDone()) {
                playing[i] = true;
            } else if (playing[i]) {
                if (open) {
                    ++ended;
                    this->ended[i] = true;
                }
                playing[i] = false;
            }
            if (!open) this->ended[i] = false;
        }
        return ended;
    }
    // Whether a video plays or has played to its end: the same ad screen means something else then.
    std::string phase(World& world) const {
        std::string out;
        for (int i = 0; i < 2; ++i) {
            if (ended[i]) out += "|video ended";
            else if (adsdk::FullScreenAd* s = screen(world, i); s && s->isOpen() && !s->videoDone()) out += "|video playing";
        }
        return out;
    }
    bool anyPlaying(World& world) const {
        for (int i = 0; i < 2; ++i)
            if (adsdk::FullScreenAd* s = screen(world, i); s && s->isOpen() && !s->videoDone()) return true;
        return false;
    }
};

// ---- the explorer ----

struct Action {
    enum Kind { Tap, Watch, Touch } kind = Tap;
    std::string control;
    std::string text() const {
        return kind == Watch ? "(watch the video)" : kind == Touch ? "(touch the screen)" : control;
    }
};

// Where a thumb rests on the view to look around: right of the middle, away from the buttons.
vec2 viewSpot(World& world) {
    const ivec2 size = world.app().screenSize();
    return {static_cast<float>(size.x) * 0.75f, static_cast<float>(size.y) * 0.5f};
}

// A gameplay scene whose touch controls wait for the first touch to show, with the view free to touch.
bool touchControlsHidden(World& world) {
    const UiSystem* ui = world.system<UiSystem>();
    if (ui && ui->blocksPointer(viewSpot(world))) return false;
    for (TouchControls* tc : world.findObjectsOfType<TouchControls>())
        if (tc->isActiveAndEnabled() && tc->device() && !tc->device()->shown()) return true;
    return false;
}

std::string pathText(const std::vector<Action>& path) {
    if (path.empty()) return "launch";
    std::string s;
    for (const Action& a : path) s += (s.empty() ? "" : " > ") + a.text();
    return s;
}

struct State {
    std::string scene;
    std::string signature;
    std::vector<Action> path;
    int gameplayDepth = 0;  // taps since the path entered a gameplay scene
    bool home = false;      // the main menu, ready to be tapped
    bool expanded = false;
    std::vector<std::string> tappable;
    bool videoPlaying = false;
    bool touchHidden = false;
    struct Edge {
        Action action;
        int to;        // -1: the game quit; -2: a screen past the explorer's limit
        bool neutral;  // the profile did not change (but for answer keys)
        std::vector<std::string> changed;
    };
    std::vector<Edge> edges;
};

class Explorer {
public:
    explicit Explorer(Config config) : config_(config) {}

    void run() {
        const auto started = std::chrono::steady_clock::now();
        {
            Launch launch(config_);
            Session s(*this, launch);
            s.settle();
            addState(s, {}, 0);
        }
        for (size_t i = 0; i < states_.size(); ++i) expand(static_cast<int>(i));
        checkWaysBack();
        if (std::getenv("ZENTRA_EXPLORER_TRACE")) trace();
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    const std::vector<std::string>& faults() const { return faultOrder_; }
    std::set<std::string> scenes() const {
        std::set<std::string> out;
        for (const State& st : states_) out.insert(st.scene);
        return out;
    }
    bool sawTouchControls() const {
        for (const State& st : states_)
            if (st.signature.find("Touch/FIRE") != std::string::npos) return true;
        return false;
    }
    bool sawRewardedVideo() const {
        for (const State& st : states_)
            if (st.signature.find("video ended") != std::string::npos) return true;
        return false;
    }
    const std::vector<std::string>& notes() const { return notes_; }
    size_t stateCount() const { return states_.size(); }
    int replays() const { return replays_; }
    long frames() const { return frames_; }
    double seconds() const { return seconds_; }

private:
    // A launch being driven: steps frames, taps, and keeps the balance's bookkeeping along the way.
    struct Session {
        Explorer& ex;
        Launch& launch;
        World& world;
        VideoWatch videos;
        int rewardCredit = 0;  // videos watched to the end and not paid yet
        std::vector<Action> path;
        bool quit = false;

        Session(Explorer& e, Launch& l) : ex(e), launch(l), world(l.world) {}

        void frame() {
            world.step(kFrame);
            ++ex.frames_;
            rewardCredit += videos.poll(world);
        }

        std::string scene() { return world.activeScene().name(); }

        // The signature of the screen: its scene and its visible controls, with whether they take taps.
        std::string signature(const std::vector<Control>& controls) {
            std::string sig = scene() + videos.phase(world);
            // An arena plays survival or versus with the same buttons but other read-outs (the versus board).
            if (scene() != "Menus" && scene() != "Splash") sig += fmt::format("|mode {}", P::GetGameMode());
            sig += "|";
            for (const Control& c : controls)
                if (c.visible) sig += c.name + (c.interactable ? "" : "(off)") + ";";
            return sig;
        }

        // What a finger can tap on this screen: every visible control that takes taps, at its centre. A
        // control whose centre lies under a hidden or disabled one is tapped too (the player sees it and
        // taps it; the tap shows where the press goes). One under a dialog's veil, an ad or a loading
        // screen is not there to be tapped right now; one under another visible control of its own screen
        // is a fault of the layout.
        std::vector<std::string> tappable(const std::vector<Control>& controls, bool report = false,
                                          const std::string& where = {}) {
            const UiSystem* ui = world.system<UiSystem>();
            const ivec2 screen = world.app().screenSize();
            auto onScreen = [&](vec2 p) {
                return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(screen.x) && p.y < static_cast<float>(screen.y);
            };
            auto inert = [&](vec2 p) { return ui && ui->handlerAt(p) == nullptr && ui->blocksPointer(p); };
            std::vector<std::string> out;
            for (const Control& c : controls) {
                if (!c.visible || !c.interactable) continue;
                // The ad banner only opens its advertiser's page: it is checked for its place, not tapped.
                if (c.name.rfind("AdBanner/", 0) == 0) continue;
                if (c.touch) {
                    if (c.touchIndex >= 0) out.push_back(c.name);
                    continue;
                }
                const vec2 p = c.centre();
                if (!onScreen(p) || !ui) continue;
                PointerHandler* h = ui->handlerAt(p);
                if (h == c.selectable) {
                    out.push_back(c.name);
                    continue;
                }
                if (!h) continue;  // under a veil, an ad's backdrop or a loading screen
                const auto other = std::find_if(controls.begin(), controls.end(),
                                                [&](const Control& k) { return k.selectable == h; });
                if (other == controls.end() || !other->visible || !other->interactable) {
                    out.push_back(c.name);  // the tap will tell where it goes
                    continue;
                }
                const std::string rootO = other->name.substr(0, other->name.find('/'));
                bool underVeil = false;
                for (const float fx : {0.1f, 0.5f, 0.9f})
                    for (const float fy : {0.1f, 0.5f, 0.9f})
                        underVeil = underVeil || inert({c.rect.x + c.rect.width * fx, c.rect.y + c.rect.height * fy});
                // A full-screen ad covers everything, as it should; anything else on top of a control that is
                // not behind a veil hides it from the player.
                if (report && rootO != "AdScreen" && !underVeil)
                    ex.fault(where, c.name, fmt::format("its centre {} is covered by the control {} {}", rectText(c.rect),
                                                        other->name, rectText(other->rect)));
            }
            return out;
        }

        // Runs until the screen has stayed the same for a moment and offers something to tap.
        void settle() {
            std::string last;
            int stable = 0;
            for (int i = 0; i < kMaxWaitFrames && !quit; ++i) {
                frame();
                if (world.app().quitRequested()) {
                    quit = true;
                    return;
                }
                const std::vector<Control> controls = controlsOf(world);
                const std::string sig = signature(controls);
                stable = sig == last ? stable + 1 : 0;
                last = sig;
                if (stable >= kSettleFrames && !tappable(controls).empty()) return;
            }
        }

        // Plays one action with the balance checked across it. False when the control was not there.
        bool act(const Action& action) {
            const int cashBefore = P::GetCash();
            const SnapshotStore::Values before = launch.store->values();
            const size_t pickupsBefore = world.countObjectsOfType<wepPickup>();
            const std::string sceneBefore = scene();
            const std::string where = fmt::format("{} [{}]", sceneBefore, pathText(path));
            if (action.kind == Action::Watch) {
                for (int i = 0; i < kMaxWaitFrames && videos.anyPlaying(world); ++i) frame();
            } else if (action.kind == Action::Touch) {
                // A thumb on the view, away from every control: the touch controls come up.
                const vec2 p = viewSpot(world);
                const int id = launch.nextFinger++;
                launch.finger->pointer(id, PointerEvent::Phase::Down, p);
                frame();
                launch.finger->pointer(id, PointerEvent::Phase::Up, p);
                frame();
            } else if (!tapControl(action.control, where)) {
                return false;
            }
            path.push_back(action);
            settle();
            checkCash(action, cashBefore, before, pickupsBefore, sceneBefore, where);
            return true;
        }

        bool tapControl(const std::string& name, const std::string& where) {
            const std::vector<Control> controls = controlsOf(world);
            const auto it = std::find_if(controls.begin(), controls.end(), [&](const Control& c) { return c.name == name; });
            if (it == controls.end()) return false;
            const Control c = *it;
            const vec2 p = c.centre();
            const int id = launch.nextFinger++;
            launch.finger->pointer(id, PointerEvent::Phase::Down, p);
            frame();
            // Who took the press: exactly the control whose centre it was, visible and taking taps.
            if (c.touch) {
                const ActionId a = c.touch->layout().buttons[static_cast<size_t>(c.touchIndex)].action;
                if (!c.touch->held(a)) ex.fault(where, c.name, "a tap at its centre did not press it");
            } else {
                std::vector<std::string> pressed;
                for (const Control& k : controlsOf(world))
                    if (k.selectable && k.selectable->pressed()) {
                        pressed.push_back(k.name);
                        if (k.name != c.name)
                            ex.fault(where, c.name,
                                     fmt::format("a tap at its centre pressed {} instead{}", k.name,
                                                 !k.visible ? ", which is hidden" : !k.interactable ? ", which is disabled" : ""));
                    }
                if (std::find(pressed.begin(), pressed.end(), c.name) == pressed.end() && pressed.empty())
                    ex.fault(where, c.name, coverText(c));
            }
            launch.finger->pointer(id, PointerEvent::Phase::Up, p);
            frame();
            return true;
        }

        std::string coverText(const Control& c) {
            for (TouchControls* tc : world.findObjectsOfType<TouchControls>())
                if (TouchControlsDevice* d = tc->device(); d && d->shown()) {
                    const TouchLayout& l = d->layout();
                    const int b = d->placed().buttonAt(l, c.centre() / l.scaleFor(world.app().screenSize()));
                    if (b >= 0) return "a tap at its centre went to the touch control " + l.buttons[static_cast<size_t>(b)].label;
                }
            const UiSystem* ui = world.system<UiSystem>();
            if (ui)
                if (PointerHandler* h = ui->handlerAt(c.centre()))
                    return "a tap at its centre went to " + pathOf(h->gameObject());
            return "a tap at its centre pressed nothing (covered by something that takes no taps)";
        }

        void checkCash(const Action& action, int cashBefore, const SnapshotStore::Values& before, size_t pickupsBefore,
                       const std::string& sceneBefore, const std::string& where) {
            const int delta = P::GetCash() - cashBefore;
            if (delta == 0) return;
            const bool menus = sceneBefore == "Menus" && scene() == "Menus";
            if (delta > 0) {
                if (menus) {
                    const int videos = delta / 50;
                    if (delta % 50 == 0 && videos <= rewardCredit) {
                        rewardCredit -= videos;
                        return;
                    }
                    ex.fault(where, action.text(),
                             fmt::format("the balance went up by {} with {} rewarded video(s) watched to the end", delta, rewardCredit));
                    rewardCredit = 0;
                    return;
                }
                // In a match: the results pay, and a watched video may double them.
                if (resultsShowing() || rewardCredit > 0) {
                    rewardCredit = 0;
                    return;
                }
                ex.fault(where, action.text(), fmt::format("the balance went up by {} with no reward", delta));
                return;
            }
            // Down: a purchase that unlocked something, at its price, or a weapon taken from a buy point.
            const GameData& data = GameData::shared();
            int prices = 0;
            bool anyUnlock = false;
            const SnapshotStore::Values& after = launch.store->values();
            for (size_t i = 0; i < data.gunPrice.size(); ++i)
                if (const std::string k = "UnlockGun" + std::to_string(i); unlocked(after, k) && !unlocked(before, k)) {
                    prices += data.gunPrice[i];
                    anyUnlock = true;
                }
            for (size_t i = 0; i < data.characterPrices.size(); ++i)
                if (const std::string k = "UnlockCharacter" + std::to_string(i); unlocked(after, k) && !unlocked(before, k)) {
                    prices += data.characterPrices[i];
                    anyUnlock = true;
                }
            if (anyUnlock && prices == -delta) return;
            if (!menus && world.countObjectsOfType<wepPickup>() < pickupsBefore) return;
            ex.fault(where, action.text(),
                     anyUnlock ? fmt::format("the balance went down by {} for unlocks priced {}", -delta, prices)
                               : fmt::format("the balance went down by {} and nothing was unlocked", -delta));
        }

        bool resultsShowing() {
            for (const char* name : {"HudSurvivalResultScreen", "HudLevelCompletedScreen"})
                if (world.find(name)) return true;
            return false;
        }
    };

    void fault(const std::string& where, const std::string& control, const std::string& what) {
        // Where a screen is reached by several paths, its fault is told once, with the first path.
        // A screen's own fault is its own; a control's is told once per scene.
        const std::string scene = control == "(screen)" ? where : where.substr(0, where.find(' '));
        const std::string key = scene + "|" + control + "|" + what;
        if (!faultKeys_.insert(key).second) return;
        faultOrder_.push_back(fmt::format("{}: {}: {}", where, control, what));
    }

    // Records the state the session is in; returns its index (an existing one when already known).
    int addState(Session& s, std::vector<Action> path, int gameplayDepth) {
        if (s.quit) return -1;
        const std::vector<Control> controls = controlsOf(s.world);
        const std::string sig = s.signature(controls);
        if (const auto it = bySignature_.find(sig); it != bySignature_.end()) return it->second;
        State st;
        st.scene = s.scene();
        st.signature = sig;
        st.path = std::move(path);
        st.gameplayDepth = gameplayDepth;
        st.tappable = s.tappable(controls, true, fmt::format("{} [{}]", st.scene, pathText(st.path)));
        st.videoPlaying = s.videos.anyPlaying(s.world);
        st.touchHidden = touchControlsHidden(s.world);
        st.home = st.scene == "Menus" &&
                  std::any_of(st.tappable.begin(), st.tappable.end(), [](const std::string& c) {
                      return c == "Canvas/MainPanel/Survival" || c.ends_with("/MainPanel/Survival");
                  });
        const int index = static_cast<int>(states_.size());
        bySignature_[sig] = index;
        states_.push_back(std::move(st));
        checkLayout(s, controls, states_.back());
        if (states_.back().tappable.empty())
            fault(fmt::format("{} [{}]", states_.back().scene, pathText(states_.back().path)), "(screen)",
                  "nothing on it can be tapped");
        return index;
    }

    void checkLayout(Session& s, const std::vector<Control>& controls, const State& st) {
        const ivec2 screen = s.world.app().screenSize();
        const SafeInsets in = s.world.app().safeAreaInsets();
        const ScreenRect full{0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)};
        const ScreenRect safe{in.left, in.top, static_cast<float>(screen.x) - in.left - in.right,
                              static_cast<float>(screen.y) - in.top - in.bottom};
        const std::string where = fmt::format("{} [{}]", st.scene, pathText(st.path));
        auto inside = [](const ScreenRect& r, const ScreenRect& area) {
            constexpr float slack = 0.5f;
            return r.x >= area.x - slack && r.y >= area.y - slack && r.x + r.width <= area.x + area.width + slack &&
                   r.y + r.height <= area.y + area.height + slack;
        };
        auto place = [&](const std::string& name, const ScreenRect& r, const char* what) {
            if (!inside(r, full))
                fault(where, name, fmt::format("{} {} is cut off by the screen's edge", what, rectText(r)));
            else if (!inside(r, safe))
                fault(where, name, fmt::format("{} {} reaches outside the safe area {}", what, rectText(r), rectText(safe)));
        };
        for (const Control& c : controls)
            if (c.visible) place(c.name, c.rect, "the control");
        // Touch controls must not sit on one another.
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const Control &a = controls[i], &b = controls[j];
                if (!a.touch || !b.touch) continue;
                const float d = glm::length(a.centre() - b.centre());
                if (d < (a.rect.width + b.rect.width) * 0.5f - 1)
                    fault(where, a.name, "overlaps the touch control " + b.name);
            }
        // Read-outs: the words must be on the screen, where the player can read them, and no touch control
        // may sit on them. A control's own caption goes with the control.
        const bool editor = s.world.find("TouchLayoutEditor") != nullptr;  // shows the touch controls as handles
        for (Text* t : s.world.findObjectsOfType<Text>()) {
            if (!t->isActiveAndEnabled() || t->text.find_first_not_of(" \n") == std::string::npos) continue;
            if (t->color.a * t->alpha() <= 0.02f || captionOfControl(*t)) continue;
            const UiRect* rect = t->getComponent<UiRect>();
            if (!rect || rect->screenRect().width <= 0) continue;
            const ScreenRect box = glyphBox(*t, *rect);
            const std::string name = pathOf(t->gameObject());
            place(name, box, "the text");
            // The banner sits over the game: the game's words must keep clear of it.
            if (name.rfind("Ad", 0) != 0)
                for (const Control& c : controls)
                    if (c.visible && c.name.rfind("AdBanner/", 0) == 0 && overlaps(box, c.rect))
                        fault(where, name, fmt::format("the text {} lies under the ad banner {}", rectText(box), rectText(c.rect)));
            if (editor) continue;
            for (const Control& c : controls) {
                if (!c.touch) continue;
                const vec2 centre = c.centre();
                const vec2 nearest{std::clamp(centre.x, box.x, box.x + box.width), std::clamp(centre.y, box.y, box.y + box.height)};
                if (glm::length(nearest - centre) < c.rect.width * 0.5f)
                    fault(where, c.name, "sits on the read-out " + name + " " + rectText(box));
            }
        }
    }

    static bool overlaps(const ScreenRect& a, const ScreenRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }

    static bool captionOfControl(const Text& t) {
        for (const Transform* p = t.transform().parent(); p; p = p->parent())
            if (p->gameObject().getComponent<Selectable>()) return true;
        return false;
    }

    // Where a text's letters are: its measured size, aligned in its rectangle.
    static ScreenRect glyphBox(const Text& t, const UiRect& rect) {
        const ScreenRect r = rect.screenRect();
        const float scale = rect.scale();
        const bool wrap = t.horizontalOverflow == Text::HorizontalOverflow::Wrap;
        float w = t.preferredWidth() * scale;
        if (wrap) w = std::min(w, r.width);
        float h = t.preferredHeight() * scale;
        if (t.verticalOverflow == Text::VerticalOverflow::Truncate) h = std::min(h, r.height);
        const int a = static_cast<int>(t.alignment);
        const int col = a % 3, row = a / 3;
        const float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
        const float y = row == 0 ? r.y : row == 1 ? r.y + (r.height - h) * 0.5f : r.y + r.height - h;
        return {x, y, w, h};
    }

    // Replays a state's path on a fresh launch; the session is then at that state (or null when not).
    bool replay(Session& s, const State& st) {
        ++replays_;
        s.settle();
        for (const Action& a : st.path)
            if (!s.act(a)) {
                notes_.push_back(fmt::format("replay of [{}] lost its way at {}", pathText(st.path), a.text()));
                return false;
            }
        if (s.signature(controlsOf(s.world)) != st.signature) {
            notes_.push_back(fmt::format("replay of [{}] reached another screen", pathText(st.path)));
            return false;
        }
        return true;
    }

    void expand(int index) {
        if (states_[static_cast<size_t>(index)].path.size() >= static_cast<size_t>(kMaxDepth)) return;
        if (states_[static_cast<size_t>(index)].gameplayDepth >= kMaxGameplayDepth) return;
        states_[static_cast<size_t>(index)].expanded = true;
        std::vector<Action> actions;
        for (const std::string& c : states_[static_cast<size_t>(index)].tappable) actions.push_back({Action::Tap, c});
        if (states_[static_cast<size_t>(index)].videoPlaying) actions.push_back({Action::Watch, {}});
        if (states_[static_cast<size_t>(index)].touchHidden) actions.push_back({Action::Touch, {}});
        std::unique_ptr<Launch> launch;
        std::unique_ptr<Session> session;
        for (const Action& action : actions) {
            if (!session) {
                launch = std::make_unique<Launch>(config_);
                session = std::make_unique<Session>(*this, *launch);
                if (!replay(*session, states_[static_cast<size_t>(index)])) {
                    states_[static_cast<size_t>(index)].expanded = false;
                    return;
                }
            }
            const SnapshotStore::Values before = launch->store->values();
            const std::string sceneBefore = session->scene();
            if (!session->act(action)) continue;
            const State& from = states_[static_cast<size_t>(index)];
            int depth = from.gameplayDepth;
            if (session->scene() != "Menus" && session->scene() != "Splash")
                depth = sceneBefore == session->scene() ? depth + 1 : 1;
            else
                depth = 0;
            std::vector<Action> path = from.path;
            path.push_back(action);
            const int to = states_.size() < kMaxStates || session->quit ? addState(*session, std::move(path), depth)
                                                                         : knownState(*session);
            State::Edge e{action, to, true, {}};
            for (const std::string& k : changedKeys(before, launch->store->values()))
                if (!kAnswerKeys.count(k)) {
                    e.neutral = false;
                    e.changed.push_back(k);
                }
            states_[static_cast<size_t>(index)].edges.push_back(std::move(e));
            // Still on the same screen: the next control is tapped right here; anywhere else, the next one
            // starts from a fresh launch.
            if (to != index) {
                session.reset();
                launch.reset();
            }
        }
    }

    int knownState(Session& s) {
        const auto it = bySignature_.find(s.signature(controlsOf(s.world)));
        if (it == bySignature_.end()) {
            if (!capped_) notes_.push_back(fmt::format("the explorer stopped adding screens at {}", kMaxStates));
            capped_ = true;
            return -2;
        }
        return it->second;
    }

    // Every screen it fully explored but the consent must lead back to the main menu by plain taps.
    void checkWaysBack() {
        const size_t n = states_.size();
        auto reach = [&](bool neutralOnly) {
            std::vector<bool> ok(n, false);
            for (size_t i = 0; i < n; ++i) ok[i] = states_[i].home;
            for (bool changed = true; changed;) {
                changed = false;
                for (size_t i = 0; i < n; ++i) {
                    if (ok[i]) continue;
                    for (const State::Edge& e : states_[i].edges)
                        if (e.to >= 0 && ok[static_cast<size_t>(e.to)] && (!neutralOnly || e.neutral)) {
                            ok[i] = changed = true;
                            break;
                        }
                }
            }
            return ok;
        };
        const std::vector<bool> any = reach(false), plain = reach(true);
        for (size_t i = 0; i < n; ++i) {
            const State& st = states_[i];
            if (!st.expanded || st.scene == "Splash" || plain[i]) continue;
            // Unexplored screens beyond it may hold the way back: judge only what was seen in full.
            bool open = false;
            for (const State::Edge& e : st.edges)
                if (e.to == -2 || (e.to >= 0 && !states_[static_cast<size_t>(e.to)].expanded)) open = true;
            if (open && !any[i]) continue;
            const std::string where = fmt::format("{} [{}]", st.scene, pathText(st.path));
            if (any[i]) {
                std::set<std::string> keys;
                for (const State::Edge& e : st.edges)
                    for (const std::string& k : e.changed) keys.insert(k);
                std::string list;
                for (const std::string& k : keys) list += (list.empty() ? "" : ", ") + k;
                fault(where, "(screen)", "can be left only by changing the profile (" + list + "); it has no way back");
            } else {
                fault(where, "(screen)", "no way back to the main menu");
            }
        }
    }

    // The graph it found, for whoever looks into a fault: ZENTRA_EXPLORER_TRACE=1.
    void trace() const {
        for (size_t i = 0; i < states_.size(); ++i) {
            const State& st = states_[i];
            std::printf("#%zu %s%s [%s]\n  %s\n", i, st.scene.c_str(), st.home ? " (home)" : "", pathText(st.path).c_str(),
                        st.signature.c_str());
            for (const State::Edge& e : st.edges)
                std::printf("    %s -> %d%s\n", e.action.text().c_str(), e.to, e.neutral ? "" : " (changes the profile)");
        }
    }

    Config config_;
    std::vector<State> states_;
    std::map<std::string, int> bySignature_;
    std::set<std::string> faultKeys_;
    std::vector<std::string> faultOrder_;
    std::vector<std::string> notes_;
    int replays_ = 0;
    long frames_ = 0;
    double seconds_ = 0;
    bool capped_ = false;
};

const Shape kDesktop{"1280x720", {1280, 720}, {}};
// A 20:9 phone with a camera cutout on the left and a gesture bar at the bottom, held in landscape.
const Shape kPhoneWide{"2400x1080", {2400, 1080}, {120, 0, 0, 63}};
const Shape kPhoneTall{"1920x886", {1920, 886}, {}};

void explore(const Config& config) {
    Explorer ex(config);
    ex.run();
    std::string report;
    for (const std::string& f : ex.faults()) report += "  " + f + "\n";
    std::string notes;
    for (const std::string& n : ex.notes()) notes += "  " + n + "\n";
    std::printf("screen explorer %s, cash %d: %zu screens, %d replays, %ld frames, %.1f s\n%s", config.shape.name,
                config.cash, ex.stateCount(), ex.replays(), ex.frames(), ex.seconds(), notes.c_str());
    // The explorer itself went everywhere a player goes: every scene the menus lead to, a match with its
    // touch controls up, a free-coins video to its end.
    const std::set<std::string> scenes = ex.scenes();
    for (const char* scene : {"Splash", "Menus", "Arena", "StoryOne_Levels", "StoryTwo_Levels"})
        EXPECT_TRUE(scenes.count(scene)) << "the explorer never reached " << scene;
    EXPECT_GE(ex.stateCount(), 40u);
    EXPECT_TRUE(ex.sawTouchControls());
    EXPECT_TRUE(ex.sawRewardedVideo());
    EXPECT_TRUE(ex.faults().empty()) << ex.faults().size() << " fault(s) found by tapping:\n" << report;
}

}  // namespace

TEST(ScreenExplorer, Desktop1280x720WithCash) { explore({kDesktop, 100000}); }
TEST(ScreenExplorer, Desktop1280x720WithoutCash) { explore({kDesktop, 0, false}); }
TEST(ScreenExplorer, Phone2400x1080WithSafeAreaWithCash) { explore({kPhoneWide, 100000}); }
TEST(ScreenExplorer, Phone2400x1080WithSafeAreaWithoutCash) { explore({kPhoneWide, 0, false}); }
TEST(ScreenExplorer, Phone1920x886WithCash) { explore({kPhoneTall, 100000}); }
TEST(ScreenExplorer, Phone1920x886WithoutCash) { explore({kPhoneTall, 0, false}); }

// The explorer on a small menu with one fault of each kind it looks for, and one clean screen.
TEST(ScreenExplorer, FindsEachKindOfFaultOnAScreenMadeToHaveThem) {
    using namespace menu_ui;
    Config config{kDesktop, 0, true, [](World& world) {
                      world.registerScene({"Menus", 0, {[](Scene& scene) {
                          GameObject& canvas = scene.createObject("Canvas");
                          canvas.addComponent<Canvas>();
                          GameObject& main = node(canvas, "MainPanel");
                          main.addComponent<UiRect>().stretch();
                          button(main, "Survival", "HOME", {0, 0}, {200, 100}, {200, 80}, kButton, {});
                          button(main, "Gift", "GIFT", {0, 0}, {200, 200}, {200, 80}, kButton, [] { P::SetCash(10); });
                          // A visible button under a hidden one: the hidden one must not take its taps.
                          button(main, "Visible", "VISIBLE", {0, 0}, {200, 300}, {200, 80}, kButton, {});
                          Button& ghost = button(main, "Ghost", "", {0, 0}, {200, 300}, {200, 80}, kButton, {});
                          ghost.getComponent<Image>()->setEnabled(false);
                          button(main, "Edge", "EDGE", {1, 0}, {-20, 400}, {200, 80}, kButton, {});
                          button(main, "Spend", "SPEND", {0, 0}, {200, 500}, {200, 80}, kButton, [] { P::DeductCash(20); });
                          // Two buttons of one screen, one on top of the other.
                          button(main, "Under", "UNDER", {0, 0}, {800, 300}, {200, 80}, kButton, {});
                          button(main, "Over", "OVER", {0, 0}, {800, 300}, {120, 60}, kButton, {});
                          // A choice that closes its dialog only when something else is picked.
                          GameObject& picker = fill(canvas, "Picker", kShade);
                          Ref<GameObject> pickerRef = picker;
                          ToggleGroup& group = node(picker, "Group").addComponent<ToggleGroup>();
                          for (int i = 0; i < 2; ++i) {
                              Toggle& t = toggle(picker, i == 0 ? "Low" : "High", i == 0 ? "LOW" : "HIGH", {0.5f, 0.5f},
                                                 {0, static_cast<float>(i) * 80}, 200);
                              t.group = group;
                              t.setIsOnWithoutNotify(i == 0);
                              t.onValueChanged.addListener([pickerRef, i](bool on) {
                                  if (!on) return;
                                  PlayerPrefs::setInt("Choice", i);
                                  if (pickerRef) pickerRef->setActive(false);
                              });
                          }
                          picker.setActive(false);
                          button(main, "OpenPicker", "PICK", {0, 0}, {500, 300}, {200, 80}, kButton,
                                 [pickerRef] { if (pickerRef) pickerRef->setActive(true); });
                          // A dialog with nothing but a button that keeps it open.
                          GameObject& trap = fill(canvas, "Trap", kShade);
                          button(trap, "Stay", "STAY", {0.5f, 0.5f}, {0, 0}, {200, 80}, kButton, {});
                          trap.setActive(false);
                          Ref<GameObject> trapRef = trap;
                          button(main, "OpenTrap", "TRAP", {0, 0}, {500, 100}, {200, 80}, kButton,
                                 [trapRef] { if (trapRef) trapRef->setActive(true); });
                          // A clean screen: in and out again.
                          GameObject& shop = fill(canvas, "Shop", kPanel);
                          Ref<GameObject> shopRef = shop, mainRef = main;
                          button(shop, "Back", "BACK", {0.5f, 0.5f}, {0, 0}, {200, 80}, kButton, [shopRef, mainRef] {
                              if (shopRef) shopRef->setActive(false);
                              if (mainRef) mainRef->setActive(true);
                          });
                          shop.setActive(false);
                          button(main, "OpenShop", "SHOP", {0, 0}, {500, 200}, {200, 80}, kButton, [shopRef, mainRef] {
                              if (mainRef) mainRef->setActive(false);
                              if (shopRef) shopRef->setActive(true);
                          });
                      }}});
                  }};
    Explorer ex(config);
    ex.run();
    std::string all;
    for (const std::string& f : ex.faults()) all += f + "\n";
    const char* expected[] = {
        "Canvas/MainPanel/Gift: the balance went up by 10 with 0 rewarded video(s) watched to the end",
        "Canvas/MainPanel/Edge: the control (1160,360 200x80) is cut off by the screen's edge",
        "Menus [Canvas/MainPanel/OpenTrap]: (screen): no way back to the main menu",
        "Canvas/MainPanel/Spend: the balance went down by 20 and nothing was unlocked",
        "Canvas/MainPanel/Under: its centre (700,260 200x80) is covered by the control Canvas/MainPanel/Over",
        "Menus [Canvas/MainPanel/OpenPicker]: (screen): can be left only by changing the profile (Choice)",
    };
    for (const char* f : expected) EXPECT_NE(all.find(f), std::string::npos) << f << "\nin:\n" << all;
    EXPECT_EQ(ex.faults().size(), std::size(expected)) << all;
    EXPECT_EQ(all.find("Shop"), std::string::npos) << all;
    // The engine hands a tap to the visible button, never to the switched-off one above it.
    EXPECT_EQ(all.find("Ghost"), std::string::npos) << all;
}
