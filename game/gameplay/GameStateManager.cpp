/*
 * Runs a mission from its objective screen to its payout. A level announces itself through
 * SetCurrentLevelObjective, OkButton starts play, and the fight reports in through the event
 * subscriptions made in awake. The delayed result calls stop the survival clock at once; when the
 * delay is over they show a results screen, pay the cash the mode earns and all but freeze time.
 * Mode 0 is scored by seconds and kills, mode 1 by kills on a scoreboard. Both the pause and the
 * results change the global time scale, so each way out to the menus sets it back to 1.
 */
#include "game/gameplay/GameStateManager.hpp"

#include <limits>

#include <algorithm>

#include <fmt/format.h>

#include "game/ads/AdsManager.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/combat/SetName.hpp"
#include "game/combat/CombatEvents.hpp"
#include "game/combat/MatchMode.hpp"
#include "game/gameplay/SetPlayerInfo.hpp"
#include "game/menus/SenstivitySettings.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

Ref<GameStateManager> GameStateManager::instance;
int GameStateManager::rateScreenCounter = 1;

namespace {

// Behind a results screen play is frozen, but not at 0, so unscaled screens and timers keep a pulse.
constexpr float kResultsTimeScale = 1e-7f;
constexpr float kStateTextSeconds = 3.0f;

// The next level's number; a damaged profile's largest int stays where it is instead of wrapping negative.
int nextLevel(int level) { return level < std::numeric_limits<int>::max() ? level + 1 : level; }

// An unset reference is skipped, here and in setText, so the flows below run through even in a
// scene that lacks some of the screens or labels.
void show(const Ref<GameObject>& obj, bool on) {
    if (obj) obj->setActive(on);
}

void setText(const Ref<Text>& label, std::string value) {
    if (label) label->text = std::move(value);
}

// A missing toggle reads as off, so a settings handler run without its toggle stores "no" in the
// profile.
int flagOf(const Ref<Toggle>& t) {
    return t && t->isOn() ? PlayerPrefsManager::FlagYes : PlayerPrefsManager::FlagNo;
}

}  // namespace

void GameStateManager::awake() {
    instance = this;
    // PlayerActivated increments before it uses the value, so the first fighter to join gets id 0.
    pid = -1;
    // The fighters of this scene play by the mode of this mission.
    MatchMode::set(world(), *this, gameMode());
    listenToTheFight();
    // A skip belongs to the level it was watched for; one left over from another scene skips nothing here.
    if (AdsManager* ads = AdsManager::instance.get()) ads->skipLevelReward = false;
}

int GameStateManager::gameMode() {
    if (!gameModeRead_) {
        gameMode_ = PlayerPrefsManager::GetGameMode();
        gameModeRead_ = true;
    }
    return gameMode_;
}

int GameStateManager::currentGameMode() {
    if (GameStateManager* gsm = instance.get()) return gsm->gameMode();
    return PlayerPrefsManager::GetGameMode();
}

// The handlers capture this, so the subscriptions are kept as members and do not outlive the
// controller. The order of the calls inside each handler follows from what the delayed result
// flows read later.
void GameStateManager::listenToTheFight() {
    EventHub& events = world().events();
    // Every kill puts its line on screen, but only the player's own kills in survival raise the
    // counter that the mode 0 reward is worked out from.
    onKill_ = events.subscribe<OpponentKilled>([this](const OpponentKilled& kill) {
        if (kill.mode == MatchMode::kSurvival && kill.byPlayer) PlayerKilledAnEnemy();
        SetStateText(kill.line);
    });
    // The call with a delay only schedules the result, so the kill count stored right after it is
    // in place when the mode 1 reward is calculated.
    onDeath_ = events.subscribe<CharacterDied>([this](const CharacterDied& death) {
        FinishedSurvivalMode(death.resultDelay);
        HowMuchPlayerKilled(death.kills);
    });
    onJoin_ = events.subscribe<ScoreboardJoin>([this](const ScoreboardJoin& join) {
        // The id is written back to the tag because later score changes find their scoreboard row
        // by that number alone.
        if (SetName* tag = join.tag.get()) tag->myID = PlayerActivated(tag->gameObject());
    });
    onScore_ = events.subscribe<ScoreChanged>([this](const ScoreChanged& s) { UpdateMyScore(s.id, s.kills); });
}

void GameStateManager::onDestroy() {
    // Another controller may have taken over the static reference by now; it is cleared only while
    // it still points here.
    if (instance.get() == this) instance.reset();
}

