// The main menu: arena modes, the name check, links, rewards and the backdrop.
#include <gtest/gtest.h>

#include "engine/sdk/path_follower.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/menus/LinkSettings.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

// Drives MainMenu through its public methods and checks what reaches the profile store, the
// platform services, the active scene and the dialogs. SetUp registers marker scenes for the menu
// to load; build() then creates the panel with its top bar, name dialog, loading overlay and info
// dialog, and fills the Refs that the tests read, so those are empty until it has run. Values the
// menu reads when it is enabled must be stored before build(). The mode test and the environment
// test wire a panel of their own instead.
class MenusMain : public ::testing::Test {
protected:
    test::MenusWorld m;
    Ref<MainMenu> menu;
    Ref<GameObject> nameDialog, loading, infoPanel;
    Ref<Text> loadingText, cashText, infoText;
    Ref<Image> radial;

    void SetUp() override {
        // Map n is the scene with build index n + 2: map 0 is Arena at 2, map 4 is Dirt at 6.
        for (auto [name, index] : {std::pair{"Menus", 1}, {"Arena", 2}, {"Crossmaze", 3}, {"Zombie Land", 4},
                                   {"Desert", 5}, {"Dirt", 6}})
            m.standIn(name, index);
    }
    void build(bool active = true) {
        // Holds back Awake until the end of build(), so the components wake with all the fields
        // below already wired.
        World::ConstructionScope scope(m.world);
        GameObject& panel = test::object(m.world, "MainPanel");
        panel.setActive(active);
        MainMenu& mm = panel.addComponent<MainMenu>();
        GameObject& bar = test::object(m.world, "TopBar");
        TopBarScript& top = bar.addComponent<TopBarScript>();
        top.cashText = cashText = &test::textObject(m.world, "Cash", &bar);
        mm.topBar = top;
        nameDialog = &test::object(m.world, "NameDialog");
        // Starts closed, so a test that finds it open knows the menu opened it.
        nameDialog->setActive(false);
        mm.nameDialouge = nameDialog;
        loading = &test::object(m.world, "Loading");
        loading->setActive(false);
        mm.Loading = loading;
        mm.loadingText = loadingText = &test::textObject(m.world, "Percent", loading.get());
        mm.loadingRadial = radial = &test::imageObject(m.world, "Radial", loading.get());
        GameObject& info = test::object(m.world, "Info");
        InfoDialoge& dlg = info.addComponent<InfoDialoge>();
        // The panel is a child, so it can be hidden while the object that carries InfoDialoge
        // stays active.
        infoPanel = &test::object(m.world, "InfoPanel", &info);
        infoPanel->setActive(false);
        dlg.infoDialogeMenu = infoPanel;
        dlg.infoText = infoText = &test::textObject(m.world, "InfoText", infoPanel.get());
        mm.infoDialoge = dlg;
        menu = mm;
    }
};

TEST_F(MenusMain, ModesWriteTheModeAndLoadTheSelectedMap) {
    struct Case {
        bool versus;
        int map;
        const char* scene;  // null: nothing loads
    };
    // Valid maps run from 0 to 4; 5 and -1 lie just outside each end and must leave the menu scene
    // active.
    for (const Case c : {Case{true, 2, "Zombie Land"}, Case{false, 0, "Arena"}, Case{false, 4, "Dirt"},
                         Case{true, 5, nullptr}, Case{false, -1, nullptr}}) {
        SCOPED_TRACE(c.map);
        // Each case gets its own world, whose constructor also points the global PlayerPrefs at a
        // new store, so nothing carries over from the case before.
        test::MenusWorld w;
        for (auto [name, index] : {std::pair{"Menus", 1}, {"Arena", 2}, {"Zombie Land", 4}, {"Dirt", 6}})
            w.standIn(name, index);
        w.world.loadScene("Menus");
        w.frames(1);
        // Neither 0 nor 1, so the check below passes only if the call wrote the mode. It is
        // written even when the map is out of range and nothing loads.
        P::SetGameMode(7);
        P::SetCurrentlySelectedMap(c.map);
        MainMenu& mm = test::object(w.world, "Panel").addComponent<MainMenu>();
        GameObject& overlay = test::object(w.world, "Loading");
        overlay.setActive(false);
        mm.Loading = &overlay;
        c.versus ? mm.LoadVSMode() : mm.LoadSurvivalLevel();
        EXPECT_EQ(P::GetGameMode(), c.versus ? 1 : 0);
        // The switch happens during later frames, not inside the call, so the scene is checked
        // only after a few have run.
        w.frames(5);
        EXPECT_TRUE(w.sceneIs(c.scene ? c.scene : "Menus"));
    }
}

