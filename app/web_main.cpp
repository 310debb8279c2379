// The browser's entry point. The page cannot run a loop of its own: the game starts once, then the browser
// calls one frame per animation frame until the game ends, and the exit status goes back to the page.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <optional>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/autopilot.hpp"
#include "app/options.hpp"
#include "app/session.hpp"
#include "app/state_probe.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/touch_controls.hpp"
#include "game/opponents/dummyAi.hpp"

namespace {

std::unique_ptr<zen::app::Session> session;
std::unique_ptr<zen::app::StateProbe> probe;
std::string publishedScene;

// The page's side of the published state. The gamepads are the browser's own list, counted about twice a
// second.
// clang-format off
EM_JS(void, zentraPublishState, (const char* scene, double frame, bool inMatch, bool paused, int shotsFired,
                                 int hits, int kills, int cash, int health, float yaw, float pitch, float fps), {
    var s = window.zentraState || (window.zentraState = {});
    if (scene) s.scene = UTF8ToString(scene);
    s.frame = frame; s.inMatch = !!inMatch; s.paused = !!paused; s.shotsFired = shotsFired; s.hits = hits;
    s.kills = kills; s.cash = cash; s.health = health; s.yaw = yaw; s.pitch = pitch; s.fps = fps;
    if (s.gamepads === undefined || frame % 30 == 0) {
        var pads = navigator.getGamepads ? navigator.getGamepads() : [];
        var n = 0;
        for (var i = 0; i < pads.length; i++) if (pads[i] && pads[i].connected) n++;
        s.gamepads = n;
    }
});
// clang-format on

// window.zentraState: what the game shows, for the page's tests and tools. One object, refreshed in place
// after every frame; the scene's name crosses over only when it changes.
void publishState() {
    if (!probe) return;
    const zen::app::GameState& s = probe->update(emscripten_get_now() / 1000.0);
    const char* scene = nullptr;
    if (s.scene != publishedScene) {
        publishedScene = s.scene;
        scene = publishedScene.c_str();
    }
    zentraPublishState(scene, static_cast<double>(s.frame), s.inMatch, s.paused, s.shotsFired, s.hits, s.kills,
                       s.cash, s.health, s.yaw, s.pitch, s.fps);
}

// The upper chest of the nearest living opponent in front of the player's camera with nothing in between,
// in screen pixels: what a player turns the view toward. It may lie past the screen's edge (a zombie at the
// player's feet), which says which way to turn. Shots pass through the characters' movement capsules (layer 2), so sight does too.
std::optional<zen::vec2> opponentOnScreen(zen::World& world, zen::ivec2 screen) {
    const zen::RenderSystem* render = world.system<zen::RenderSystem>();
    const zen::Camera* camera = render ? render->mainCamera() : nullptr;
    if (!camera) return std::nullopt;
    const zen::vec3 eye = camera->transform().position();
    std::optional<zen::vec2> best;
    float bestDistance = 1e30f;
    for (zen::dummyAi* o : world.findObjectsOfType<zen::dummyAi>()) {
        if (o->isDead()) continue;
        const zen::vec3 feet = o->transform().position();
        const zen::vec3 head = o->head ? o->head->transform().position() : feet + zen::vec3{0, 1.6f, 0};
        const zen::vec3 chest = feet + (head - feet) * 0.75f;
        const zen::vec3 p = camera->worldToScreenPoint(chest, screen);
        if (p.z <= 0 || p.z >= bestDistance) continue;
        const zen::vec3 to = chest - eye;
        const float distance = glm::length(to);
        if (distance > 0.01f) {
            const auto hit = zen::Physics::raycast(world, eye, to / distance, distance + 1.0f, ~(1u << 2));
            if (hit && hit->gameObject && hit->gameObject->getComponentInParent<zen::dummyAi>() != o) continue;
        }
        bestDistance = p.z;
        best = zen::vec2{p.x, p.y};
    }
    return best;
}

// Where a finger would press something on the screen now, for the page's tests: a control by name or by
// path below a named object ("NameDialog/Card/OK"; the spot the autopilot would tap), "stick" for the
// movement stick's centre, a touch button by its label ("FIRE"), or "opponent" for the nearest opponent
// in sight (where the player would turn the view to). The page writes what it looks for in
// window.zentraAsk and reads window.zentraPlace: [x, y] in fractions of the screen, or null when the
// thing is not there or takes no taps.
// clang-format off
EM_JS(int, zentraAskedName, (char* buffer, int size), {
    var name = String(window.zentraAsk || "");
    stringToUTF8(name, buffer, size);
    return lengthBytesUTF8(name);
});
EM_JS(void, zentraAnswerPlace, (bool found, float x, float y), {
    window.zentraPlace = found ? [x, y] : null;
});
// clang-format on

std::optional<zen::vec2> placeOf(zen::World& world, const std::string& what) {
    const zen::ivec2 screen = world.app().screenSize();
    if (screen.x <= 0 || screen.y <= 0) return std::nullopt;
    if (what == "opponent") return opponentOnScreen(world, screen);
    for (zen::TouchControls* touch : world.findObjectsOfType<zen::TouchControls>()) {
        zen::TouchControlsDevice* device = touch->device();
        if (!touch->enabled() || !device) continue;
        const zen::TouchLayout& layout = device->layout();
        const zen::TouchLayout::Placed placed = device->placed();
        const float scale = layout.scaleFor(screen);
        if (what == "stick") return placed.stickCenter * scale;
        for (size_t i = 0; i < layout.buttons.size() && i < placed.buttons.size(); ++i)
            if (layout.buttons[i].label == what) return placed.buttons[i] * scale;
    }
    if (what == "stick") return std::nullopt;
    const size_t slash = what.find('/');
    zen::GameObject* object = world.find(what.substr(0, slash));
    if (object && slash != std::string::npos) {
        zen::Transform* below = object->transform().find(what.substr(slash + 1));
        object = below ? &below->gameObject() : nullptr;
    }
    if (!object) return std::nullopt;
    return zen::app::tapPointOf(world, *object);
}

extern "C" EMSCRIPTEN_KEEPALIVE void zentraFindPlace() {
    char name[256];
    const int length = zentraAskedName(name, sizeof name);
    zen::World* world = session ? session->world() : nullptr;
    const zen::ivec2 screen = world ? world->app().screenSize() : zen::ivec2(0);
    const std::optional<zen::vec2> at =
        world && length > 0 && length < static_cast<int>(sizeof name) ? placeOf(*world, name) : std::nullopt;
    zentraAnswerPlace(at.has_value(), at ? at->x / static_cast<float>(screen.x) : 0,
                      at ? at->y / static_cast<float>(screen.y) : 0);
}

// The canvas fills the page: the game draws at the page's size in device pixels, so text stays sharp on
// a phone's dense screen.
std::string canvasSize() {
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS ||
        cssWidth < 1 || cssHeight < 1)
        return {};
    const double ratio = emscripten_get_device_pixel_ratio();
    const long width = std::lround(cssWidth * (ratio > 0 ? ratio : 1));
    const long height = std::lround(cssHeight * (ratio > 0 ? ratio : 1));
    return std::to_string(width) + "x" + std::to_string(height);
}

