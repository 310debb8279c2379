// A gameplay scene from the objective screen to the results and back to the menus.
#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "engine/input/input.hpp"
#include "gameplay_fixture.hpp"

using namespace zen;
using zen::test::GameplayScene;
using P = PlayerPrefsManager;

namespace {

// Finds the player by the profile name the fixture stored, which differs from the template's own
// name, Player. Returns null when nobody of that name exists, so callers assert before they
// dereference.
characterControls* spawnedPlayer(GameplayScene& s) {
    for (auto* c : s.world.findObjectsOfType<characterControls>(true))
        if (c->gameObject().name() == "Ace") return c;
    return nullptr;
}

}  // namespace

// Follows one survival match from the objective screen into play, then through a pause. The first
// half checks what is hidden before OkButton and shown after it; the second half checks that the
// clock counts whole seconds and stands still while paused.
TEST(GameplaySurvival, ObjectiveThenPlaySpawnsLocalPlayerAndRunsTheClockThroughAPause) {
    GameplayScene s(0);
    s.world.step(1 / 60.f);
    EXPECT_TRUE(s.gsm->gameObjectiveScreen->activeSelf());
    EXPECT_EQ(s.gsm->levelCash, 100);
    EXPECT_FALSE(s.gsm->timeBar->activeSelf());
    EXPECT_FALSE(s.gsm->leaderBoardPanel->activeSelf());
    EXPECT_EQ(s.gsm->killedText->text, "0");
    // The fixture creates all three preview cameras inactive, so the one that is on was switched
    // on by the level manager. Starting play turns it off again.
    EXPECT_EQ(s.activePreviewCams(), 1);
    EXPECT_EQ(spawnedPlayer(s), nullptr);

    s.gsm->OkButton();
    EXPECT_EQ(s.activePreviewCams(), 0);
    EXPECT_TRUE(s.gsm->timeBar->activeSelf());
    EXPECT_TRUE(s.gsm->gameplayScreen->activeSelf());
    EXPECT_FALSE(s.gsm->gameObjectiveScreen->activeSelf());
    characterControls* player = spawnedPlayer(s);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->enabled());
    EXPECT_TRUE(player->fpsCam->activeSelf());
    // The player's own head is switched off and the body and accessories only cast shadows, so the
    // first-person camera does not see the model while its shadow stays in the world.
    EXPECT_FALSE(player->head->gameObject().activeSelf());
    EXPECT_EQ(player->mesh->shadowCastingMode, ShadowCasting::ShadowsOnly);
    EXPECT_EQ(player->accessories[0]->shadowCastingMode, ShadowCasting::ShadowsOnly);
    // This is the fixture's player spawn point, not one of the opponent points, which lie at y =
    // 0.
    EXPECT_EQ(player->transform().position(), vec3(0, 1, -5));

    // The clock text drops the fraction, so 12.7 s reads 12 and not 13.
    s.seconds(12.7);
    EXPECT_EQ(s.gsm->timeText->text, "12");
    s.gsm->PauseGame();
    EXPECT_TRUE(s.gsm->gamePauseScreen->activeSelf());
    // The raw counter is compared as well as the text, since the text alone would hide a drift of
    // less than a second.
    const float frozen = s.gsm->survivalTimeCounter;
    s.seconds(30);
    EXPECT_EQ(s.gsm->survivalTimeCounter, frozen);
    EXPECT_EQ(s.gsm->timeText->text, "12");
    s.gsm->ResumeGame();
    EXPECT_FALSE(s.gsm->gamePauseScreen->activeSelf());
    // The clock goes on from where it stopped: 12.7 + 0.5 = 13.2 reads 13. Had the 30 paused
    // seconds counted, it would read 43.
    s.seconds(0.5);
    EXPECT_EQ(s.gsm->timeText->text, "13");
}

// In versus the counter stays at 0 and the clock label is not even written, so it keeps the empty
// text it was created with. The player still spawns, which shows that play did start.
TEST(GameplayVersus, HidesTheKillCounterAndNeverRunsTheClock) {
    GameplayScene s(1);
    s.world.step(1 / 60.f);
    EXPECT_FALSE(s.gsm->survivalKilledBar->activeSelf());
    s.gsm->OkButton();
    EXPECT_FALSE(s.gsm->timeBar->activeSelf());
    s.seconds(5);
    EXPECT_EQ(s.gsm->survivalTimeCounter, 0);
    EXPECT_EQ(s.gsm->timeText->text, "");
    EXPECT_NE(spawnedPlayer(s), nullptr);
}

