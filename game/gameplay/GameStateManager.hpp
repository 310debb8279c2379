#pragma once
// The game state controller of a gameplay scene: objective screen, start of play, survival clock and
// kill counter, state messages, pause, the in-mission settings, the versus scoreboard and the result
// flows that pay the mission's cash and lead back to the menus.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"
#include "game/menus/InfoDialoge.hpp"

namespace zen {

class LevelManager;
class SetPlayerInfo;
class SenstivitySettings;

// Opens the next level of the story line being played when the level just finished is its highest open one;
// replaying an earlier level opens nothing.
void unlockNextStoryLevel();

class GameStateManager : public Component {
public:
    static Ref<GameStateManager> instance;
    // Completions in this run of the game; spaces out the rate request. Not stored in the profile.
    static int rateScreenCounter;

    Ref<AudioSource> buttonAudioSource;
    Ref<AudioSource> bgMusicAudioSource;
    Ref<GameObject> gameObjectiveScreen;
    Ref<GameObject> playButton;
    Ref<GameObject> skipButton;
    bool isSkippedCutScene = false;
    Ref<LevelManager> currentActiveLevel;
    Ref<GameObject> pauseButton;
    Ref<GameObject> timeBar;
    Ref<GameObject> survivalKilledBar;
    Ref<GameObject> gameplayScreen;
    bool useTimeLimit = false;
    Ref<Text> timeText;
    Ref<Text> killedText;
    float survivalTimeCounter = 0;
    int killCounter = 0;
    Ref<AudioSource> source;
    AudioClipRef winEffect;
    Ref<GameObject> leaderBoardPanel;
    PrefabRef leaderBoardPlayerInfo;
    int pid = -1;
    std::vector<Ref<SetPlayerInfo>> enemies;
    Ref<Text> stateText;
    Ref<GameObject> gamePauseScreen;
    bool timeCheck = false;
    Ref<SenstivitySettings> sensitivity;
    Ref<Toggle> ambientSound;
    Ref<Toggle> ambientMusic;
    Ref<Toggle> amplifyColor;
    Ref<GameObject> levelCompletedScreen;
    Ref<GameObject> gameRateScreen;
    int levelCash = 0;
    int cashForCurrentLevel = 0;
    Ref<Text> currentEarnedCash;
    Ref<GameObject> doubleRewardBtn;
    Ref<GameObject> survivalResultScreen;
    Ref<Text> surviedTextInfo;
    Ref<Text> surviedText;
    Ref<Text> survivalKillTextInfo;
    Ref<Text> survivalKillText;
    Ref<Text> cashEarned;
    Ref<GameObject> skipLevel;
    Ref<GameObject> doubleReward;
    Ref<InfoDialoge> infoDialoge;
    std::string canvasSceneName = "Menus";
    Ref<GameObject> loading;
    int killReward = 0;

    // Called by other components.
    void SetCurrentLevelObjective(LevelManager& currentLevel);
    void PlayerKilledAnEnemy();
    void SetStateText(const std::string& msg);
    int PlayerActivated(GameObject& player);
    void UpdateMyScore(int yourID, int yourScore);
    void LevelCompleted(float time);
    void FinishedSurvivalMode(float time);
    void HowMuchPlayerKilled(int value) { killReward = value; }
    void SurvivalComplete(float time, int enemyKillCounter);
    void CalculateCashForLevel(int c) { cashForCurrentLevel += c; }
    void DoubleTheReward();
    void RewardedVideoFailed();

    // Bound to scene controls and cut-scene events.
    void ShowSkipButton();
    void CutSceneCompleted();
    void SkipCutScene();
    void OkButton();
    void PauseGame();
    void ResumeGame();
    void Set_AmbientSound();
    void Set_AmbientMusic();
    void Set_AmplifyColor();
    static void SetTrue(GameObject* target);
    static void SetFalse(GameObject* target);
    static void ToggleObject(GameObject* target);
    void DoubleRewardVideo();
    // The skip-level offer: a rewarded video whose reward is SkipTheLevel. No video, no skip.
    void SkipLevelVideo();
    void SkipTheLevel();
    void RetryButton();
    void MainMenuButton();
    void LevelsButton();
    void NextButton();

    // The game mode of this mission, read from the profile once, when first asked, and kept: another
    // copy of the game writing the profile cannot turn a survival match into versus half-way.
    int gameMode();
    // The current mission's mode, for the components of its scene; the profile's when no mission runs.
    static int currentGameMode();

    // The result flows, run when their delay is over.
    void LevelCompleted();
    void FinishedSurvivalMode();
    void ZentraRewardDouble();
    void HideStateText();
    void SortList();

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    // The kills, the player's death and the versus scoreboard reach the controller as the fighters' messages.
    void listenToTheFight();
    void applySound();
    void applyMusic();
    void rateRequest();
    void payCash(int amount);
    void DisplayAds();
    void leaveToMenus(int next);
    Routine survivalCompleted(float time, int enemyKillCounter);

    // GameMode as read once; nothing changes it during a mission, and the clock asks every frame.
    int gameMode_ = -1;
    bool gameModeRead_ = false;
    EventHub::Subscription onKill_, onDeath_, onJoin_, onScore_;
};

}  // namespace zen
