#pragma once
// The autopilot plays the game from the splash the way a player does: it looks at what is on the screen
// and answers only through an input device of its own, with taps on the buttons it sees, look deltas,
// the move axes, the fire button and the reload key. It never calls into a component, so a run shows that
// the screens, the controls and the rules fit together. In a window it is the demo; headless it is the
// end-to-end test of a whole match, with a one-line JSON summary at the end.
//
// A run: the consent panel on a first launch, the main menu, the chosen mode (survival or versus on the
// selected map, or the highest open level of story line one or two), play until the match is over, the results
// screen, back to the menus. Full-screen ads that take the screen on the way are closed with their close
// button. A frame limit keeps a stuck run from hanging: past it the summary carries an "error".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/options.hpp"
#include "engine/base/ref.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"

namespace zen {
class World;
class GameObject;
class ScriptedDevice;
class characterControls;
class dummyAi;
}  // namespace zen

namespace zen::app {

// Where a finger would press the control on `target` (the control on the object or its nearest ancestor):
// a point inside the object's screen rectangle over which that control is the top one and accepts taps.
// Nothing while the object is inactive, covered by another control or not taking taps. Uses the layout of
// the last drawn frame, which is what the player sees.
std::optional<vec2> tapPointOf(World& world, const GameObject& target);

// What a finished (or abandoned) run reports.
struct AutopilotSummary {
    AutopilotMode mode = AutopilotMode::Survival;
    std::string map;          // the gameplay scene's name, e.g. "Arena"
    int seconds = 0;          // survived: the results' clock in survival, play start to death in versus
    int kills = 0;            // the player's kills as the results count them
    int level = 0;            // story: the level played
    std::string result;       // story: "won" or "lost"
    int cashBefore = 0;       // the profile's cash when the mode was chosen
    int cashAfter = 0;        // and back in the menus
    int64_t frames = 0;       // frames from the splash to the end of the run
    std::string error;        // why the run did not finish; empty when it did

    // One line, no line break: {"mode":"survival","map":"Arena","seconds":41,...}.
    std::string json() const;
};

class Autopilot {
public:
    // One hour of play at 60 frames a second: no match lasts that long unless something is stuck.
    static constexpr int64_t kDefaultFrameLimit = 60 * 60 * 60;

    struct Settings {
        AutopilotMode mode = AutopilotMode::Survival;
        int64_t frameLimit = kDefaultFrameLimit;
        uint64_t seed = 0x70'11'07;  // the pilot's own aim error and reaction times
        // False for a replay: the recorded input plays the game, and the pilot only watches it. It still
        // makes every decision it made when it drove, so its summary comes out as the recorded one.
        bool drives = true;
    };

    // Adds the pilot's input device to the world's input (when it drives). The world must outlive the
    // autopilot; after a run a new autopilot can be made on the same world.
    Autopilot(World& world, Settings settings);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Looks at the world as the last frame left it and sets the input of the next one. Call once before
    // every World::step.
    void beforeFrame();
    // Ends the run with an error (the app calls it when the game stopped before the run was over).
    void fail(std::string why);

    bool finished() const { return phase_ == Phase::Done; }
    bool failed() const { return !summary_.error.empty(); }
    const AutopilotSummary& summary() const { return summary_; }
    // 0 for a finished run, 1 for one that ended with an error.
    int exitStatus() const { return failed() || !finished() ? 1 : 0; }

private:
    enum class Phase { Launch, Menu, StoryMenu, Loading, Objective, Fight, Results, Return, Done };

    // Taps `target` once it has been on screen and tappable for a human reaction time; true on the frame
    // the finger goes down.
    bool press(GameObject* target);
    bool press(const char* name);
    bool visible(const char* name) const;
    bool closeFullScreenAd();
    void menuStep();
    void storyMenuStep();
    void objectiveStep();
    void fightStep();
    void resultsStep();
    void readResults();
    void finish();
    void enter(Phase phase);
    void releasePlayInputs();
    // Presses a key for one frame; false while another key is still being let go.
    bool pulseKey(int key);
    characterControls* localPlayer();
    dummyAi* pickTarget(const vec3& eye);
    bool lineOfSight(const vec3& eye, const dummyAi& target) const;
    vec3 aimPoint(const dummyAi& target) const;
    void turnToward(GameObject& camera, const vec3& point, float maxDegreesPerSecond);
    bool crosshairOnOpponent(GameObject& camera) const;
    void fire(characterControls& me, bool onTarget);
    double now() const;
    double playTime() const;

    World& world_;
    Settings settings_;
    std::shared_ptr<ScriptedDevice> device_;
    Random random_;
    Phase phase_ = Phase::Launch;
    double phaseStart_ = 0;
    AutopilotSummary summary_;

    // The tap in waiting: the object it is for, since when it has been tappable, how long to wait.
    Ref<GameObject> pending_;
    double pendingSince_ = 0;
    double reaction_ = 0.4;
    double nextTapAllowed_ = 0;
    int releaseKey_ = -1;  // a key pressed last frame, let go this frame
    double nextKeyAllowed_ = 0;

    // Fighting.
    Ref<characterControls> player_;
    Ref<dummyAi> target_;
    double nextRetarget_ = 0;
    double fireAllowedAt_ = 0;
    vec2 aimError_{0};   // degrees, yaw and pitch
    double targetSince_ = 0;  // when the pilot turned to the current target
    double nextAimError_ = 0;
    double playStart_ = -1;   // scaled game time at the start of play
    double deathTime_ = -1;   // scaled game time of the death
    double deathSeen_ = 0;
    int fireFrames_ = 0;
    double nextSwitch_ = 0;
    bool playTapped_ = false;
    bool playerSeen_ = false;
    bool resultsRead_ = false;
};

}  // namespace zen::app