// ShowSkipButton and CutSceneCompleted compete for the same place on the screen, and whichever
// comes first blocks the other. The two cases run them in opposite orders on a fresh scene each.
TEST(GameplayState, TheFirstCutSceneCallOfAnActivationWinsUntilReenabled) {
    struct Case { bool skipFirst; bool skipShown; bool playShown; };
    for (const Case c : {Case{true, true, false}, Case{false, false, true}}) {
        GameplayScene s(0, false);
        s.world.step(1 / 60.f);
        if (c.skipFirst) {
            s.gsm->ShowSkipButton();
            s.gsm->CutSceneCompleted();
        } else {
            s.gsm->CutSceneCompleted();
            s.gsm->ShowSkipButton();
        }
        EXPECT_EQ(s.gsm->skipButton->activeSelf(), c.skipShown) << c.skipFirst;
        EXPECT_EQ(s.gsm->playButton->activeSelf(), c.playShown) << c.skipFirst;
        // Disabling and enabling the controller lifts the block. In the first case play was
        // refused until here, and now the same call shows it.
        s.gsm->setEnabled(false);
        s.gsm->setEnabled(true);
        s.gsm->CutSceneCompleted();
        EXPECT_TRUE(s.gsm->playButton->activeSelf());
    }
}

// The second message comes 2 s after the first. If the first one's timer still ran, it would clear
// the text at 3 s, only 1 s into the second message. The checks fall 2.9 s and 3.05 s after the
// second message, on either side of its three seconds.
TEST(GameplayState, AStateMessageStaysAFullThreeSecondsAfterTheLastOne) {
    GameplayScene s(0, false);
    s.world.step(1 / 60.f);
    s.gsm->SetStateText("Viper12 is killed by Ace");
    s.seconds(2);
    s.gsm->SetStateText("Ghost3 is killed by Ace");
    s.seconds(2.9);
    EXPECT_EQ(s.gsm->stateText->text, "Ghost3 is killed by Ace");
    s.seconds(0.15);
    EXPECT_EQ(s.gsm->stateText->text, "");
}

// An enabled setting is stored as 3 and a disabled one as 0. The sound objects are switched as
// whole game objects, so the test reads their active state and not a volume.
TEST(GameplayState, SettingTogglesStoreFlagsAndSwitchTheSoundObjects) {
    GameplayScene s(0, false);
    P::SetAmbientSound(3);
    P::SetAmbientMusic(0);
    GameObject& click = s.world.createObject("Click");
    GameObject& music = s.world.createObject("Music");
    s.gsm->buttonAudioSource = &click.addComponent<AudioSource>();
    s.gsm->bgMusicAudioSource = &music.addComponent<AudioSource>();
    s.gsm->ambientSound = &s.world.createObject("SoundToggle").addComponent<Toggle>();
    s.gsm->ambientMusic = &s.world.createObject("MusicToggle").addComponent<Toggle>();
    // The toggles and audio sources are assigned after the controller was first enabled, so it has
    // to be enabled again to apply the stored flags to them.
    s.gsm->setEnabled(false);
    s.gsm->setEnabled(true);  // re-reads the profile
    EXPECT_TRUE(s.gsm->ambientSound->isOn());
    EXPECT_TRUE(click.activeSelf());
    EXPECT_FALSE(music.activeSelf());

    // The toggle is changed without its notification and the handler is then called by hand, so
    // the handler runs exactly once and reads the new state itself.
    s.gsm->ambientSound->setIsOnWithoutNotify(false);
    s.gsm->Set_AmbientSound();
    EXPECT_EQ(P::GetAmbientSound(), 0);
    EXPECT_FALSE(click.activeSelf());
    s.gsm->ambientSound->setIsOnWithoutNotify(true);
    s.gsm->Set_AmbientSound();
    EXPECT_EQ(P::GetAmbientSound(), 3);
    EXPECT_TRUE(click.activeSelf());

    GameObject& target = s.world.createObject("Target");
    target.setActive(false);
    GameStateManager::ToggleObject(&target);
    EXPECT_TRUE(target.activeSelf());
    GameStateManager::ToggleObject(&target);
    EXPECT_FALSE(target.activeSelf());
    // There is nothing to compare here; the check is that a null target returns without a crash.
    GameStateManager::ToggleObject(nullptr);
}