void GameStateManager::onEnable() {
    using P = PlayerPrefsManager;
    // The toggles are set without notifying, so loading the profile does not run the Set_
    // handlers, which would write the same values back and play the button sound.
    if (ambientSound) ambientSound->setIsOnWithoutNotify(P::IsFlagSet(P::GetAmbientSound()));
    if (amplifyColor) amplifyColor->setIsOnWithoutNotify(P::IsFlagSet(P::GetAmbientColor()));
    if (ambientMusic) ambientMusic->setIsOnWithoutNotify(P::IsFlagSet(P::GetAmbientMusic()));
    if (sensitivity) sensitivity->Init();
    // These two read the toggles, not the profile, so they have to come after the toggles have
    // been set.
    applySound();
    applyMusic();
    isSkippedCutScene = false;
}

void GameStateManager::start() {
    timeCheck = false;
    source = getComponent<AudioSource>();
    show(timeBar, false);
    show(pauseButton, false);
    show(gameplayScreen, false);
    setText(stateText, "");

    // Mode 0 forces the time limit on, which both shows the time bar in OkButton and lets the
    // clock in update run. Mode 1 leaves that setting alone and only hides the survival kill bar.
    const int mode = gameMode();
    if (mode == 0) {
        survivalTimeCounter = 0;
        timeCheck = false;
        useTimeLimit = true;
        killCounter = 0;
        show(leaderBoardPanel, false);
        setText(killedText, "0");
    } else if (mode == 1) {
        show(survivalKilledBar, false);
    }
}

void GameStateManager::update() {
    // Reads the cached mode directly; that works because awake has already called gameMode(),
    // which fills it. The label drops the fraction, so 12.9 seconds shows as 12.
    if (useTimeLimit && timeCheck && gameMode_ == 0) {
        survivalTimeCounter += world().time().deltaTime();
        setText(timeText, std::to_string(static_cast<int>(survivalTimeCounter)));
    }
    // The ad callback only raised the flag; the payment runs here, once per raised flag.
    if (AdsManager* ads = AdsManager::instance.get(); ads && ads->doubleReward) {
        ads->doubleReward = false;
        ZentraRewardDouble();
    }
    if (AdsManager* ads = AdsManager::instance.get(); ads && ads->skipLevelReward) {
        ads->skipLevelReward = false;
        SkipTheLevel();
    }
}

// ---- objective, cut scene, play ----

void GameStateManager::SetCurrentLevelObjective(LevelManager& currentLevel) {
    world().time().timeScale = 1;
    currentActiveLevel = &currentLevel;
    show(gameObjectiveScreen, true);
    // The base pay of a level. CalculateCashForLevel adds to a separate sum, so a level that
    // collected 50 pays 100 + 50 = 150.
    levelCash = 100;
}

// Shares its flag with CutSceneCompleted: whichever of the two runs first shows its button, and
// from then on both do nothing until onEnable clears the flag.
void GameStateManager::ShowSkipButton() {
    if (isSkippedCutScene) return;
    isSkippedCutScene = true;
    show(skipButton, true);
}

void GameStateManager::CutSceneCompleted() {
    if (isSkippedCutScene) return;
    isSkippedCutScene = true;
    show(playButton, true);
}

void GameStateManager::SkipCutScene() {
    show(skipButton, false);
    world().time().timeScale = 1;
}

void GameStateManager::OkButton() {
    timeCheck = true;
    show(timeBar, useTimeLimit);
    show(pauseButton, true);
    show(gameObjectiveScreen, false);
    if (LevelManager* level = currentActiveLevel.get())
        level->CutSceneCompleted();
    else
        log::warn("GameStateManager: play started before any level announced its objective");
    // FocusPause takes this screen being up, with the objective screen hidden, as part of its test
    // that a match is in play.
    show(gameplayScreen, true);
}

void GameStateManager::PauseGame() {
    show(gamePauseScreen, true);
    world().time().timeScale = 0;
}

// FocusPause reads a hidden pause screen together with a time scale above 0 as the player's wish
// to go on, and only then lets the held sound play again. Both changes are needed here.
void GameStateManager::ResumeGame() {
    world().time().timeScale = 1;
    timeCheck = true;
    show(gamePauseScreen, false);
}

// ---- settings ----

void GameStateManager::applySound() {
    // Sound is switched by activating the source's whole object, and a missing toggle counts as
    // off.
    if (buttonAudioSource) buttonAudioSource->gameObject().setActive(ambientSound && ambientSound->isOn());
}