TEST_F(MenusMain, LoadingTextHasNoSpaceBeforePercent) {
    m.world.loadScene("Menus");
    m.frames(1);
    build();
    // Keep the overlay's figures after the switch.
    for (GameObject* g : {&loadingText->gameObject(), &radial->gameObject()}) {
        // Both are children of the overlay, so each is detached to become a root of its own before
        // it is marked to outlive the menu scene.
        g->transform().setParent(nullptr);
        m.world.dontDestroyOnLoad(*g);
    }
    menu->LoadSurvivalLevel();
    EXPECT_TRUE(loading->activeSelf());
    std::vector<std::string> texts;
    // Collects the text after each frame and stops at the scene switch, so the last entry is what
    // the overlay showed as the new scene came in. The limit of 6 keeps a load that never finishes
    // from hanging the test.
    for (int i = 0; i < 6 && m.sceneIs("Menus"); ++i) {
        m.frames(1);
        texts.push_back(loadingText->text);
    }
    EXPECT_TRUE(m.sceneIs("Arena"));
    for (const auto& t : texts) EXPECT_EQ(t.find(' '), std::string::npos) << t;
    EXPECT_EQ(texts.back(), "100%");
    EXPECT_FLOAT_EQ(radial->fillAmount(), 1.0f);
}

TEST_F(MenusMain, NameDialogOpensOnlyWithoutAStoredName) {
    P::SetIsPlayerNameSet(3);
    build();
    EXPECT_FALSE(nameDialog->activeSelf());
    P::SetIsPlayerNameSet(1);  // only 3 counts
    // Switching the panel off and on enables the menu again, which repeats the name check with the
    // new value.
    menu->gameObject().setActive(false);
    menu->gameObject().setActive(true);
    EXPECT_TRUE(nameDialog->activeSelf());
}

TEST_F(MenusMain, LinksGoThroughThePlatformAndOnlyWebAddressesOpen) {
    build();
    m.app->setAppIdentifier("com.zentra.shooter");
    menu->RateUs();
    menu->Promotion("com.other.game");
    menu->MoreGames();
    menu->FaceBook();
    menu->OpenURL("https://zentra.example/news");
    menu->OpenURL("file:///etc/passwd");
    menu->OpenURL("javascript:alert(1)");
    // Seven calls give five entries, in call order: the file: and javascript: addresses never
    // reach the platform. RateUs appends the app's own identifier, Promotion the one it is given.
    const std::vector<std::string> expected = {
        std::string(links::kStoreDetailsUrl) + "com.zentra.shooter",
        std::string(links::kStoreDetailsUrl) + "com.other.game", links::kDeveloperPageUrl, links::kSocialPageUrl,
        "https://zentra.example/news"};
    EXPECT_EQ(m.app->openedUrls(), expected);
}

TEST_F(MenusMain, FreeCoinsWithoutAnyVideoPayNothingAndSaySo) {
    P::SetCash(10);
    build();
    // No AdsManager was created in this world, so there is no video to offer; the call only opens
    // the info panel.
    menu->GetFreeCoins();
    EXPECT_EQ(P::GetCash(), 10);
    EXPECT_TRUE(infoPanel->activeSelf());
    EXPECT_EQ(infoText->text, "No video found! Try again later.");
    // Called directly, as if a video had been watched: 10 + 50 = 60, and the top bar's text
    // follows at once, without a frame.
    menu->YesMainMenuReward();
    EXPECT_EQ(P::GetCash(), 60);
    EXPECT_EQ(cashText->text, "60");
    EXPECT_EQ(infoText->text, "You received coins 50 cash");
}

