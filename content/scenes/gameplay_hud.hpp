#pragma once
// The screens every gameplay scene shares: the game state controller and its objective screen, the in-play
// HUD (clock, kill counter, state line, kill feed, versus board, pause button), the pause menu, the results
// screens, the rate dialog, the info dialog and the loading overlay, and the touch controls. The arena and
// story scenes build the world; this builds what sits in front of it, in one look with the menus.
//
// The objects below are looked up by name by the autopilot, which presses them with pointer events like a
// player's finger would, so the names are part of this header's contract.
#include <string>

#include "engine/core/engine.hpp"

namespace zen {
class GameStateManager;
class LevelManager;
}  // namespace zen

namespace zen::content::hud {

// Buttons (objects carrying a Button).
inline constexpr const char* kPlayButton = "HudPlayButton";          // objective screen: start play
inline constexpr const char* kSkipButton = "HudSkipButton";          // cut-scene skip
inline constexpr const char* kPauseButton = "HudPauseButton";
inline constexpr const char* kResumeButton = "HudResumeButton";      // pause menu
inline constexpr const char* kPauseMenuButton = "HudPauseMenuButton";  // pause menu: back to the menus
inline constexpr const char* kResultsMenuButton = "HudResultsMenuButton";  // survival/versus results
inline constexpr const char* kResultsRetryButton = "HudResultsRetryButton";
inline constexpr const char* kDoubleRewardButton = "HudDoubleRewardButton";
inline constexpr const char* kLevelMenuButton = "HudLevelMenuButton";  // level-completed screen
inline constexpr const char* kLevelNextButton = "HudLevelNextButton";
inline constexpr const char* kLevelsButton = "HudLevelsButton";        // level-completed screen: level list
inline constexpr const char* kSkipLevelButton = "HudSkipLevelButton";  // skip-level offer (story pause menu)
inline constexpr const char* kRateLaterButton = "HudRateLaterButton";  // rate dialog
inline constexpr const char* kInfoOkButton = "HudInfoOkButton";        // info dialog
// Screens (objects switched on and off).
inline constexpr const char* kObjectiveScreen = "HudObjectiveScreen";
inline constexpr const char* kGameplayScreen = "HudGameplayScreen";
inline constexpr const char* kPauseScreen = "HudPauseScreen";
inline constexpr const char* kSurvivalResultScreen = "HudSurvivalResultScreen";
inline constexpr const char* kLevelCompletedScreen = "HudLevelCompletedScreen";
inline constexpr const char* kRateScreen = "HudRateScreen";
inline constexpr const char* kInfoScreen = "HudInfoScreen";
inline constexpr const char* kLoadingScreen = "HudLoadingScreen";

struct Options {
    std::string mapTitle;       // shown on the objective screen, e.g. "Crossmaze"
    std::string objective;      // the mission line of the objective screen
    bool story = false;         // story scenes: level-completed screen with next/levels, skip button
};

struct Built {
    GameStateManager* controller = nullptr;
    GameObject* canvas = nullptr;
};

// Builds the controller and every screen on a new canvas of `scene`, wired to the controller's fields and
// operations, with the click, result and music sounds. Call inside the scene's builder.
Built build(Scene& scene, const Options& options);

}  // namespace zen::content::hud
