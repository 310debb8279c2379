// The small gameplay components: the info dialog, arena set-up, the briefing, the fail countdown, slow
// motion, the scripted camera, and the settings and ad pieces the results screens call.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/gameplay/LeveFailWaitRadial.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/gameplay/LevelObjective.hpp"
#include "game/gameplay/SCLevel01.hpp"
#include "game/gameplay/SlowMotionAbility.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/Test_PlayerSpawn.hpp"
#include "game/menus/SenstivitySettings.hpp"
#include "game/menus/Splash.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/ProfileEvents.hpp"
#include "game/misc/TextTyper.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/mouseLook.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/probe.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

struct Fixture {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    Fixture() {
        PlayerPrefs::setStore(store);
        world.random().setSeed(77);
    }
    ~Fixture() { PlayerPrefs::setStore(nullptr); }
    GameObject& obj(const char* name, bool active = true) {
        GameObject& g = world.createObject(name);
        g.setActive(active);
        return g;
    }
    void seconds(double s) { test::run(world, static_cast<int>(s * 60.0 + 0.5)); }
};

}  // namespace

TEST(GameplayInfoDialog, CloseHidesRememberedPanelsAndEmptiesTheHandedList) {
    Fixture f;
    auto& dialog = f.obj("Dialog").addComponent<InfoDialoge>();
    dialog.infoText = &f.obj("Text").addComponent<Text>();
    dialog.infoDialogeMenu = &f.obj("Panel", false);
    GameObject& extra = f.obj("Extra");
    GameObject& a = f.obj("A");
    GameObject& b = f.obj("B");
    auto list = std::make_shared<ObjectList>(ObjectList{&a, &b});

    dialog.ShowInformation("first", &extra);
    dialog.ShowInformation("second", list);
    dialog.ShowInformation("third");  // no extras: the remembered ones stay
    EXPECT_EQ(dialog.infoText->text, "third");
    EXPECT_TRUE(dialog.infoDialogeMenu->activeSelf());
    dialog.HideDialoges();
    EXPECT_FALSE(dialog.infoDialogeMenu->activeSelf());
    EXPECT_FALSE(extra.activeSelf());
    EXPECT_FALSE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    EXPECT_TRUE(list->empty());

    // Nothing remembered any more: a later close hides only the dialog.
    extra.setActive(true);
    dialog.ShowInformation("fourth");
    dialog.HideDialoges();
    EXPECT_TRUE(extra.activeSelf());
    dialog.ShowInformation("fifth", std::shared_ptr<ObjectList>{});  // logged, no crash
}

TEST(GameplayInfoDialog, ClosingOnTheSplashScreenFinishesTheConsentStep) {
    Fixture f;
    Splash* splash = nullptr;
    InfoDialoge* dialog = nullptr;
    {
        World::ConstructionScope scope(f.world);
        splash = &f.obj("Splash").addComponent<Splash>();
        splash->gdprPanel = &f.obj("Consent", false);
        splash->loadingScreen = &f.obj("Loading", false);
        dialog = &f.obj("Dialog").addComponent<InfoDialoge>();
        dialog->infoDialogeMenu = &f.obj("Panel", false);
    }
    f.world.step(1 / 60.f);
    ASSERT_FALSE(splash->loadingScreen->activeSelf());
    dialog->ShowInformation("Please choose");
    dialog->HideDialoges();
    EXPECT_FALSE(splash->gdprPanel->activeSelf());
    EXPECT_TRUE(splash->loadingScreen->activeSelf());
}

TEST(GameplayArenaSetUp, LevelLoaderActivatesSceneryAndTheModeSetUp) {
    struct Case { int mode; bool testing; bool survival; bool versus; };
    for (const Case c : {Case{0, false, true, false}, Case{1, false, false, true}, Case{2, false, false, true},
                         Case{0, true, false, false}, Case{1, true, false, false}}) {
        Fixture f;
        P::SetGameMode(c.mode);
        auto& loader = f.obj("Loader").addComponent<LevelLoader>();
        loader.environment = &f.obj("Env", false);
        loader.survivalLevel = &f.obj("Survival", false);
        loader.vSLevel = &f.obj("VS", false);
        loader.testingGame = c.testing;
        f.world.step(1 / 60.f);
        EXPECT_TRUE(loader.environment->activeSelf());
        EXPECT_EQ(loader.survivalLevel->activeSelf(), c.survival) << c.mode << c.testing;
        EXPECT_EQ(loader.vSLevel->activeSelf(), c.versus) << c.mode << c.testing;
    }
}

