#include "engine/platform/sdl_window.hpp"

#include <SDL.h>

#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/platform/log.hpp"

namespace zen {

#ifdef __EMSCRIPTEN__
namespace {
// The page's side of these services is web/platform.js; without it (a page of someone else's) they do
// nothing rather than fail.
// clang-format off
EM_JS(int, zen_page_away_state, (), {
    const p = Module.zentraPlatform;
    return p ? p.awayState() : 0;
});
EM_JS(void, zen_page_vibrate, (int ms), {
    const p = Module.zentraPlatform;
    if (p) p.vibrate(ms);
});
EM_JS(int, zen_page_open_url, (const char* url), {
    const p = Module.zentraPlatform;
    return p ? p.openUrl(UTF8ToString(url)) : 0;
});
// clang-format on
}  // namespace
#endif

std::unique_ptr<SdlWindow> SdlWindow::create(const Settings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        log::error("window: SDL video could not start: {}", SDL_GetError());
        return nullptr;
    }
#ifdef __EMSCRIPTEN__
    // The browser offers OpenGL ES 3.0 (WebGL2); the renderer's shaders are written for both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
#ifdef __EMSCRIPTEN__
    // The 3D picture has a depth buffer of its own and the page shows the canvas opaque: a canvas with
    // depth or alpha would cost a full-size buffer, and a blend each time the page is put together.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
#endif

    std::unique_ptr<SdlWindow> w(new SdlWindow());
    const char* driver = SDL_GetCurrentVideoDriver();
    w->offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  settings.size.x, settings.size.y, flags);
    if (!w->window_) {
        log::error("window: could not open a {}x{} window ({} driver): {}", settings.size.x, settings.size.y,
                   driver ? driver : "no", SDL_GetError());
        return nullptr;  // the destructor shuts SDL video down again
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        log::error("window: no OpenGL 3.3 core context ({} driver): {}", driver ? driver : "no", SDL_GetError());
        return nullptr;  // the destructor closes the window
    }
    w->fullscreen_ = settings.fullscreen;
    if (settings.vsync && !w->offscreen_ && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!settings.vsync || w->offscreen_) SDL_GL_SetSwapInterval(0);
    log::info("window: {}x{} on the {} video driver", w->drawableSize().x, w->drawableSize().y, driver ? driver : "?");
    return w;
}

SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

bool SdlWindow::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) closed_ = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
            e.window.windowID == SDL_GetWindowID(window_))
            closed_ = true;
        if (e.type == SDL_WINDOWEVENT && e.window.windowID == SDL_GetWindowID(window_)) {
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) setFocusState(false, foreground_);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) setFocusState(true, foreground_);
        }
        // A phone sends these around a call or the home button; the window's focus may not change at all.
        if (e.type == SDL_APP_WILLENTERBACKGROUND) setFocusState(windowFocused_, false);
        if (e.type == SDL_APP_DIDENTERFOREGROUND) setFocusState(windowFocused_, true);
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            const bool altEnter = (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                                  (e.key.keysym.mod & KMOD_ALT);
            if (e.key.keysym.sym == SDLK_F11 || altEnter) {
                setFullscreen(!fullscreen_);
                continue;  // the game never sees the toggle itself
            }
        }
        for (const auto& listener : listeners_) listener(e);
    }
#ifdef __EMSCRIPTEN__
    watchPage();
#endif
    return !closed_;
}

#ifdef __EMSCRIPTEN__
// A hidden page (or a phone held upright) is the browser's background: the app is out of the foreground.
// A hidden page gets no frames, so the page counts each stretch out of sight and a stretch that is over by
// the next frame still reads as a loss and a return.
void SdlWindow::watchPage() {
    const int state = zen_page_away_state();
    const int stretches = state >> 1;
    const bool away = (state & 1) != 0;
    if (!pageWatched_) {
        pageWatched_ = true;
        pageAwayCount_ = stretches;
        if (away) setFocusState(windowFocused_, false);
        return;
    }
    if (stretches != pageAwayCount_) {
        pageAwayCount_ = stretches;
        setFocusState(windowFocused_, false);
    }
    if (away != !foreground_) setFocusState(windowFocused_, !away);
}
#endif

void SdlWindow::setFocusState(bool windowFocused, bool foreground) {
    const bool before = hasFocus();
    windowFocused_ = windowFocused;
    foreground_ = foreground;
    if (hasFocus() != before) focusChanged.invoke(hasFocus());
}

void SdlWindow::addEventListener(std::function<void(const SDL_Event&)> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void SdlWindow::swap() { SDL_GL_SwapWindow(window_); }

ivec2 SdlWindow::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

void SdlWindow::setFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::warn("window: could not switch full screen {}: {}", on ? "on" : "off", SDL_GetError());
        return;
    }
    fullscreen_ = on;
}

// ---------------------------------------------------------------- services

SdlServices::SdlServices(SdlWindow& window) : window_(window) {
    noteFocus(window.hasFocus());
    focusListener_ = window.focusChanged.addListener([this](bool focused) { noteFocus(focused); });
}

SdlServices::~SdlServices() {
    window_.focusChanged.removeListener(focusListener_);
    if (haptic_) SDL_HapticClose(static_cast<SDL_Haptic*>(haptic_));
    if (hapticTried_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlServices::setSleepTimeout(int seconds) {
    AppServices::setSleepTimeout(seconds);
    // A desktop only knows "may sleep" and "may not": never-sleep keeps the screen on, anything else lets
    // the system decide.
    if (seconds == -1)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void SdlServices::setCursorLocked(bool locked) {
    AppServices::setCursorLocked(locked);
    if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0 && locked && !lockWarned_) {
        lockWarned_ = true;
        log::warn("cursor: could not lock the pointer: {}", SDL_GetError());
    }
}

void SdlServices::setCursorVisible(bool visible) {
    AppServices::setCursorVisible(visible);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlServices::vibrate() {
#ifdef __EMSCRIPTEN__
    // The page's vibration where the browser has one; elsewhere nothing, as a phone without a motor.
    zen_page_vibrate(400);
#else
    if (!hapticTried_) {
        hapticTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            SDL_Haptic* h = SDL_HapticOpen(0);
            if (h && SDL_HapticRumbleInit(h) != 0) {
                SDL_HapticClose(h);
                h = nullptr;
            }
            haptic_ = h;
        }
    }
    if (haptic_ && SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(haptic_), 0.75f, 400) == 0) return;
    log::info("vibrate: this device has no rumble");
#endif
}

bool SdlServices::openWebAddress(const std::string& url) {
#ifdef __EMSCRIPTEN__
    // A new tab; the game keeps running in its own.
    switch (zen_page_open_url(url.c_str())) {
        case 1: return true;
        case 2: log::info("\"{}\" opens in a new tab on the next tap", url); return true;
        default: log::warn("could not open \"{}\" in a new tab", url); return false;
    }
#else
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::warn("could not open \"{}\": {}", url, SDL_GetError());
        return false;
    }
    return true;
#endif
}

void SdlWindow::setTextInput(bool on) {
    if (on == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

}  // namespace zen