void tellPage(const std::string& call) {
    const std::string script = "if (Module." + call.substr(0, call.find('(')) + ") Module." + call + ";";
    emscripten_run_script(script.c_str());
}

void tellPageTheExit(int exitCode) { tellPage("onZentraExit(" + std::to_string(exitCode) + ")"); }

// The player's frame-rate cap, kept without waiting: an animation frame that comes before the next
// frame's slot is let pass (a quarter of a slot early still counts, as animation frames jitter).
double nextFrameAt = 0;
bool frameIsDue() {
    const int cap = session ? session->framesPerSecondCap() : 0;
    const double now = emscripten_get_now();
    if (cap <= 0) {
        nextFrameAt = 0;
        return true;
    }
    const double period = 1000.0 / cap;
    if (nextFrameAt > 0 && now < nextFrameAt - period / 4) return false;
    // Whole slots keep the rate on average; after a long frame the schedule restarts from now.
    nextFrameAt = (nextFrameAt > 0 && now - nextFrameAt < period) ? nextFrameAt + period : now + period;
    return true;
}

// The autopilot plays as fast as the page allows, in the same fixed steps as a headless run: as many
// frames as fit in a slice of each animation frame, only the last of them drawn. Drawing a frame at a
// phone's size costs far more than running one, so the slice is long: a few pictures a second are
// enough to watch it by.
bool fastForward = false;
constexpr double kFastSliceMs = 200;
double hiddenFrameMs = 1;  // what a frame that is not drawn costs, roughly

bool runFrames() {
    if (!fastForward) return session->frame();
    const double sliceEnd = emscripten_get_now() + kFastSliceMs;
    for (;;) {
        const double before = emscripten_get_now();
        // The frame to draw costs more than a hidden one: room is kept for it.
        const bool show = before + 3 * hiddenFrameMs >= sliceEnd;
        if (!session->frame(show)) return false;
        if (show) return true;
        hiddenFrameMs = 0.9 * hiddenFrameMs + 0.1 * (emscripten_get_now() - before);
    }
}

void frame() {
    if (session && !fastForward && !frameIsDue()) return;
    if (session && runFrames()) {
        publishState();
        return;
    }
    emscripten_cancel_main_loop();
    probe.reset();
    const int exitCode = session ? session->finish() : 1;
    session.reset();
    std::printf("zentra: the game ended (status %d)\n", exitCode);
    tellPageTheExit(exitCode);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool sized = false;
    for (const std::string& a : args) sized = sized || a == "--size";
    if (!sized) {
        if (const std::string size = canvasSize(); !size.empty()) {
            args.push_back("--size");
            args.push_back(size);
        }
    }
    zen::app::ParseResult parsed = zen::app::parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "zentra: %s\n", parsed.error.c_str());
        tellPageTheExit(2);
        return 2;
    }
    parsed.options.pacedByPlatform = true;  // the browser's animation frame paces the game
    fastForward = parsed.options.autopilot.has_value();
    parsed.options.fixedFrameTime = fastForward;
    int exitCode = 0;
    session = zen::app::Session::start(parsed.options, exitCode);
    if (!session) {
        tellPageTheExit(exitCode);
        return exitCode;
    }
    if (zen::World* world = session->world()) probe = std::make_unique<zen::app::StateProbe>(*world);
    publishState();
    tellPage("onZentraStarted()");
    // 0 frames per second: one frame per animation frame of the page. The call does not return; main's
    // stack is dropped and the runtime stays alive for the frames.
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