TEST(GameplayArenaSetUp, LevelManagerShowsOnePreviewAndSpawnsOnlyInKnownModes) {
    for (int mode : {0, 2}) {
        Fixture f;
        P::SetGameMode(mode);
        f.obj("GSM").addComponent<GameStateManager>();
        auto& spawnerObj = f.obj("Spawner");
        auto& survival = spawnerObj.addComponent<SurvivalMode>();
        survival.enemiesInStart = 0;
        survival.spawnsPlayer.emplace_back(&spawnerObj.transform());
        survival.player = makePrefab("Hero", [](GameObject& root) {
            root.addComponent<characterControls>().setEnabled(false);
        });
        auto& level = f.obj("Level").addComponent<LevelManager>();
        std::vector<GameObject*> cams;
        for (const char* n : {"C0", "C1", "C2"}) {
            cams.push_back(&f.obj(n, false));
            level.cameras.emplace_back(cams.back());
        }
        level.survivalMode = &survival;
        f.world.step(1 / 60.f);
        int active = 0;
        for (auto* c : cams) active += c->activeSelf();
        EXPECT_EQ(active, 1);
        EXPECT_EQ(GameStateManager::instance->currentActiveLevel.get(), &level);
        GameStateManager::instance->OkButton();
        EXPECT_FALSE(level.previewCamera()->activeSelf());
        EXPECT_EQ(f.world.find("Hero(Clone)") != nullptr, mode == 0) << mode;
    }
}

TEST(GameplayArenaSetUp, TestPlayerSpawnPlacesThePlayerAndOneBot) {
    Fixture f;
    auto& spawner = f.obj("Spawner").addComponent<Test_PlayerSpawn>();
    GameObject& point = f.obj("Point");
    point.transform().setPosition(vec3{4, 0, 2});
    spawner.spawns.emplace_back(&point.transform());
    spawner.player = makePrefab("Hero", [](GameObject& root) {
        auto& cc = root.addComponent<characterControls>();
        cc.setEnabled(false);
        cc.fpsCam = &root.addChild("Cam");
        cc.fpsCam->setActive(false);
    });
    spawner.bot = makePrefab("Bot", [](GameObject&) {});
    f.world.step(1 / 60.f);
    GameObject* hero = f.world.find("Hero(Clone)");
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->getComponent<characterControls>()->enabled());
    EXPECT_TRUE(hero->getComponent<characterControls>()->fpsCam->activeSelf());
    ASSERT_NE(f.world.find("Bot(Clone)"), nullptr);
    EXPECT_EQ(f.world.find("Bot(Clone)")->transform().position(), vec3(4, 0, 2));
}

TEST(GameplayBriefing, ShowsMissionNumberAndTheStoryLinesFigures) {
    GameData data;
    data.levelObjectives_StoryOne = {"Clear the yard", "Hold the bridge"};
    data.levelObjectives_StoryTwo = {"Find the pilot"};
    data.levelCash_StoryOne = {150, 200};
    data.levelCash_StoryTwo = {400};
    data.levelExperience_StoryOne = {10, 20};
    data.levelExperience_StoryTwo = {35};
    data.energyCostOfLevel_StoryOne = {1, 2};
    data.energyCostOfLevel_StoryTwo = {3};
    struct Case { int map; int index; const char* mission; const char* typed; const char* exp; const char* cash; const char* energy; };
    for (const Case c : {Case{1, 0, "Mission No. 1", "Clear the yard", "Exp +10", "Reward 150", "1"},
                         Case{2, 0, "Mission No. 1", "Find the pilot", "Exp +35", "Reward 400", "3"},
                         Case{1, 1, "Mission No. 2", "Hold the bridge", "Exp +20", "Reward 200", "2"},
                         Case{0, 0, "Mission No. 1", "", "", "", ""},
                         Case{2, 5, "Mission No. 6", "", "", "", ""}}) {
        Fixture f;
        P::SetSMap(c.map);
        auto& brief = f.obj("Brief").addComponent<LevelObjective>();
        brief.gameData = &data;
        brief.missionCounterText = &f.obj("M").addComponent<Text>();
        brief.expText = &f.obj("E").addComponent<Text>();
        brief.levelCashText = &f.obj("C").addComponent<Text>();
        brief.energyCost = &f.obj("N").addComponent<Text>();
        GameObject& typerObj = f.obj("Typer");
        auto& typer = typerObj.addComponent<TextTyper>();
        typer.letterPause = 0.01f;
        typer.textt = &f.obj("Objective").addComponent<Text>();
        brief.objectiveText = &typer;
        f.world.step(1 / 60.f);
        brief.SetObjectiveIndex(c.index);
        f.seconds(0.5);
        EXPECT_EQ(brief.missionCounterText->text, c.mission) << c.map << c.index;
        EXPECT_EQ(typer.textt->text, c.typed) << c.map << c.index;
        EXPECT_EQ(brief.expText->text, c.exp);
        EXPECT_EQ(brief.levelCashText->text, c.cash);
        EXPECT_EQ(brief.energyCost->text, c.energy);
    }
}

