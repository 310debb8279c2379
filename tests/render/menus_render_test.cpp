// The splash and menu screens drawn offscreen. Each picture must show real content; they are also written
// to disk ($ZENTRA_RENDER_OUT, else the temp folder) for looking at.
#include <gtest/gtest.h>

#include <stdexcept>

#include "content/scenes/menu_scenes.hpp"
#include "game/menus/GearSelection.hpp"
#include "game/menus/LevelSelect.hpp"
#include "game/menus/MapSelection.hpp"
#include "game/menus/Splash.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/picture.hpp"
#include "support/screen_shape.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

// Shared fixture for the menu pictures: shoot draws and checks a frame, while tap and obj move
// between screens through the world's own objects. One test walks many screens in a single world,
// so each step starts from whatever panels the step before left open.
class MenusRender : public test::OffscreenTest {
protected:
    void SetUp() override {
        // A skip here also keeps the test body from running, so the tests never touch a world
        // whose window failed to open.
        if (!open({1280, 720})) GTEST_SKIP() << "no GL context here";
        registerSplashScene(m->world);
        registerMenusScene(m->world);
    }

    // Draws a few frames and checks the picture is more than a flat fill; keeps it on disk.
    void shoot(const std::string& name, int n = 3) {
        // Animations and scene changes advance only with these frames, so callers pass a larger n
        // where a screen needs time to settle. A failed assertion leaves this helper alone; the
        // calling test carries on to its next screen.
        frames(n);
        test::Picture p;
        ASSERT_TRUE(p.read(m->world));
        // Thirteen is the lowest colour count that passes.
        EXPECT_GT(p.colours(97), 12u) << name << " looks blank";
        EXPECT_TRUE(p.save(name, "zentra_menus"));
    }
    // Finds inactive objects too, which the tests rely on to switch MainPanel back on. It returns
    // a reference, so it cannot use ASSERT and throws on a missing name, ending the test.
    GameObject& obj(const char* name) {
        GameObject* g = m->world.activeScene().findInScene(name);
        if (!g) throw std::runtime_error(std::string("no object ") + name);
        return *g;
    }
    void tap(const char* name) {
        GameObject* g = m->world.find(name);
        ASSERT_NE(g, nullptr) << name;
        // A click the button refuses is a failure here, whereas the direct click() calls in the
        // tests ignore the result.
        ASSERT_TRUE(g->getComponent<Button>()->click()) << name;
    }
};

TEST_F(MenusRender, SplashAndEveryMenuScreen) {
    m->world.loadScene(0);
    shoot("splash_consent", 4);
    m->world.findObjectOfType<Splash>()->SeeReleventAds();
    shoot("splash_loading", 120);
    m->frames(100);
    ASSERT_TRUE(m->sceneIs("Menus"));
    shoot("menu_main", 90);
    tap("Story");
    shoot("menu_story_mode");
    P::SetLevelsOfStory_One(3);
    // The story progress was changed with the menu already loaded, so the locks are refreshed by
    // hand before Level2 is tapped.
    m->world.findObjectOfType<LevelSelect>()->CheckLocks();
    tap("Play");
    shoot("menu_story_levels");
    tap("Level2");
    shoot("menu_briefing", 90);
    obj("Briefing").setActive(false);
    obj("ChangeDifficulty").getComponent<Button>()->click();
    shoot("menu_difficulty");
    obj("DifficultyPicker").setActive(false);
    obj("LevelSelection").setActive(false);
    obj("MainPanel").setActive(true);
    tap("Guns");
    m->world.findObjectOfType<GearSelection>()->NextCharacter();
    shoot("menu_guns", 20);
    m->world.findObjectOfType<GearSelection>()->GoToPreviousScreen();
    tap("Maps");
    shoot("menu_maps");
    obj("Pick2").getComponent<Button>()->click();
    shoot("menu_maps_fog");
    obj("MapSelection").setActive(false);
    obj("MainPanel").setActive(true);
    tap("Settings");
    shoot("menu_settings");
    obj("SettingsPanel").setActive(false);
    P::SetIsPlayerNameSet(0);
    // Switching the panel off and on makes it become active again, now with the name marked as not
    // set, ahead of the name dialog's picture.
    obj("MainPanel").setActive(false);
    obj("MainPanel").setActive(true);
    shoot("menu_name", 150);
    obj("NameDialog").setActive(false);
    tap("Rate");
    shoot("menu_rate");
}

// The screens a player meets most, on phone shapes: a notched 20:9 phone and a short wide window.
using PhoneShape = test::ScreenShape;

class MenusPhoneRender : public MenusRender, public ::testing::WithParamInterface<PhoneShape> {
protected:
    // Replaces the base SetUp instead of calling it, since that would open a 1280x720 window.
    void SetUp() override {
        if (!open(GetParam().size)) GTEST_SKIP() << "no GL context here";
        m->app->setSafeAreaInsets(GetParam().insets);
        registerSplashScene(m->world);
        registerMenusScene(m->world);
    }
};

TEST_P(MenusPhoneRender, MainLevelsShopsAndSettings) {
    const std::string shape = GetParam().name;
    // Preferences go in before the scene loads, so the menu starts with them and needs no refresh.
    P::SetIsPlayerNameSet(P::FlagYes);
    P::SetPlayerName("Agent");
    P::SetUnlockMap(0, P::FlagYes);
    P::SetUnlockGun(0, P::FlagYes);
    P::SetCash(250);
    P::SetSMap(1);
    m->world.loadScene("Menus");
    shoot(shape + "_main", 60);
    tap("Story");
    shoot(shape + "_levels");
    obj("LevelSelection").setActive(false);
    obj("MainPanel").setActive(true);
    tap("Guns");
    shoot(shape + "_guns", 20);
    obj("GunSelection").setActive(false);
    obj("MainPanel").setActive(true);
    tap("Maps");
    m->world.findObjectOfType<MapSelection>()->NextCharacter();
    shoot(shape + "_maps", 10);
    obj("MapSelection").setActive(false);
    obj("MainPanel").setActive(true);
    tap("Settings");
    shoot(shape + "_settings");
}

// The shape's name becomes both test suffix and picture prefix, so it must be unique and use only
// letters, digits and underscores. The notched shape's insets leave 2180x1050 of its 2400x1080
// pixels.
INSTANTIATE_TEST_SUITE_P(Shapes, MenusPhoneRender,
                         ::testing::Values(PhoneShape{"notched_2400x1080", {2400, 1080}, {110, 0, 110, 30}},
                                           PhoneShape{"wide_1920x886", {1920, 886}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