void GameStateManager::applyMusic() {
    if (bgMusicAudioSource) bgMusicAudioSource->gameObject().setActive(ambientMusic && ambientMusic->isOn());
}

void GameStateManager::Set_AmbientSound() {
    PlayerPrefsManager::SetAmbientSound(flagOf(ambientSound));
    applySound();
    if (buttonAudioSource) buttonAudioSource->play();
}

void GameStateManager::Set_AmbientMusic() {
    PlayerPrefsManager::SetAmbientMusic(flagOf(ambientMusic));
    applyMusic();
    if (buttonAudioSource) buttonAudioSource->play();
}

void GameStateManager::Set_AmplifyColor() {
    PlayerPrefsManager::SetAmbientColor(flagOf(amplifyColor));
    if (buttonAudioSource) buttonAudioSource->play();
}

void GameStateManager::SetTrue(GameObject* target) {
    if (target) target->setActive(true);
}

void GameStateManager::SetFalse(GameObject* target) {
    if (target) target->setActive(false);
}

void GameStateManager::ToggleObject(GameObject* target) {
    if (target) target->setActive(!target->activeSelf());
}

// ---- kills and messages ----

void GameStateManager::PlayerKilledAnEnemy() {
    ++killCounter;
    setText(killedText, std::to_string(killCounter));
}

void GameStateManager::SetStateText(const std::string& msg) {
    setText(stateText, "");
    setText(stateText, msg);
    // Only the newest message's hide may run, so every message stays its full time.
    cancelInvoke("HideStateText");
    invoke("HideStateText", [this] { HideStateText(); }, kStateTextSeconds);
}

void GameStateManager::HideStateText() { setText(stateText, ""); }

// ---- versus scoreboard ----

int GameStateManager::PlayerActivated(GameObject& player) {
    // The id is used up even when no row can be made. Such a fighter plays on, but its score
    // updates end in the warning in UpdateMyScore.
    ++pid;
    if (!leaderBoardPlayerInfo || !leaderBoardPanel) {
        log::warn("GameStateManager: no scoreboard row template or panel; '{}' gets id {} without a row",
                  player.name(), pid);
        return pid;
    }
    GameObject& rowObject = world().instantiate(*leaderBoardPlayerInfo, &leaderBoardPanel->transform());
    SetPlayerInfo* row = rowObject.getComponentInChildren<SetPlayerInfo>(true);
    if (!row) {
        log::warn("GameStateManager: scoreboard row template '{}' has no SetPlayerInfo",
                  leaderBoardPlayerInfo->name);
        return pid;
    }
    row->id = pid;
    // New rows join at the end of the list; the places are sorted and renumbered only when a score
    // changes.
    enemies.emplace_back(row);
    const SetName* tag = player.getComponent<SetName>();
    row->Initialization(tag ? tag->myName : player.name(), 0);
    return pid;
}

void GameStateManager::UpdateMyScore(int yourID, int yourScore) {
    const auto it = std::find_if(enemies.begin(), enemies.end(),
                                 [yourID](const Ref<SetPlayerInfo>& r) { return r && r->id == yourID; });
    if (it == enemies.end()) {
        log::warn("GameStateManager: score update for id {} which has no scoreboard row", yourID);
        return;
    }
    (*it)->UpdateScore(yourScore);
    SortList();
}

void GameStateManager::SortList() {
    // Rows whose object is gone must go first, since the comparison and the numbering below use
    // each entry without a check. Scores of 3, 5 and 5 then end up as 5, 5, 3 with indices 0, 1,
    // 2.
    std::erase_if(enemies, [](const Ref<SetPlayerInfo>& r) { return !r; });
    // Stable: whoever reached a score first stays ahead of those who tie it later.
    std::stable_sort(enemies.begin(), enemies.end(), [](const Ref<SetPlayerInfo>& a, const Ref<SetPlayerInfo>& b) {
        return a->myScore > b->myScore;
    });
    for (size_t i = 0; i < enemies.size(); ++i) enemies[i]->UpdateMyIndex(static_cast<int>(i));
}

// ---- result flows ----

void GameStateManager::LevelCompleted(float time) {
    timeCheck = false;
    invoke("LevelCompleted", [this] { LevelCompleted(); }, time);
}

void GameStateManager::FinishedSurvivalMode(float time) {
    // Stops the clock at the death itself rather than when the result shows, so that an
    // undisturbed delay adds nothing to the survival time that is displayed and paid.
    timeCheck = false;
    invoke("FinishedSurvivalMode", [this] { FinishedSurvivalMode(); }, time);
}