// ---- results and rewards ----

TEST(GameplayResults, PlayerDeathPaysWhatTheRewardsTableSays) {
    {
        // Survival pays 20 for each kill and 1 for each whole second: 4 * 20 + 65 = 145. Each half
        // of this test has its own block, so that the first scene has let go of the global store
        // before the second sets its own.
        GameplayScene s(0);
        s.world.step(1 / 60.f);
        s.gsm->OkButton();
        for (int i = 0; i < 4; ++i) s.gsm->PlayerKilledAnEnemy();
        s.seconds(65.9);
        s.gsm->FinishedSurvivalMode(2);
        s.gsm->HowMuchPlayerKilled(4);
        // The argument 2 is the delay in seconds before the results: they are hidden at 1.9 s and
        // shown at 2.1 s. The time shown is still 65, so the delay is not counted as survived.
        s.seconds(1.9);
        EXPECT_FALSE(s.gsm->survivalResultScreen->activeSelf());
        s.seconds(0.2);
        EXPECT_TRUE(s.gsm->survivalResultScreen->activeSelf());
        EXPECT_EQ(s.gsm->surviedText->text, "65");
        EXPECT_EQ(s.gsm->survivalKillText->text, "4");
        EXPECT_EQ(s.gsm->cashEarned->text, "Cash Earned : 145");
        EXPECT_EQ(P::GetCash(), 145);
        // Time is almost stopped but not zero once the results are up.
        EXPECT_FLOAT_EQ(s.world.time().timeScale, 1e-7f);
    }
    {
        // Versus pays 30 for each kill and nothing for time: 7 * 30 = 210 although ten seconds
        // were played. The labels that show numbers in survival carry fixed phrases here.
        GameplayScene s(1);
        s.world.step(1 / 60.f);
        s.gsm->OkButton();
        s.seconds(10);
        s.gsm->FinishedSurvivalMode(2);
        s.gsm->HowMuchPlayerKilled(7);
        s.seconds(2.1);
        EXPECT_EQ(s.gsm->survivalKillText->text, "GameOver");
        EXPECT_EQ(s.gsm->surviedText->text, "Try Again");
        EXPECT_FALSE(s.gsm->surviedTextInfo->gameObject().activeSelf());
        EXPECT_EQ(s.gsm->cashEarned->text, "Cash Earned : 210");
        EXPECT_EQ(P::GetCash(), 210);
    }
}

// The money is booked together with the screen, not when the call is made: at 1.4 s cash is still
// 0, at 1.55 s it is 10 * 30 = 300.
TEST(GameplayResults, SurvivalCompletePaysThirtyPerKillAfterItsDelay) {
    GameplayScene s(0, false, 1);
    s.world.step(1 / 60.f);
    s.gsm->SurvivalComplete(1.5f, 10);
    s.seconds(1.4);
    EXPECT_FALSE(s.gsm->levelCompletedScreen->activeSelf());
    EXPECT_EQ(P::GetCash(), 0);
    s.seconds(0.15);
    EXPECT_TRUE(s.gsm->levelCompletedScreen->activeSelf());
    EXPECT_EQ(P::GetCash(), 300);
    EXPECT_EQ(s.gsm->currentEarnedCash->text, "Cash earned : 300");
    EXPECT_EQ(P::GetLevelsOfStory_One(), 0);  // no unlock in this flow
}

