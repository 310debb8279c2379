// The splash: first run, the consent step, loading and the progress figures.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/render_system.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/menus/MenuCommon.hpp"
#include "game/menus/Splash.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "support/temp_dir.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

// Handles to the objects the scene builder makes. They can only be filled while the builder runs,
// so a test may read them only after the scene has been loaded.
struct SplashRig {
    Ref<Splash> splash;
    Ref<GameObject> panel, loading;
    Ref<Image> radial;
    Ref<Text> text;
};

// Tests set the profile and the flags first, then call launch(), and then drive the splash through
// rig and the clock through m.
class MenusSplash : public ::testing::Test {
protected:
    test::MenusWorld m;
    SplashRig rig;
    // Read when the scene is built, so it has to be set before launch() to have an effect.
    bool withAds = true;

    // Registers the splash (index 0, built by this fixture) and a "Menus" stand-in (index 1), and loads it.
    void launch(std::function<void(Splash&)> tune = {}) {
        // The builder runs again on each load of scene 0, long after launch() has returned. It
        // therefore holds its own copy of tune, and it refills rig so that the handles follow the
        // newest splash.
        m.world.registerScene({"Splash", 0, {[this, tune](Scene& s) {
            GameObject& root = s.createObject("Splash");
            GameObject& panel = s.createObject("ConsentPanel", &root.transform());
            GameObject& loading = s.createObject("Loading", &root.transform());
            GameObject& radial = s.createObject("Radial", &loading.transform());
            GameObject& text = s.createObject("Percent", &loading.transform());
            Splash& sp = root.addComponent<Splash>();
            sp.gdprPanel = panel;
            // Starts switched off, so a panel found active later was opened by the splash itself.
            panel.setActive(false);
            sp.loadingScreen = loading;
            sp.loadingRadial = &radial.addComponent<Image>();
            sp.loadingText = &text.addComponent<Text>();
            if (withAds)
                sp.adsManager = makePrefab("AdsManager", [](GameObject& g) { g.addComponent<AdsManager>(); });
            // Runs after the default wiring, so a test can override any field set above before the
            // splash sees its first frame.
            if (tune) tune(sp);
            rig = {sp, panel, loading, sp.loadingRadial, sp.loadingText};
        }}});
        m.standIn("Menus", 1);
        m.world.loadScene(0);
        m.frames(1);
    }
};

TEST_F(MenusSplash, FreshInstallWritesFirstRunValuesInOrderAndAsksForConsent) {
    // A level other than 0 beforehand, so that the check for 0 below proves the launch changed it.
    m.world.ensureSystem<RenderSystem>().quality().setQualityLevel(5);
    launch();
    // Comparing whole vectors pins the order as well as the keys: an extra, missing or moved write
    // fails the test.
    const std::vector<std::string> expected = {
        "FirstRun2", "IsGDPRSet", "AmbientSound", "AmbientMusic", "GameDifficulty", "Quality", "Resolution",
        "TotalEnemyKilled", "PlayerName", "IsPlayerNameSet", "LevelsOfStory_One", "LevelsOfStory_Two",
        "SwipeTut", "UnlockGun0", "UnlockCharacter0", "CurrentlySelectedGun", "CurrentlySelectedPlayer",
        "Sensitivity", "Energy", "LastChestOpen", "Cash", "Next"};
    EXPECT_EQ(m.store->writes, expected);
    EXPECT_EQ(P::GetCash(), 100);
    EXPECT_EQ(P::GetLastChestOpen(), ticks::toString(test::kLaunchTicks));
    EXPECT_EQ(m.world.system<RenderSystem>()->quality().qualityLevel(), 0);
    EXPECT_EQ(m.app->sleepTimeout(), -1);
    EXPECT_TRUE(rig.panel->activeSelf());
    EXPECT_FALSE(rig.loading->activeSelf());
    EXPECT_FALSE(AdsManager::instance);
    // Ten seconds is far more than the start delay of about three, so what holds the splash here
    // is the unanswered question and not the delay.
    m.seconds(10);
    EXPECT_TRUE(m.sceneIs("Splash"));  // nothing loads until the player answers
}