void GameStateManager::SurvivalComplete(float time, int enemyKillCounter) {
    timeCheck = false;
    startRoutine(survivalCompleted(time, enemyKillCounter));
}

void GameStateManager::rateRequest() {
    // The counter starts at 1 and is static, so it carries over from scene to scene: the first
    // completion does not ask, the second does, the third does not, and so on until the profile
    // says the game has been rated.
    if (!PlayerPrefsManager::IsFlagSet(PlayerPrefsManager::GetRateGame()) && rateScreenCounter % 2 == 0)
        show(gameRateScreen, true);
    ++rateScreenCounter;
}

// Callers pass the amount just earned, not a new balance. The top bar, where the scene has one, is
// set up again after the profile has been written.
void GameStateManager::payCash(int amount) {
    PlayerPrefsManager::SetCash(amount);
    if (TopBarScript* bar = world().findObjectOfType<TopBarScript>()) bar->Initialization();
}

void unlockNextStoryLevel() {
    using P = PlayerPrefsManager;
    // With level 4 the highest open one, finishing 4 opens 5, while replaying 2 fails the
    // comparison and leaves 4. A map other than 1 or 2 opens nothing.
    if (P::GetMap() == 1 && P::GetCurrentLevelOfStoryOne() == P::GetLevelsOfStory_One())
        P::SetLevelsOfStory_One(nextLevel(P::GetLevelsOfStory_One()));
    if (P::GetMap() == 2 && P::GetCurrentLevelOfStoryTwo() == P::GetLevelsOfStory_Two())
        P::SetLevelsOfStory_Two(nextLevel(P::GetLevelsOfStory_Two()));
}

void GameStateManager::LevelCompleted() {
    timeCheck = false;
    rateRequest();
    unlockNextStoryLevel();
    const int reward = levelCash + cashForCurrentLevel;
    setText(currentEarnedCash, fmt::format("Cash earned : {}", reward));
    payCash(reward);
    show(levelCompletedScreen, true);
    if (source && winEffect) source->playOneShot(winEffect);
    DisplayAds();
    // This scale is far below the threshold FocusPause uses for a running match, so losing focus
    // on a results screen does not open the pause menu.
    world().time().timeScale = kResultsTimeScale;
}

void GameStateManager::FinishedSurvivalMode() {
    // Cleared a second time because ResumeGame, used during the delay, switches the clock back on.
    timeCheck = false;
    show(survivalResultScreen, true);
    if (source && winEffect) source->playOneShot(winEffect);
    const int mode = gameMode();
    int reward = 0;
    if (mode == 0) {
        const int seconds = static_cast<int>(survivalTimeCounter);
        setText(survivalKillText, std::to_string(killCounter));
        setText(surviedText, std::to_string(seconds));
        // One unit of cash per full second and 20 per kill: 75.8 seconds with 4 kills pays 75 + 80
        // = 155.
        reward = seconds + 20 * killCounter;
    } else if (mode == 1) {
        if (survivalKillTextInfo) survivalKillTextInfo->gameObject().setActive(false);
        if (surviedTextInfo) surviedTextInfo->gameObject().setActive(false);
        setText(survivalKillText, "GameOver");
        setText(surviedText, "Try Again");
        // Uses the count delivered with the player's death, not killCounter, which goes up only in
        // survival. Three kills pay 90.
        reward = 30 * killReward;
    }
    // Any other mode still gets the screen and the freeze, but no payment and no cash label.
    if (mode == 0 || mode == 1) {
        setText(cashEarned, fmt::format("Cash Earned : {}", reward));
        payCash(reward);
    }
    world().time().timeScale = kResultsTimeScale;
}

// The kill count travels as a parameter, so the reward rests on the number given when the routine
// was started. Unlike LevelCompleted, this flow unlocks no story level and shows no ad.
Routine GameStateManager::survivalCompleted(float time, int enemyKillCounter) {
    co_await seconds(time);
    timeCheck = false;
    rateRequest();
    const int reward = 30 * enemyKillCounter;
    setText(currentEarnedCash, fmt::format("Cash earned : {}", reward));
    payCash(reward);
    show(levelCompletedScreen, true);
    if (source && winEffect) source->playOneShot(winEffect);
    world().time().timeScale = kResultsTimeScale;
}

// ---- rewarded videos ----