TEST(GameplayResults, LevelCompletionUnlocksOnlyFromTheHighestUnlockedLevel) {
    // A row holds the story map, the level being played, the highest unlocked level, and the
    // unlocked levels expected afterwards for story one and story two.
    struct Case { int map, current, unlocked, expectOne, expectTwo; };
    // Map 1: first completion of 3 with 3 unlocked opens 4; replaying 2 with 4 unlocked opens nothing.
    // Map 2: only the story-two keys move. A damaged profile's largest int stays instead of wrapping.
    constexpr int kMax = std::numeric_limits<int>::max();
    for (const Case c : {Case{1, 3, 3, 4, 5}, Case{1, 2, 4, 4, 5}, Case{2, 5, 5, 3, 6},
                         Case{1, kMax, kMax, kMax, 5}}) {
        GameplayScene s(0, false, c.map);
        // The story that is not under test gets fixed values, 3 for story one and 5 for story two.
        // An unlock written to the wrong story's key would therefore show up as 4 or 6.
        P::SetCurrentLevelOfStoryOne(c.map == 1 ? c.current : 3);
        P::SetLevelsOfStory_One(c.map == 1 ? c.unlocked : 3);
        P::SetCurrentLevelOfStoryTwo(c.map == 2 ? c.current : 5);
        P::SetLevelsOfStory_Two(c.map == 2 ? c.unlocked : 5);
        s.world.step(1 / 60.f);
        s.gsm->SetCurrentLevelObjective(s.world.createObject("Level").addComponent<LevelManager>());
        // The mission itself is worth 100, and this adds 25 to it, which gives the 125 expected
        // below.
        s.gsm->CalculateCashForLevel(25);
        s.gsm->LevelCompleted(0.5f);
        s.seconds(0.55);
        EXPECT_EQ(P::GetLevelsOfStory_One(), c.expectOne) << c.map << c.current;
        EXPECT_EQ(P::GetLevelsOfStory_Two(), c.expectTwo) << c.map << c.current;
        EXPECT_EQ(P::GetCash(), 125);
        EXPECT_EQ(s.gsm->currentEarnedCash->text, "Cash earned : 125");
        EXPECT_TRUE(s.gsm->levelCompletedScreen->activeSelf());
    }
}

// The counter starts at 1 from the fixture, so the first and third completions ask nothing and the
// second and fourth do.
TEST(GameplayResults, RateRequestOnEverySecondCompletionUntilAnswered) {
    GameplayScene s(0, false, 1);
    s.world.step(1 / 60.f);
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) {
        // The screen is put away before each completion, so a true in the list means that this
        // very call opened it.
        s.gsm->gameRateScreen->setActive(false);
        s.gsm->LevelCompleted();
        shown.push_back(s.gsm->gameRateScreen->activeSelf());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
    // With 3 stored as the answer no completion asks again. Two are tried because without an
    // answer one of any two in a row would ask.
    P::SetRateGame(3);
    for (int i = 0; i < 2; ++i) {
        s.gsm->gameRateScreen->setActive(false);
        s.gsm->LevelCompleted();
        EXPECT_FALSE(s.gsm->gameRateScreen->activeSelf());
    }
}

// The reward can arrive in two ways, by a direct callback or through a flag polled in the frame
// update. Each block checks that the mission's 100 is paid once more and no further.
TEST(GameplayResults, DoubledRewardPaysTheMissionAgainThroughEitherSdk) {
    // Video-ads SDK: its result callback pays directly.
    {
        GameplayScene s(0, false, 1);
        auto& ads = s.world.createObject("Ads").addComponent<AdsManager>();
        // The test keeps its own reference to the fake, so it can read the counters and run the
        // stored callback after handing it to the manager.
        auto net = std::make_shared<test::FakeAdNetworks>();
        net->vexelReady = true;
        ads.networks = net;
        s.world.step(1 / 60.f);
        s.gsm->SetCurrentLevelObjective(s.world.createObject("Level").addComponent<LevelManager>());
        s.gsm->LevelCompleted();
        EXPECT_EQ(P::GetCash(), 100);
        s.gsm->DoubleRewardVideo();
        ASSERT_TRUE(net->pendingResult);
        net->pendingResult(ShowResult::Finished);
        EXPECT_EQ(P::GetCash(), 200);
        EXPECT_EQ(s.gsm->currentEarnedCash->text, "Cash earned : 200");
        EXPECT_FALSE(s.gsm->doubleRewardBtn->activeSelf());
        EXPECT_EQ(s.dialog->infoText->text, "Doubled the reward");
        // A second video that is skipped pays nothing: cash stays at 200 and the dialog reports
        // that there was no video.
        s.gsm->DoubleRewardVideo();
        net->pendingResult(ShowResult::Skipped);
        EXPECT_EQ(P::GetCash(), 200);
        EXPECT_EQ(s.dialog->infoText->text, "No video found! Try again later.");
    }
    // Display-ads SDK: the reward raises a flag that the controller consumes once, on its next frame.
    {
        GameplayScene s(0, false, 1);
        auto& ads = s.world.createObject("Ads").addComponent<AdsManager>();
        auto net = std::make_shared<test::FakeAdNetworks>();
        // The other network's vexelReady keeps its default of false, so the request goes on to
        // this one.
        net->rewardedLoaded = true;
        ads.networks = net;
        s.world.step(1 / 60.f);
        s.gsm->SetCurrentLevelObjective(s.world.createObject("Level").addComponent<LevelManager>());
        s.gsm->LevelCompleted();
        s.gsm->DoubleRewardVideo();
        EXPECT_EQ(net->rewardedShows, 1);
        // Called by hand as the SDK would call it. It only raises the flag, so cash is still 100
        // until the controller's next update.
        ads.HandleRewardBasedVideoRewarded(1, "coins");
        EXPECT_TRUE(ads.doubleReward);
        EXPECT_EQ(P::GetCash(), 100);
        s.world.step(1 / 60.f);
        EXPECT_FALSE(ads.doubleReward);
        EXPECT_EQ(P::GetCash(), 200);
        // One more frame proves that the flag was cleared when it was used; otherwise the reward
        // would be paid in each frame.
        s.world.step(1 / 60.f);
        EXPECT_EQ(P::GetCash(), 200);
    }
    // Neither SDK has a video.
    {
        GameplayScene s(0, false, 1);
        s.world.step(1 / 60.f);
        // There is no ad manager in this scene at all, so the request has to fail with a message
        // and not reach for a missing object.
        s.gsm->DoubleRewardVideo();
        EXPECT_EQ(s.dialog->infoText->text, "Video Failed to load");
        EXPECT_TRUE(s.dialog->infoDialogeMenu->activeSelf());
        s.dialog->HideDialoges();
        // The offer was created active, so closing the dialog is what hid it.
        EXPECT_FALSE(s.gsm->doubleReward->activeSelf());
    }
}

