#pragma once
// What the game asks of the device: quit, open an address, vibrate, the cursor, the screen.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.hpp"

namespace zen {

// The screen's margins that the device keeps for itself (a notch, rounded corners, a gesture bar), in
// pixels from each edge. Controls belong inside them; backgrounds may run under them.
struct SafeInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeInsets&) const = default;
};

// Copies of the profile as files the player keeps and brings back, from within the game. Offered where
// the platform has no command line for it (the browser: a download and an upload); the desktop offers
// none, its players keep --export-profile and --import-profile.
class ProfileFiles {
public:
    struct Outcome {
        std::uint64_t serial = 0;  // changes with every outcome
        bool ok = true;
        std::string text;          // for the screen; empty before the first outcome
    };

    virtual ~ProfileFiles() = default;
    // Hands the player a consistent copy of the profile as a file.
    virtual void exportProfile() = 0;
    // Asks the player for a profile file. One that passes the import's checks replaces the profile and
    // the game starts again on it; anything else changes nothing. The outcome may come frames later.
    virtual void importProfile() = 0;
    virtual Outcome lastOutcome() const = 0;
};

class AppServices {
public:
    virtual ~AppServices() = default;

    virtual void quit() = 0;
    bool quitRequested() const { return quitRequested_; }
    // Opens a web address in the device's browser. Only http and https addresses are opened; anything else
    // is refused with a log line and false.
    bool openUrl(std::string_view url);
    virtual std::string appIdentifier() const { return appId_; }
    void setAppIdentifier(std::string id) { appId_ = std::move(id); }
    virtual ivec2 screenSize() const = 0;
    // The safe area's insets for the current screen. A desktop window has none; a phone reports its own.
    SafeInsets safeAreaInsets() const { return safeInsets_; }
    void setSafeAreaInsets(const SafeInsets& insets) { safeInsets_ = insets; }
    // Seconds before the screen dims; negative: never.
    virtual void setSleepTimeout(int seconds) { sleepTimeout_ = seconds; }
    int sleepTimeout() const { return sleepTimeout_; }
    virtual void setCursorLocked(bool locked) { cursorLocked_ = locked; }
    virtual void setCursorVisible(bool visible) { cursorVisible_ = visible; }
    bool cursorLocked() const { return cursorLocked_; }
    bool cursorVisible() const { return cursorVisible_; }
    virtual void vibrate() = 0;

    // Whether the game has the player's attention: the window has the keyboard focus and the app is in
    // the foreground. A phone that takes a call, or a desktop whose player clicks elsewhere, takes it away.
    bool hasFocus() const { return focused_; }
    // Times the focus went away since the start. The game polls it once a frame; a loss that came back
    // within the same frame still counts, so a short blip cannot slip between two looks.
    uint64_t focusLosses() const { return focusLosses_; }

    static bool isWebAddress(std::string_view url);

    // Null where the platform offers no profile files (the desktop).
    ProfileFiles* profileFiles() const { return profileFiles_.get(); }
    void setProfileFiles(std::shared_ptr<ProfileFiles> files) { profileFiles_ = std::move(files); }

protected:
    virtual bool openWebAddress(const std::string& url) = 0;
    // Called by the backend when the platform reports the focus or the app's foreground changing.
    void noteFocus(bool focused);
    bool quitRequested_ = false;

private:
    std::string appId_ = "com.zentra.shooter";
    int sleepTimeout_ = -2;  // the system default
    bool cursorLocked_ = false;
    bool cursorVisible_ = true;
    bool focused_ = true;
    uint64_t focusLosses_ = 0;
    SafeInsets safeInsets_;
    std::shared_ptr<ProfileFiles> profileFiles_;
};

// No device: records what was asked so tests and the headless game can check it.
class HeadlessServices final : public AppServices {
public:
    void quit() override { quitRequested_ = true; }
    ivec2 screenSize() const override { return screen_; }
    void setScreenSize(ivec2 s) { screen_ = s; }
    void vibrate() override { ++vibrations_; }
    int vibrations() const { return vibrations_; }
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // What a window or a phone would report; tests play the player looking away with it.
    void setFocus(bool focused) { noteFocus(focused); }

protected:
    bool openWebAddress(const std::string& url) override {
        opened_.push_back(url);
        return true;
    }

private:
    ivec2 screen_{1280, 720};
    int vibrations_ = 0;
    std::vector<std::string> opened_;
};

}  // namespace zen