void GameStateManager::DoubleRewardVideo() {
    AdsManager* ads = AdsManager::instance.get();
    // The first ad source reports back through the handler given here, the second is told only the
    // purpose of the video. With neither ready the player just gets a message and nothing is paid.
    if (ads && ads->IsVexelAdReady()) {
        // Held weakly: a results screen left while the video plays has nobody to pay.
        ads->ShowVexelRewardedVideoForDoubleReward(
            rewardHandler(*this, &GameStateManager::DoubleTheReward, &GameStateManager::RewardedVideoFailed));
    } else if (ads && ads->IsOrbixRewardedVideoLoaded()) {
        ads->ShowOrbixRewardBasedVideo(AdsManager::PurposeDoubleReward);
    } else if (infoDialoge) {
        infoDialoge->ShowInformation("Video Failed to load", doubleReward.get());
    }
}

void GameStateManager::SkipLevelVideo() {
    // Paid for with a video, as the double reward is; the skip itself runs when the video has been watched.
    AdsManager* ads = AdsManager::instance.get();
    if (ads && ads->IsVexelAdReady()) {
        ads->ShowVexelRewardedVideoForSkipLevel(
            rewardHandler(*this, &GameStateManager::SkipTheLevel, &GameStateManager::RewardedVideoFailed));
    } else if (ads && ads->IsOrbixRewardedVideoLoaded()) {
        ads->ShowOrbixRewardBasedVideo(AdsManager::PurposeSkipLevel);
    } else if (infoDialoge) {
        infoDialoge->ShowInformation("Video Failed to load", skipLevel.get());
    }
}

void GameStateManager::DoubleTheReward() { ZentraRewardDouble(); }

// LevelCompleted has already paid the reward once, so the same amount is paid again and only the
// label shows the sum: for 100 + 50, a second 150 is paid and the label reads 300. The button is
// hidden first, so the offer is no longer on screen once it has been paid.
void GameStateManager::ZentraRewardDouble() {
    show(doubleRewardBtn, false);
    const int reward = levelCash + cashForCurrentLevel;
    payCash(reward);
    setText(currentEarnedCash, fmt::format("Cash earned : {}", 2 * reward));
    if (infoDialoge) infoDialoge->ShowInformation("Doubled the reward", doubleReward.get());
}

void GameStateManager::RewardedVideoFailed() {
    if (infoDialoge) infoDialoge->ShowInformation("No video found! Try again later.");
}

void GameStateManager::SkipTheLevel() {
    if (infoDialoge) {
        auto panels = std::make_shared<ObjectList>(
            ObjectList{gameObjectiveScreen, skipLevel, survivalResultScreen, gamePauseScreen});
        infoDialoge->ShowInformation("Level Completed !", std::move(panels));
    }
    // The version without a delay: a skipped level unlocks, pays and shows its results just as a
    // finished one does.
    LevelCompleted();
}

// ---- leaving ----

void GameStateManager::DisplayAds() {
    AdsManager* ads = AdsManager::instance.get();
    if (!ads) return;  // scenes started without the splash (tests, tools) have no ad manager
    if (ads->IsVexelAdReady())
        ads->ShowVexelAd();
    else
        ads->ShowOrbixInterstitial();
}

// Pause leaves the time scale at 0 and the results leave it close to 0, so it is restored before
// the menu scene loads. The value of next is written to the profile before the load too.
void GameStateManager::leaveToMenus(int next) {
    show(loading, true);
    world().time().timeScale = 1;
    PlayerPrefsManager::SetNext(next);
    if (!world().loadScene(canvasSceneName))
        log::error("GameStateManager: cannot load the menu scene '{}'", canvasSceneName);
}

void GameStateManager::RetryButton() {
    DisplayAds();
    leaveToMenus(3);
}

void GameStateManager::MainMenuButton() {
    DisplayAds();
    leaveToMenus(0);
}

void GameStateManager::LevelsButton() {
    DisplayAds();
    leaveToMenus(3);
}

void GameStateManager::NextButton() {
    using P = PlayerPrefsManager;
    DisplayAds();
    // Only moves the selected level on; opening that level is the work of unlockNextStoryLevel
    // when the previous one was completed. A map other than 1 or 2 keeps its selection.
    if (P::GetMap() == 1)
        P::SetCurrentLevelOfStoryOne(nextLevel(P::GetCurrentLevelOfStoryOne()));
    else if (P::GetMap() == 2)
        P::SetCurrentLevelOfStoryTwo(nextLevel(P::GetCurrentLevelOfStoryTwo()));
    leaveToMenus(3);
}

}  // namespace zen