TEST(GameplayResults, SkippedLevelCompletesAndItsDialogClosesTheListedPanels) {
    GameplayScene s(0, false, 1);
    s.world.step(1 / 60.f);
    // These three panels are opened by hand. The fourth, the skip offer, is already active from
    // the fixture.
    for (auto* p : {&s.gsm->gameObjectiveScreen, &s.gsm->survivalResultScreen, &s.gsm->gamePauseScreen})
        (*p)->setActive(true);
    s.gsm->SetCurrentLevelObjective(s.world.createObject("Level").addComponent<LevelManager>());
    s.gsm->SkipTheLevel();
    EXPECT_EQ(s.dialog->infoText->text, "Level Completed !");
    EXPECT_TRUE(s.gsm->levelCompletedScreen->activeSelf());
    EXPECT_EQ(P::GetCash(), 100);
    // This copies the pointer and not the list, so the last check can see that the dialog emptied
    // the very list it was given.
    const auto handed = s.dialog->extraDialogesToHide;
    EXPECT_EQ(handed->size(), 4u);
    s.dialog->HideDialoges();
    for (auto* p : {&s.gsm->gameObjectiveScreen, &s.gsm->skipLevel, &s.gsm->survivalResultScreen,
                    &s.gsm->gamePauseScreen})
        EXPECT_FALSE((*p)->activeSelf()) << (*p)->name();
    // The results screen is not on the list and has to stay open when the dialog closes.
    EXPECT_TRUE(s.gsm->levelCompletedScreen->activeSelf());
    EXPECT_TRUE(handed->empty());
}

// Runs each button through a member pointer, with and without an ad manager. Retry, Levels and
// Next leave 3 for the menus to read and MainMenu leaves 0; only Next moves the current level,
// from 5 to 6.
TEST(GameplayResults, EveryLeavingButtonShowsAnAdResetsTimeAndLoadsTheMenus) {
    struct Case { const char* name; void (GameStateManager::*button)(); int next; int storyOneAfter; };
    for (const Case c : {Case{"Retry", &GameStateManager::RetryButton, 3, 5},
                         Case{"MainMenu", &GameStateManager::MainMenuButton, 0, 5},
                         Case{"Levels", &GameStateManager::LevelsButton, 3, 5},
                         Case{"Next", &GameStateManager::NextButton, 3, 6}}) {
        for (bool withAds : {false, true}) {
            GameplayScene s(0, false, 1);
            P::SetCurrentLevelOfStoryOne(5);
            std::shared_ptr<test::FakeAdNetworks> net;
            if (withAds) {
                GameObject& adsObj = s.world.createObject("Ads");
                // The ad object is kept across the scene load that the button triggers.
                s.world.dontDestroyOnLoad(adsObj);
                net = std::make_shared<test::FakeAdNetworks>();
                adsObj.addComponent<AdsManager>().networks = net;
            }
            s.world.step(1 / 60.f);
            s.gsm->LevelCompleted();
            // Completing the level may show an ad of its own, so the count is taken here and the
            // button is judged by the one show it adds.
            const int adsAfterResults = net ? net->interstitialShows : 0;
            ((*s.gsm).*(c.button))();
            EXPECT_TRUE(s.gsm->loading->activeSelf()) << c.name;
            EXPECT_EQ(s.world.time().timeScale, 1.0f) << c.name;
            EXPECT_EQ(P::GetNext(), c.next) << c.name;
            EXPECT_EQ(P::GetCurrentLevelOfStoryOne(), c.storyOneAfter) << c.name;
            if (net) {
                EXPECT_EQ(net->interstitialShows, adsAfterResults + 1) << c.name;
            }
            // The button only asks for the load, and the menus replace the scene in this step. The
            // controller's own state therefore has to be checked above; after this only the world,
            // the counter and the static instance are read.
            s.world.step(1 / 60.f);
            EXPECT_EQ(s.world.activeScene().name(), "Menus") << c.name;
            EXPECT_EQ(s.menusLoaded, 1) << c.name;
            EXPECT_FALSE(GameStateManager::instance) << c.name;
        }
    }
}