TEST(GameplayFailCountdown, RaisesItsEventOnceAfterFiveSecondsAndNotAfterStop) {
    Fixture f;
    int raised = 0;
    const int id = LeveFailWaitRadial::Radial.addListener([&] { ++raised; });
    GameObject& holder = f.obj("Countdown", false);
    auto& countdown = holder.addComponent<LeveFailWaitRadial>();
    countdown.radial = &f.obj("Radial", false).addComponent<Image>();
    holder.setActive(true);
    EXPECT_TRUE(countdown.radial->gameObject().activeSelf());
    f.seconds(4.9);
    EXPECT_EQ(raised, 0);
    EXPECT_NEAR(countdown.radial->fillAmount(), 0.02f, 0.01f);
    f.seconds(0.2);
    EXPECT_EQ(raised, 1);
    f.seconds(3);
    EXPECT_EQ(raised, 1);

    holder.setActive(false);
    holder.setActive(true);  // restarts from a full radial
    EXPECT_FLOAT_EQ(countdown.radial->fillAmount(), 1.0f);
    f.seconds(2);
    countdown.Stop();
    EXPECT_FALSE(countdown.radial->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(countdown.radial->fillAmount(), 1.0f);
    f.seconds(6);
    EXPECT_EQ(raised, 1);
    LeveFailWaitRadial::Radial.removeListener(id);
}

TEST(GameplaySlowMotion, SlowsTimeThenRechargesAndStopLeavesTheScale) {
    Fixture f;
    GameObject& buttonObj = f.obj("SlowButton");
    auto& button = buttonObj.addComponent<Button>();
    auto& ability = buttonObj.addComponent<SlowMotionAbility>();
    ability.abilityFB = &f.obj("Fill", false).addComponent<Image>();
    ability.speed = 0.5f;       // 2 s of scaled time per burst
    ability.timeForWait = 3;
    f.world.step(1 / 60.f);

    ability.SlowMotion();
    EXPECT_FLOAT_EQ(f.world.time().timeScale, 0.4f);
    EXPECT_FALSE(button.interactable);
    EXPECT_TRUE(ability.abilityFB->gameObject().activeSelf());
    f.seconds(4.9);  // 1.96 s of scaled time
    EXPECT_TRUE(ability.startAbility);
    f.seconds(0.2);
    EXPECT_FALSE(ability.startAbility);
    EXPECT_FLOAT_EQ(f.world.time().timeScale, 1.0f);
    EXPECT_TRUE(button.interactable);
    EXPECT_FALSE(ability.abilityFB->gameObject().activeSelf());

    ability.SlowMotion();  // recharging: ignored
    EXPECT_FALSE(ability.startAbility);
    f.seconds(3.05);
    ability.SlowMotion();
    EXPECT_TRUE(ability.startAbility);
    f.seconds(0.5);
    ability.Stop();
    EXPECT_FLOAT_EQ(f.world.time().timeScale, 0.4f);
    EXPECT_TRUE(button.interactable);
    EXPECT_FALSE(ability.startAbility);
    EXPECT_GT(ability.time, 0);
}

TEST(GameplayScriptedCamera, TurnsTowardsThePointOfInterestWithoutOvershoot) {
    Fixture f;
    auto& cam = f.obj("Cam").addComponent<SCLevel01>();
    GameObject& right = f.obj("Right");
    right.transform().setPosition(vec3{10, 0, 0});
    GameObject& ahead = f.obj("Ahead");
    ahead.transform().setPosition(vec3{0, 0, 10});
    cam.lookAtObjects = {&ahead.transform(), &right.transform()};
    cam.NextObject(1);
    float last = 180;
    for (int i = 0; i < 60; ++i) {
        f.world.step(1 / 60.f);
        const float left = math::angle(cam.transform().forward(), vec3{1, 0, 0});
        EXPECT_LE(left, last + 1e-3f);
        last = left;
    }
    EXPECT_LT(last, 1.0f);
    cam.NextObject(7);  // no such point: the camera holds still
    const quat held = cam.transform().rotation();
    f.world.step(1 / 60.f);
    EXPECT_EQ(cam.transform().rotation(), held);
}

TEST(GameplayCalledPieces, TopBarAndSensitivityReadTheProfile) {
    Fixture f;
    P::SetCash(420);
    P::SetPlayerName("Nova");
    P::SetSensitivity(3);
    auto& bar = f.obj("Bar", false).addComponent<TopBarScript>();
    bar.cashText = &f.obj("Cash").addComponent<Text>();
    bar.nameText = &f.obj("Name").addComponent<Text>();
    bar.gameObject().setActive(true);
    EXPECT_EQ(bar.cashText->text, "420");
    EXPECT_EQ(bar.nameText->text, "Nova");
    // A cash change told on the world reaches a bar that shows; a hidden one reads it when it comes back.
    P::SetCash(80);  // adds
    f.world.events().publish(CashChanged{});
    EXPECT_EQ(bar.cashText->text, "500");
    bar.gameObject().setActive(false);
    P::DeductCash(100);
    f.world.events().publish(CashChanged{});
    EXPECT_EQ(bar.cashText->text, "500");
    EXPECT_EQ(f.world.events().subscriberCount<CashChanged>(), 0);
    bar.gameObject().setActive(true);
    EXPECT_EQ(bar.cashText->text, "400");

    auto& look = f.obj("FpsCam").addComponent<mouseLook>();
    auto& sens = f.obj("Sens", false).addComponent<SenstivitySettings>();
    sens.slider = &f.obj("Slider").addComponent<Slider>();
    sens.slider->setMaxValue(10);
    sens.settingText = &f.obj("Label").addComponent<Text>();
    sens.gameObject().setActive(true);
    EXPECT_EQ(sens.settingText->text, "3");
    EXPECT_FLOAT_EQ(sens.slider->value(), 3);
    EXPECT_FLOAT_EQ(look.sensitivity, 3);
    for (const auto& [moved, stored] : {std::pair{4.5f, 4}, {5.5f, 6}, {7.2f, 7}}) {
        sens.slider->setValueWithoutNotify(moved);
        sens.Test();
        EXPECT_EQ(P::GetSensitivity(), stored) << moved;
        EXPECT_FLOAT_EQ(look.sensitivity, static_cast<float>(stored));
    }
}

TEST(GameplayCalledPieces, AdsManagerIsUniqueAndSkipsAMissingController) {
    Fixture f;
    auto& first = f.obj("Ads").addComponent<AdsManager>();
    f.obj("Ads2").addComponent<AdsManager>();
    f.world.step(1 / 60.f);
    EXPECT_EQ(AdsManager::instance.get(), &first);
    EXPECT_EQ(f.world.countObjectsOfType<AdsManager>(), 1u);

    log::Capture capture;
    first.ShowOrbixInterstitial();  // no SDK yet
    EXPECT_TRUE(capture.contains("Interstitial is not ready yet"));
    first.AdCallbackhandlerForDoubleReward(ShowResult::Finished, nullptr);  // no controller in this scene
    EXPECT_TRUE(capture.contains("no game state controller"));
    first.orbixRewardPurpose = AdsManager::PurposeMainMenu;
    first.HandleRewardBasedVideoRewarded(50, "coins");
    EXPECT_TRUE(first.mainMenuReward);
    EXPECT_FALSE(first.doubleReward);
    first.RewardToFalse();
    EXPECT_FALSE(first.mainMenuReward);
}
