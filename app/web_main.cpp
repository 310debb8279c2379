// The browser's entry point. The page cannot run a loop of its own: the game starts once, then the browser
// calls one frame per animation frame until the game ends, and the exit status goes back to the page.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/session.hpp"
#include "app/state_probe.hpp"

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

void frame() {
    if (session && !frameIsDue()) return;
    if (session && session->frame()) {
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