// ---- spawners and the scoreboard ----

TEST(GameplaySpawners, SurvivalKeepsTheCrowdAndReplacesOnlyAtFourOrFewer) {
    GameplayScene s(0);
    auto keys = std::make_shared<ScriptedDevice>();
    s.world.input().addDevice(keys);
    // The first crowd is due after a delay: nobody at 0.4 s, five opponents at 0.55 s.
    s.seconds(0.4);
    EXPECT_EQ(s.opponents().size(), 0u);
    s.seconds(0.15);
    ASSERT_EQ(s.opponents().size(), 5u);
    EXPECT_EQ(s.survival->activeBots.size(), 5u);

    // The spawner is told of the death while the object still exists, and only then is the object
    // destroyed. Needs at least one living opponent, since front() of an empty list is undefined.
    auto kill = [&] {
        GameObject& victim = s.opponents().front()->gameObject();
        s.survival->OnBotDie(victim);
        s.world.destroy(victim);
    };
    kill();
    // After one frame the gap is still open, which shows that a replacement is delayed and not
    // spawned at once.
    s.world.step(1 / 60.f);
    EXPECT_EQ(s.opponents().size(), 4u);
    s.seconds(0.5);
    EXPECT_EQ(s.opponents().size(), 5u);

    for (int i = 0; i < 2; ++i) {  // key I, twice
        // The key goes up for a frame between the presses, so the second press counts as a new
        // one. Each adds one opponent, 5 + 2 = 7.
        keys->setKey(Key::I, true);
        s.world.step(1 / 60.f);
        keys->setKey(Key::I, false);
        s.world.step(1 / 60.f);
    }
    s.seconds(0.6);
    ASSERT_EQ(s.opponents().size(), 7u);
    // From 7 these deaths leave 6 and then 5, both above four, so nobody is replaced.
    kill();
    kill();
    s.seconds(0.6);
    EXPECT_EQ(s.opponents().size(), 5u);
    // This death leaves 4, which brings one replacement and makes it 5 again.
    kill();
    s.seconds(0.6);
    EXPECT_EQ(s.opponents().size(), 5u);
}

// Three quick deaths leave two opponents and all three are replaced, with no limit on the crowd as
// in survival. Afterwards the names are checked against the template's list.
TEST(GameplaySpawners, VersusReplacesEveryDeathAndBotsCarryListNamesWithANumber) {
    GameplayScene s(1);
    s.seconds(0.6);
    ASSERT_EQ(s.opponents().size(), 5u);
    // The fake opponents register themselves only in survival, so this list stays empty although
    // five of them exist.
    EXPECT_TRUE(s.versus->activeBots.empty());
    for (int i = 0; i < 3; ++i) {
        // opponents() skips objects waiting for destruction, so each round picks another victim
        // even though no frame runs in between.
        GameObject& victim = s.opponents().front()->gameObject();
        s.versus->OnBotDie(victim);
        s.world.destroy(victim);
    }
    s.seconds(0.6);
    EXPECT_EQ(s.opponents().size(), 5u);

    // A name from the list followed by a number from 0 to 99 without a leading zero: Viper7 and
    // Ghost42 match, Ghost07 does not.
    const std::regex pattern("(Viper|Ghost)([0-9]|[1-9][0-9])");
    for (SetName* bot : s.opponents()) {
        EXPECT_TRUE(std::regex_match(bot->myName, pattern)) << bot->myName;
        EXPECT_EQ(bot->gameObject().name(), bot->myName);
    }
    s.gsm->OkButton();
    s.world.step(1 / 60.f);
    ASSERT_NE(s.world.find("Ace"), nullptr);
    EXPECT_TRUE(s.world.find("Ace")->getComponent<SetName>()->isPlayer);
}

