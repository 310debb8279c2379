// The splash and menu screens drawn offscreen. Each picture must show real content; they are also written
// to disk ($ZENTRA_RENDER_OUT, else the temp folder) for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "content/scenes/menu_scenes.hpp"
#include "engine/platform/sdl_window.hpp"
#include "engine/render/gl_backend.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_system.hpp"
#include "game/menus/GearSelection.hpp"
#include "game/menus/LevelSelect.hpp"
#include "game/menus/Splash.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

class MenusRender : public ::testing::Test {
protected:
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<test::MenusWorld> m;

    void SetUp() override {
        SdlWindow::Settings ws;
        ws.size = {1280, 720};
        window = SdlWindow::create(ws);
        if (!window) GTEST_SKIP() << "no GL context here";
        m = std::make_unique<test::MenusWorld>();
        m->app->setScreenSize(window->drawableSize());
        m->world.addSystem<RenderSystem>(m->world, makeGlBackend());
        registerSplashScene(m->world);
        registerMenusScene(m->world);
    }
    void TearDown() override {
        m.reset();
        window.reset();
    }

    // Draws a few frames and checks the picture is more than a flat fill; keeps it on disk.
    void shoot(const std::string& name, int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            window->pollEvents();
            m->world.step(1.0f / 60.0f);
            window->swap();
        }
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(RenderSystem::of(m->world).backend().readPixels(w, h, px));
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < px.size(); i += 4 * 97)
            colours.insert(uint32_t(px[i] >> 3) << 10 | uint32_t(px[i + 1] >> 3) << 5 | uint32_t(px[i + 2] >> 3));
        EXPECT_GT(colours.size(), 12u) << name << " looks blank";
        const char* env = std::getenv("ZENTRA_RENDER_OUT");
        const std::filesystem::path dir = env ? env : std::filesystem::temp_directory_path() / "zentra_menus";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(writePng((dir / (name + ".png")).string(), w, h, px));
    }
    GameObject& obj(const char* name) {
        GameObject* g = m->world.activeScene().findInScene(name);
        if (!g) throw std::runtime_error(std::string("no object ") + name);
        return *g;
    }
    void tap(const char* name) {
        GameObject* g = m->world.find(name);
        ASSERT_NE(g, nullptr) << name;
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
    obj("MainPanel").setActive(false);
    obj("MainPanel").setActive(true);
    shoot("menu_name", 150);
    obj("NameDialog").setActive(false);
    tap("Rate");
    shoot("menu_rate");
}

}  // namespace