TEST_F(MenusSplash, EitherConsentButtonStoresItsChoiceCreatesTheAdManagerAndLoadsAfterTheDelay) {
    // The member pointer lets one loop press either button: 0 is the value stored by the first, 1
    // by the second.
    struct Case {
        void (Splash::*button)();
        int gdprValue;
    };
    for (const Case c : {Case{&Splash::SeeReleventAds, 0}, Case{&Splash::SeeLessReleventAds, 1}}) {
        SCOPED_TRACE(c.gdprValue);
        // Each MenusWorld brings an empty profile, so the second case does not start with the
        // answer stored by the first.
        test::MenusWorld w;
        SplashRig r;
        w.world.registerScene({"Splash", 0, {[&r](Scene& s) {
            GameObject& root = s.createObject("Splash");
            GameObject& panel = s.createObject("ConsentPanel", &root.transform());
            GameObject& loading = s.createObject("Loading", &root.transform());
            Splash& sp = root.addComponent<Splash>();
            sp.gdprPanel = panel;
            sp.loadingScreen = loading;
            sp.loadingText = &s.createObject("Percent", &loading.transform()).addComponent<Text>();
            sp.adsManager = makePrefab("AdsManager", [](GameObject& g) { g.addComponent<AdsManager>(); });
            // This splash has no radial image, so the case also covers loading with only a text to
            // update.
            r = {sp, panel, loading, nullptr, sp.loadingText};
        }}});
        w.standIn("Menus", 1);
        w.world.loadScene(0);
        w.frames(2);
        (r.splash.get()->*c.button)();
        (r.splash.get()->*c.button)();  // a second tap changes nothing
        EXPECT_EQ(P::GetGDPRValue(), c.gdprValue);
        EXPECT_EQ(P::GetIsGDPRSet(), 3);
        EXPECT_FALSE(r.panel->activeSelf());
        EXPECT_TRUE(r.loading->activeSelf());
        ASSERT_TRUE(AdsManager::instance);
        // The button was pressed twice, so a count of one shows that the second press created no
        // further manager.
        EXPECT_EQ(w.world.countObjectsOfType<AdsManager>(), 1u);
        // The two waits bracket the delay: after 2.9 s the splash is still up, and after 3.1 s
        // plus a few frames for the load itself the menu is there.
        w.seconds(2.9);
        EXPECT_TRUE(w.sceneIs("Splash"));
        w.seconds(0.2);
        w.frames(3);
        EXPECT_TRUE(w.sceneIs("Menus"));
        EXPECT_TRUE(AdsManager::instance);  // it lives on across the load
    }
}

TEST_F(MenusSplash, SecondLaunchTouchesNothingButNextAndLoadsAfterTheDelay) {
    launch();
    // Without an answer the first launch would stay in the splash and the wait below would never
    // reach the menu.
    rig.splash->SeeReleventAds();
    m.seconds(4);
    ASSERT_TRUE(m.sceneIs("Menus"));
    P::SetCash(25);
    // Any value but 0 would do; it makes the reset by the second launch visible.
    P::SetNext(3);
    // Forgets the writes of the first launch and of the setup, leaving only those of the relaunch
    // to compare.
    m.store->writes.clear();

    m.world.loadScene(0);
    m.frames(1);
    EXPECT_EQ(m.store->writes, std::vector<std::string>{"Next"});
    EXPECT_EQ(P::GetNext(), 0);
    // SetCash adds to the balance: the first launch left 100, so 25 more gives 125. A repeated
    // first-run setup would show up here.
    EXPECT_EQ(P::GetCash(), 125);
    // The answer is already in the profile, so the splash skips the panel and goes straight to
    // loading.
    EXPECT_FALSE(rig.panel->activeSelf());
    EXPECT_TRUE(rig.loading->activeSelf());
    m.seconds(3.2);
    EXPECT_TRUE(m.sceneIs("Menus"));
}

