#pragma once
// The SDL window with its OpenGL 3.3 core context. Engine and app code only. SDL's own headers stay in the
// .cpp (they are private to the engine); listeners get SDL's event type, which they include themselves.
// With SDL_VIDEODRIVER=offscreen the same window renders without a display (EGL, Mesa llvmpipe).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/event.hpp"
#include "engine/math/math.hpp"
#include "engine/platform/services.hpp"

union SDL_Event;
struct SDL_Window;

namespace zen {

class SdlWindow {
public:
    struct Settings {
        std::string title = "Zentra";
        ivec2 size{1280, 720};
        bool vsync = true;
        bool resizable = true;
        bool fullscreen = false;
    };

    // Null, with a log line saying why, when no window or GL context can be made.
    static std::unique_ptr<SdlWindow> create(const Settings& settings);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Handles pending events: window close and quit requests, F11 and Alt+Enter for full screen, then hands
    // each event to the listeners (input devices). Returns false once the window should close.
    bool pollEvents();
    void addEventListener(std::function<void(const SDL_Event&)> listener);
    void swap();

    ivec2 drawableSize() const;
    void setFullscreen(bool on);
    // Text entry on or off (brings up the on-screen keyboard where there is one).
    void setTextInput(bool on);
    bool fullscreen() const { return fullscreen_; }
    SDL_Window* handle() const { return window_; }
    bool offscreen() const { return offscreen_; }
    // The window has the keyboard focus and the app is in the foreground. Invoked from pollEvents with
    // the new value each time that changes.
    bool hasFocus() const { return windowFocused_ && foreground_; }
    Event<bool> focusChanged;

private:
    void setFocusState(bool windowFocused, bool foreground);
#ifdef __EMSCRIPTEN__
    void watchPage();
    bool pageWatched_ = false;
    int pageAwayCount_ = 0;
#endif

    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool fullscreen_ = false;
    bool offscreen_ = false;
    bool closed_ = false;
    bool windowFocused_ = true;
    bool foreground_ = true;
    std::vector<std::function<void(const SDL_Event&)>> listeners_;
};

// Application services on a desktop through SDL.
class SdlServices final : public AppServices {
public:
    explicit SdlServices(SdlWindow& window);
    ~SdlServices() override;

    void quit() override { quitRequested_ = true; }
    ivec2 screenSize() const override { return window_.drawableSize(); }
    void setSleepTimeout(int seconds) override;
    void setCursorLocked(bool locked) override;
    void setCursorVisible(bool visible) override;
    void vibrate() override;

protected:
    bool openWebAddress(const std::string& url) override;

private:
    SdlWindow& window_;
    void* haptic_ = nullptr;  // SDL_Haptic
    bool hapticTried_ = false;
    bool lockWarned_ = false;  // the game asks every frame; one line says it all
    int focusListener_ = 0;
};

}  // namespace zen
