#pragma once
// What decides a story level: the mission itself (win when every enemy is down, or when a hold has lasted
// its time; fail when the ally's bar stays empty through the fail countdown), the scripted intro that
// shows the level before play, and the cash that fallen enemies drop for the player.
//
// The level's enemies stand still through the intro with their behaviour switched off; the mission wakes
// them when the objective is confirmed, brings in the player at the level's start, and from then on keeps
// every enemy on the player: in a story level nobody fights anybody else.
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class LevelObjective;
class SCLevel01;
class dummyAi;

class StoryMission : public Component {
public:
    enum class Goal { Eliminate, Hold };

    // One place an enemy holds. A hold level refills a place some time after its enemy fell.
    struct Post {
        PrefabRef enemy;
        vec3 position{0};
        float yaw = 0;
        int bounty = 0;  // cash the enemy drops when it falls
        Ref<dummyAi> current;
        bool occupied = false;  // an enemy was placed here and has not been counted down yet
        vec3 lastSeen{0};
        double refillAt = -1;  // scaled game time; negative when nothing is due
        float unseenFor = 0;   // seconds the player has had no line of sight to it
    };

    // A soldier that halts out of the player's sight (behind a container, round a corner) would leave a
    // player who cannot walk with a level that cannot be won: after this long unseen it closes in.
    static constexpr float kUnseenSeconds = 3.0f;
    static constexpr float kSightCheckSeconds = 0.5f;
    static constexpr float kClosingFactor = 0.6f;  // of its distance to the player
    static constexpr float kMinReach = 6.0f;

    Goal goal = Goal::Eliminate;
    float holdSeconds = 60;
    float respawnSeconds = 0;     // hold levels: a fallen enemy's place is taken again after this; 0 never
    float completeDelay = 2;      // passed to LevelCompleted
    float holdCompleteDelay = 1;  // passed to SurvivalComplete
    std::vector<Post> posts;
    PrefabRef player;
    Ref<Transform> playerStart;
    Ref<Slider> allyBar;              // the hostage's or ally's bar; the police shooters lower it
    Ref<GameObject> failCountdown;    // carries LeveFailWaitRadial, off until the bar runs empty
    Ref<Text> goalText;               // the HUD line that says what is left to do
    PrefabRef cashPickup;             // carries StoryCashPickup

    // The objective was confirmed: the player comes in and the enemies wake up.
    void BeginPlay();
    // The ally is lost: the mission ends with the results of a lost level.
    void Fail();

    // Creates the enemy of a post at its place, asleep until play begins (or awake when play is on).
    GameObject* fillPost(Post& post);

    bool isPlaying() const { return playing_; }
    bool isOver() const { return over_; }
    bool isWon() const { return won_; }
    bool isCountingDown() const { return countingDown_; }
    int enemiesLeft() const;
    int enemiesDown() const { return enemiesDown_; }
    float holdLeft() const { return holdLeft_; }
    int cashDropped() const { return cashDropped_; }
    GameObject* playerObject() const { return player_.get(); }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void wake(GameObject& enemy);
    void keepOnPlayer(GameObject& enemy) const;
    void flushOut(Post& post, float elapsed);
    void enemyFell(Post& post);
    void playerFell();
    void win();
    void unlockNextLevel();
    void refreshGoalText();
    void startCountdown();
    void stopCountdown();

    Ref<GameObject> player_;
    std::vector<Ref<GameObject>> pickups_;  // cash on its way to the player
    bool playing_ = false;
    bool over_ = false;
    bool won_ = false;
    bool winPending_ = false;  // every enemy is down; the win waits for the dropped cash to land
    bool countingDown_ = false;
    int enemiesDown_ = 0;
    int cashDropped_ = 0;
    float holdLeft_ = 0;
    float sightTimer_ = 0;
    int radialListener_ = 0;
    EventHub::Subscription onPlayerDied_;
    std::string shownGoal_;
};

// The level's scripted intro: the briefing is typed out on the objective screen as the camera turns from
// one point of interest to the next, the skip button shows once the intro may be skipped, and the
// objective screen's play button appears when the intro ends or is skipped.
class StoryIntro : public Component {
public:
    Ref<SCLevel01> camera;
    // The objective screen's briefing and the level it shows. The screen is built with the rest of the
    // scene, perhaps behind the menus while they load it, so its typing is started again once play can see it.
    Ref<LevelObjective> briefing;
    int briefingIndex = 0;
    float skipAfter = 0.5f;        // seconds before the skip button shows
    float secondsPerPoint = 2.0f;  // time the camera spends on each point of interest

    // Ends the intro at once: the camera settles on the last point, the play button shows.
    void Finish();
    bool isFinished() const { return finished_; }

protected:
    void start() override;
    unsigned frameHooks() const override { return 0; }

private:
    Routine run();
    bool finished_ = false;
};

// Cash a fallen enemy dropped: it rises, flies to the player and is paid into the level's extra cash when
// it arrives. It goes unpaid if the player is gone.
class StoryCashPickup : public Component {
public:
    int amount = 0;
    Ref<Transform> target;
    float speed = 14;         // metres per second of game time, once it is under way
    float riseSeconds = 0.4f; // it lifts off the body before it flies

    static constexpr float kReach = 0.7f;
    static constexpr double kLifetimeSeconds = 20.0;

protected:
    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    float age_ = 0;
    bool paid_ = false;
};

}  // namespace zen