TEST(GameplaySpawners, MissingSpawnPointsOrTemplatesLogAndSpawnNothing) {
    GameplayScene s(0);
    // The lists are emptied before the first frame, so the spawners meet them empty on their first
    // attempt.
    s.survival->spawns.clear();
    s.survival->spawnsPlayer.clear();
    log::Capture capture;
    s.seconds(0.6);
    EXPECT_EQ(s.opponents().size(), 0u);
    s.gsm->OkButton();
    EXPECT_EQ(spawnedPlayer(s), nullptr);
    EXPECT_TRUE(capture.contains("no player spawn points"));
    EXPECT_TRUE(capture.contains("no opponent spawn points"));

    // A story scene without spawners or level manager: nothing to dereference.
    GameplayScene story(0, false);
    story.seconds(0.1);
    // This scene has null spawners and no level manager, and play still has to begin.
    story.gsm->OkButton();
    EXPECT_TRUE(story.gsm->gameplayScreen->activeSelf());
}

// Rows are sorted again after a kill and not when a fighter registers. Ids are given out in order
// of registration and stay with the fighter, while the position in enemies is the rank.
TEST(GameplayBoard, ReSortsStablyByKillsAndLabelsRanks) {
    GameplayScene s(1, false);
    // The name list is filled before the scope closes. It holds a single name, but a number is
    // added to it, so the checks compare with myName and not with the bare letter.
    auto fighter = [&](const char* name) -> SetName& {
        World::ConstructionScope scope(s.world);
        auto& tag = s.world.createObject("f").addComponent<SetName>();
        tag.names = {name};
        return tag;
    };
    SetName& a = fighter("A");
    SetName& b = fighter("B");
    s.world.step(1 / 60.f);
    ASSERT_EQ(s.gsm->enemies.size(), 2u);
    EXPECT_EQ(a.myID, 0);
    EXPECT_EQ(b.myID, 1);
    EXPECT_EQ(s.gsm->enemies[1]->playerIndex->text, "#");  // not sorted on registration

    // A goes to 3 first and B then draws level. With equal scores the earlier order is kept, so A
    // stays first until B's fourth kill.
    for (int i = 0; i < 3; ++i) a.KilledSomeone();
    for (int i = 0; i < 2; ++i) b.KilledSomeone();
    b.KilledSomeone();  // ties A at 3: A reached it first and stays ahead
    EXPECT_EQ(s.gsm->enemies[0]->myName, a.myName);
    EXPECT_EQ(s.gsm->enemies[0]->playerIndex->text, "1 - ");
    b.KilledSomeone();
    EXPECT_EQ(s.gsm->enemies[0]->myName, b.myName);
    EXPECT_EQ(s.gsm->enemies[0]->playerIndex->text, "1 - ");
    EXPECT_EQ(s.gsm->enemies[0]->playerScore->text, "4");
    EXPECT_EQ(s.gsm->enemies[1]->playerIndex->text, "2 - ");
    // The rows are also reordered under the panel, so the first child belongs to the leader.
    EXPECT_EQ(s.panel->transform().child(0).gameObject().getComponent<SetPlayerInfo>()->id, b.myID);

    // A dies: its row and score stay; a newcomer gets a new row and id.
    s.world.destroy(a.gameObject());
    SetName& c = fighter("C");
    s.world.step(1 / 60.f);
    // The id is 2 and not the freed 0, so kills of the newcomer cannot be added to the dead
    // fighter's row.
    EXPECT_EQ(c.myID, 2);
    ASSERT_EQ(s.gsm->enemies.size(), 3u);
    // The order is now B with 4, the dead A with 3 and C with none yet. C's first kill leaves it
    // third, with a label to match.
    EXPECT_EQ(s.gsm->enemies[1]->myScore, 3);
    c.KilledSomeone();
    EXPECT_EQ(s.gsm->enemies[2]->myScore, 1);
    EXPECT_EQ(s.gsm->enemies[2]->playerIndex->text, "3 - ");
}