TEST_F(MenusMain, TheAdManagersRewardFlagPaysOnceOnTheNextFrame) {
    test::object(m.world, "AdsManager").addComponent<AdsManager>();
    P::SetCash(10);
    build();
    m.frames(1);
    ASSERT_TRUE(AdsManager::instance);
    // The flag is the only link here between the ad manager and the menu: the menu's next frame
    // sees it, pays 50 and clears it. Were it left set, the three further frames below would pay
    // again.
    AdsManager::instance->mainMenuReward = true;
    m.frames(1);
    EXPECT_FALSE(AdsManager::instance->mainMenuReward);
    EXPECT_EQ(P::GetCash(), 60);
    EXPECT_EQ(cashText->text, "60");
    m.frames(3);
    EXPECT_EQ(P::GetCash(), 60);
    menu->GetFreeCoins();  // a manager without SDKs has no video either
    EXPECT_EQ(infoText->text, "No video found! Try again later.");
    EXPECT_EQ(P::GetCash(), 60);
}

TEST_F(MenusMain, ExitQuitsAndToggleObjectFlips) {
    build();
    GameObject& target = test::object(m.world, "Target");
    menu->ToggleObject(&target);
    EXPECT_FALSE(target.activeSelf());
    menu->ToggleObject(&target);
    EXPECT_TRUE(target.activeSelf());
    // Null is accepted and does nothing.
    menu->ToggleObject(nullptr);
    menu->Exit();
    EXPECT_TRUE(m.app->quitRequested());
}

TEST_F(MenusMain, EveryEnableSwitchesOnOneMoreEnvironmentAndRidesOneOfItsPaths) {
    // On the heap so that the delete below can end the scope halfway through the test: Awake has
    // to wait for the wiring, but the loop needs live components.
    World::ConstructionScope* scope = new World::ConstructionScope(m.world);
    GameObject& panel = test::object(m.world, "Panel");
    // Inactive from the start, so the first enable is the one in the loop.
    panel.setActive(false);
    MainMenu& mm = panel.addComponent<MainMenu>();
    GameObject& camObj = test::object(m.world, "BackdropCam");
    mm.cam = &camObj.addComponent<PathFollower>();
    std::vector<Ref<GameObject>> envs;
    // Three environments but only two path lists, so the last has no path of its own.
    for (int i = 0; i < 3; ++i) {
        GameObject& e = test::object(m.world, "Env" + std::to_string(i));
        e.setActive(false);
        envs.push_back(&e);
    }
    mm.environments = envs;
    WaypointPath& p1 = test::object(m.world, "Path1").addComponent<WaypointPath>();
    p1.points = {{10, 2, 0}, {20, 2, 0}, {20, 2, 10}};
    WaypointPath& p2 = test::object(m.world, "Path2").addComponent<WaypointPath>();
    p2.points = {{-10, 3, 0}, {-20, 3, 0}, {-20, 3, 10}};
    mm.pathsEnvironment_1 = {&p1};
    mm.pathsEnvironment_2 = {&p2};
    delete scope;

    int previouslyOn = 0;
    // An enable may pick an environment that is already on, which leaves the count as it was; none
    // is switched off again, so the count grows by at most one per round.
    for (int i = 0; i < 12; ++i) {
        panel.setActive(true);
        int on = 0;
        for (auto& e : envs) on += e->activeSelf();
        EXPECT_GE(on, previouslyOn);
        EXPECT_LE(on, previouslyOn + 1);
        previouslyOn = on;
        WaypointPath* path = mm.cam->path();
        if (path) {
            EXPECT_TRUE(path == &p1 || path == &p2);
            // A path may be ridden only while its own environment is visible.
            EXPECT_TRUE(path == &p1 ? envs[0]->activeSelf() : envs[1]->activeSelf());
        }
        panel.setActive(false);
    }
    EXPECT_EQ(previouslyOn, 3);  // twelve random picks of three reach all of them with this seed
}

}  // namespace