TEST_F(MenusSplash, AnyNonZeroFirstRunFlagCountsAsSetUpAndDeleteAllMakesEveryLaunchFirst) {
    // The splash itself writes 3 as its marker. With 1 the test shows that the check is for
    // non-zero and not for that one value.
    P::SetFirstRun(1);
    P::SetCash(7);
    launch();
    EXPECT_EQ(P::GetCash(), 7);
    // The marker is left as found, not raised to the usual value.
    EXPECT_EQ(P::GetFirstRun(), 1);

    // The new world has to exist before the next values are set, because creating it replaces the
    // profile they are written to.
    test::MenusWorld w2;
    P::SetFirstRun(3);
    P::SetIsGDPRSet(3);
    P::SetCash(500);
    Ref<GameObject> panel;
    w2.world.registerScene({"Splash", 0, {[&panel](Scene& s) {
        Splash& sp = s.createObject("Splash").addComponent<Splash>();
        // Wipes the profile before the first-run check, so even the valid marker 3 set above does
        // not count and 500 in cash falls back to 100.
        sp.deleteAllWhenStart = true;
        panel = &s.createObject("Panel");
        sp.gdprPanel = panel;
    }}});
    w2.world.loadScene(0);
    w2.frames(1);
    EXPECT_EQ(P::GetCash(), 100);
    // The stored answer is wiped too, which is why the panel opens again.
    EXPECT_EQ(P::GetIsGDPRSet(), 0);
    EXPECT_TRUE(panel->activeSelf());
}

// A profile whose first-run marker is missing or 0 but that holds progress was set up before and lost
// its marker: the launch keeps every value, adds only the first-run values it lacks, and says so.
TEST_F(MenusSplash, AProfileWithProgressButNoFirstRunMarkerKeepsItsProgress) {
    for (const bool markerAbsent : {true, false}) {
        SCOPED_TRACE(markerAbsent ? "marker absent" : "marker 0");
        test::MenusWorld w;
        // An absent marker and a stored 0 are different states of the store, yet both must lead to
        // the same repair.
        if (!markerAbsent) P::SetFirstRun(0);
        P::SetCash(4321);
        P::SetUnlockGun(3, P::FlagYes);
        P::SetLevelsOfStory_One(6);
        P::SetPlayerName("Vera");
        P::SetIsGDPRSet(P::FlagYes);
        // Has to be open before the scene loads, since the message is logged during the launch.
        zen::log::Capture capture;
        // None of the splash's references are set, so the repair must work without a panel, a
        // loading screen or an ad manager.
        w.world.registerScene({"Splash", 0, {[](Scene& s) { s.createObject("Splash").addComponent<Splash>(); }}});
        w.standIn("Menus", 1);
        w.world.loadScene(0);
        w.frames(1);
        EXPECT_EQ(P::GetFirstRun(), P::FlagYes);
        EXPECT_EQ(P::GetCash(), 4321);
        EXPECT_EQ(P::GetUnlockGun(3), P::FlagYes);
        EXPECT_EQ(P::GetLevelsOfStory_One(), 6);
        EXPECT_EQ(P::GetPlayerName(), "Vera");
        EXPECT_EQ(P::GetIsGDPRSet(), P::FlagYes);
        // What it lacked it now has.
        EXPECT_EQ(P::GetUnlockGun(0), P::FlagYes);
        EXPECT_EQ(P::GetUnlockMap(0), P::FlagYes);
        // Energy was not in the profile, so it gets its first-run value, while the cash above is
        // not reset to 100.
        EXPECT_EQ(P::GetEnergy(), P::FirstRunEnergy);
        EXPECT_EQ(P::GetLevelsOfStory_Two(), 1);
        EXPECT_TRUE(capture.contains("no first-run marker")) << "the launch does not say what it did";
    }
}

