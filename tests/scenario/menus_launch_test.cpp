// Whole menu scenes, headless: a first launch on a fresh profile and a walk through the menu.
#include <gtest/gtest.h>

#include "content/scenes/menu_scenes.hpp"
#include "game/menus/GearSelection.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/MapSelection.hpp"
#include "game/menus/Splash.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

// Loads the splash scene over an empty store and compares the whole store with a fixed table. The
// run stops at the consent panel, so these are the values written before the player has answered
// anything.
TEST(MenusLaunch, SplashOnAFreshStoreLeavesExactlyTheFirstRunValues) {
    test::MenusWorld m;
    registerSplashScene(m.world);
    registerMenusScene(m.world);
    m.world.loadScene(0);
    m.frames(30);
    EXPECT_TRUE(m.sceneIs("Splash"));  // waiting for the consent answer
    // The maps are compared whole, so a key the first run adds or drops fails the test just as a
    // changed value does.
    const std::map<std::string, std::string> expected = {
        {"FirstRun2", "3"}, {"IsGDPRSet", "0"}, {"AmbientSound", "3"}, {"AmbientMusic", "3"},
        {"GameDifficulty", "1"}, {"Quality", "0"}, {"Resolution", "506"}, {"TotalEnemyKilled", "0"},
        {"PlayerName", "Agent"}, {"IsPlayerNameSet", "3"}, {"LevelsOfStory_One", "1"}, {"LevelsOfStory_Two", "1"},
        {"SwipeTut", "0"}, {"UnlockGun0", "3"}, {"UnlockCharacter0", "3"}, {"CurrentlySelectedGun", "0"},
        {"CurrentlySelectedPlayer", "0"}, {"Sensitivity", "3"}, {"Energy", "10"},
        {"LastChestOpen", ticks::toString(test::kLaunchTicks)}, {"Cash", "100"}, {"Next", "0"}};
    std::map<std::string, std::string> actual;
    // Two keys hold text and are read as strings. The others are read as ints and turned into
    // text, so that one map type can hold them all.
    for (const std::string& k : m.store->keys())
        actual[k] = k == "PlayerName" || k == "LastChestOpen" ? PlayerPrefs::getString(k)
                                                               : std::to_string(PlayerPrefs::getInt(k));
    EXPECT_EQ(actual, expected);
    GameObject* consent = m.world.find("ConsentPanel");
    ASSERT_NE(consent, nullptr);
    EXPECT_EQ(m.world.find("Loading"), nullptr);  // hidden
}

TEST(MenusLaunch, ConsentThenTheMenuSceneAndItsScreens) {
    test::MenusWorld m;
    registerSplashScene(m.world);
    registerMenusScene(m.world);
    // The walk ends by loading Arena, so a scene of that name is set up before the first load.
    m.standIn("Arena", 2);
    m.world.loadScene(0);
    m.frames(2);
    m.world.findObjectOfType<Splash>()->SeeReleventAds();
    m.seconds(3.5);
    // An assert, because the lookups further down use what they find in this scene without a null
    // check.
    ASSERT_TRUE(m.sceneIs("Menus"));
    EXPECT_NE(m.world.find("MainPanel"), nullptr);
    EXPECT_EQ(m.world.find("NameDialog"), nullptr);  // the first run stored a name
    ASSERT_NE(m.world.find("TopBar"), nullptr);

    // Guns from the main panel and back, buying gun 1 is refused on 100 cash.
    m.world.find("Guns")->getComponent<Button>()->click();
    GearSelection* gear = m.world.findObjectOfType<GearSelection>();
    ASSERT_NE(gear, nullptr);
    EXPECT_NE(m.world.find("Gun Camera"), nullptr);
    // Moves from gun 0, which the first run unlocked, to gun 1, which is still to be bought.
    gear->NextCharacter();
    gear->BuyCharacter();
    EXPECT_NE(m.world.find("GunNeedCash"), nullptr);
    // A refusal must leave the balance alone as well as show the message.
    EXPECT_EQ(P::GetCash(), 100);
    gear->GoToPreviousScreen();
    EXPECT_NE(m.world.find("MainPanel"), nullptr);
    EXPECT_EQ(m.world.find("Gun Camera"), nullptr);

    m.world.find("Survival")->getComponent<Button>()->click();
    m.frames(6);
    EXPECT_TRUE(m.sceneIs("Arena"));
    // The Survival button has to store the mode too: 0 is survival.
    EXPECT_EQ(P::GetGameMode(), 0);
}
