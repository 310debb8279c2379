// A story level drawn offscreen as the player sees it: the intro behind the objective screen, play with the
// level's enemies and HUD, and the results. Each picture must show the world and text; they are written to
// disk ($ZENTRA_RENDER_OUT, else the temp folder) for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "content/scenes/gameplay_hud.hpp"
#include "content/scenes/story_levels.hpp"
#include "engine/platform/sdl_window.hpp"
#include "engine/render/gl_backend.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_system.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/StoryMission.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
namespace hud = zen::content::hud;
using P = PlayerPrefsManager;

namespace {

class StoryPicture : public ::testing::Test {
protected:
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<test::MenusWorld> m;

    void SetUp() override {
        SdlWindow::Settings ws;
        ws.size = {800, 450};
        window = SdlWindow::create(ws);
        if (!window) GTEST_SKIP() << "no GL context here";
        m = std::make_unique<test::MenusWorld>();
        m->app->setScreenSize(window->drawableSize());
        m->world.addSystem<RenderSystem>(m->world, makeGlBackend());
        m->world.random().setSeed(11);
        P::SetPlayerName("Ace");
        P::SetGameMode(0);
        GameStateManager::rateScreenCounter = 1;
    }
    void TearDown() override {
        m.reset();
        window.reset();
    }

    void load(int line, int level) {
        P::SetSMap(line);
        if (line == 1) {
            P::SetCurrentLevelOfStoryOne(level);
            P::SetLevelsOfStory_One(level);
        } else {
            P::SetCurrentLevelOfStoryTwo(level);
            P::SetLevelsOfStory_Two(level);
        }
        m->world.registerScene(content::storyOneScene());
        m->world.registerScene(content::storyTwoScene());
        ASSERT_TRUE(m->world.loadScene(line == 1 ? "StoryOne_Levels" : "StoryTwo_Levels"));
        frames(2);
        ASSERT_NE(GameStateManager::instance.get(), nullptr);
    }
    GameStateManager& gsm() { return *GameStateManager::instance; }
    StoryMission& mission() { return *m->world.findObjectOfType<StoryMission>(); }

    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) {
            window->pollEvents();
            m->world.step(dt);
            window->swap();
        }
    }

    // Checks the last frame shows a world and text, and keeps it on disk.
    void shoot(const std::string& name, size_t minColours = 150) {
        frames(1);
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(RenderSystem::of(m->world).backend().readPixels(w, h, px));
        std::set<uint32_t> colours;
        int light = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4 * 37) {
            colours.insert(uint32_t(px[i] >> 3) << 10 | uint32_t(px[i + 1] >> 3) << 5 | uint32_t(px[i + 2] >> 3));
            light += px[i] > 235 && px[i + 1] > 235 && px[i + 2] > 235;
        }
        EXPECT_GT(colours.size(), minColours) << name << " looks flat";
        EXPECT_GT(light, 20) << name << " shows no text";
        const char* env = std::getenv("ZENTRA_RENDER_OUT");
        const std::filesystem::path dir = env ? env : std::filesystem::temp_directory_path() / "zentra_story";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(writePng((dir / (name + ".png")).string(), w, h, px));
    }
};

TEST_F(StoryPicture, IntroPlayAndResultsOfTheFirstCityLevel) {
    load(1, 1);
    frames(45, 1.0f / 20.0f);  // over two seconds into the intro
    shoot("story_one_intro");
    gsm().SkipCutScene();
    frames(1);
    gsm().OkButton();
    frames(50, 1.0f / 20.0f);  // the enemies wake and come on
    ASSERT_TRUE(mission().isPlaying());
    shoot("story_one_play");
    for (dummyAi* e : m->world.findObjectsOfType<dummyAi>()) e->ApplyDamage(100000, "Ace", "Body");
    frames(60, 1.0f / 20.0f);
    ASSERT_TRUE(gsm().levelCompletedScreen->activeInHierarchy());
    shoot("story_one_results", 60);  // a dialog over the dimmed scene
}

TEST_F(StoryPicture, PlayInTheDesertWithTheSurvivorsBar) {
    load(2, 4);
    gsm().OkButton();
    frames(36, 1.0f / 18.0f);
    ASSERT_TRUE(mission().isPlaying());
    EXPECT_TRUE(m->world.activeScene().findInScene(content::story::kAllyBar)->activeInHierarchy());
    shoot("story_two_play");
}

}  // namespace