// On the disk store the profile is also copied aside before anything is written to it.
TEST(MenusSplashOnDisk, AMarkerlessProfileIsCopiedAsideBeforeTheLaunchWritesToIt) {
    // Declared first so that it is destroyed last, after the world and the stores that use its
    // files.
    test::TempDir dir;
    const std::string path = dir.file("profile.db");
    {
        // The inner scope closes this store before the same file is opened again for the launch.
        auto store = SqlitePrefStore::open(path);
        store->setInt("Cash", 777);
        store->setInt("UnlockCharacter2", 3);
    }
    test::MenusWorld w;
    // Must follow the creation of the world, which installs a store of its own.
    PlayerPrefs::setStore(std::shared_ptr<PrefStore>(SqlitePrefStore::open(path)));
    w.world.registerScene({"Splash", 0, {[](Scene& s) { s.createObject("Splash").addComponent<Splash>(); }}});
    w.standIn("Menus", 1);
    w.world.loadScene(0);
    w.frames(1);
    EXPECT_EQ(P::GetCash(), 777);
    // The raw 3 stored under UnlockCharacter2 reads back through GetUnlockMap(2) as FlagYes.
    EXPECT_EQ(P::GetUnlockMap(2), P::FlagYes);
    PlayerPrefs::setStore(nullptr);

    std::string copy;
    // The rest of the file name is not fixed, so the copy is found by its prefix.
    for (const std::string& name : dir.names())
        if (name.rfind("profile.db.before-first-run-", 0) == 0) copy = dir.file(name);
    ASSERT_FALSE(copy.empty()) << "no copy kept beside the profile";
    auto kept = SqlitePrefStore::open(copy);
    // Exactly the two original keys: a copy made after the launch had started writing would also
    // hold first-run keys such as Energy.
    EXPECT_EQ(kept->keys(), (std::vector<std::string>{"Cash", "UnlockCharacter2"}));
    EXPECT_EQ(kept->getInt("Cash"), 777);
}

TEST_F(MenusSplash, WithoutAnAdManagerTemplateItLogsAndStillLoads) {
    // Has to precede launch(), which leaves the template unset when this is false.
    withAds = false;
    log::Capture capture;
    launch();
    rig.splash->SeeLessReleventAds();
    EXPECT_TRUE(capture.contains("no ad manager"));
    m.seconds(3.2);
    EXPECT_TRUE(m.sceneIs("Menus"));
}

TEST_F(MenusSplash, LoadingShowsTruncatedPercentWithASpaceAndAFullBarAtNinety) {
    // A three-step scene reports 0.3, 0.6 and then 0.9.
    m.world.registerScene({"Slow", 1, {[](Scene&) {}, [](Scene&) {}, [](Scene& s) { s.createObject("x"); }}});
    // Without a delay the few frames sampled below fall on the loading itself.
    launch([](Splash& sp) { sp.startDelay = 0; });
    // Keep the figures readable after the switch, to see the last ones the splash showed.
    for (GameObject* g : {&rig.text->gameObject(), &rig.radial->gameObject()}) {
        // Detached first, because as children of the splash's root they would go away with it.
        g->transform().setParent(nullptr);
        m.world.dontDestroyOnLoad(*g);
    }
    rig.splash->GDPRDone();
    std::vector<std::string> texts;
    std::vector<float> fills;
    // The condition is checked before the step, so the pass in which the scene changes is still
    // sampled and supplies the last figures. The limit of 12 makes a stuck load fail instead of
    // hang.
    for (int i = 0; i < 12 && m.sceneIs("Splash"); ++i) {
        m.frames(1);
        texts.push_back(rig.text->text);
        fills.push_back(rig.radial->fillAmount());
    }
    ASSERT_GE(texts.size(), 3u);
    const auto at = std::find(texts.begin(), texts.end(), "30 %");
    ASSERT_NE(at, texts.end());
    // Texts and fills are pushed in pairs, so the same index gives the bar of the same frame.
    EXPECT_NEAR(fills[static_cast<size_t>(at - texts.begin())], 0.3f, 1e-6);
    EXPECT_EQ(*(at + 1), "60 %");
    // Progress 0.3 and 0.6 show unscaled as 30 and 60, but the final 0.9 is shown as complete.
    EXPECT_EQ(texts.back(), "100 %");
    EXPECT_FLOAT_EQ(fills.back(), 1.0f);
    EXPECT_TRUE(m.sceneIs("Slow"));
}

TEST(MenusProgress, TextsOfSplashAndMenus) {
    struct Case {
        float progress;
        bool space;
        const char* text;
    };
    // 0.999 gives 99 because the figure is cut off, not rounded. 0.9 stays 90 here, so raising it
    // to 100 is not the work of this function.
    for (const Case c : {Case{0.45f, true, "45 %"}, Case{0.45f, false, "45%"}, Case{0.9f, false, "90%"},
                         Case{0.999f, true, "99 %"}, Case{1.0f, false, "100%"}, Case{0.0f, true, "0 %"}}) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(menus::progressText(c.progress, c.space), c.text);
    }
}

}  // namespace
