#pragma once
// The command line of the zentra binary.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zen::app {

// What the autopilot plays from the splash: a survival or versus match on the selected map, or the highest
// open level of story line one (Story) or two (Story2).
enum class AutopilotMode { Survival, Versus, Story, Story2 };
std::string_view autopilotModeName(AutopilotMode mode);

struct Options {
    bool headless = false;
    std::optional<int64_t> frames;     // stop after this many frames
    std::optional<std::string> scene;  // start in this scene instead of build index 0
    std::optional<std::string> profile;
    std::optional<uint64_t> seed;
    std::optional<std::string> screenshot;
    int width = 1280;
    int height = 720;
    // Pixels kept clear at the left, top, right and bottom edge, as a notched phone reports them.
    std::optional<std::array<int, 4>> safeArea;
    std::optional<AutopilotMode> autopilot;
    // Recorded sessions: write this session to a file, or play the one in a file instead of a new one.
    std::optional<std::string> record;
    std::optional<std::string> replay;
    // Profile backup commands: they run instead of the game, on the profile that --profile picks.
    std::optional<std::string> exportProfile;  // write a copy of the profile here
    std::optional<std::string> importProfile;  // replace the profile with this file
    // Stage this store-page picture (app/shots.hpp) and write it to --screenshot.
    std::optional<std::string> shot;
    bool help = false;
    // The platform calls each frame when it is due (a browser's animation frame): a frame never waits for
    // the frame-rate cap or a replay's recorded pace. Not a command-line option.
    bool pacedByPlatform = false;
    // Every frame is a fixed sixtieth of a second of game time, however long it took: a run that is
    // played faster than real time (the browser's autopilot) goes exactly as it does headless. Not a
    // command-line option.
    bool fixedFrameTime = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was understood
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usage();
// The profile's default place: $XDG_DATA_HOME/zentra/profile.db, else ~/.local/share/zentra/profile.db;
// in the browser /profile/profile.db, the folder the page keeps in IndexedDB.
std::string defaultProfilePath();
// Text from outside (a scene name on the command line or in a replay) as it may be printed: printable
// ASCII as it is, quotes and backslashes escaped, every other byte as \xNN, so that no byte of it can
// move the cursor, change colours or rewrite the terminal.
std::string escapeForMessage(std::string_view text);

}  // namespace zen::app
