// A real arena match drawn offscreen at phone shapes: the HUD, the touch controls after the first touch,
// the pause card and the results card, with the ad banner at the top. The pictures are written to disk
// ($ZENTRA_RENDER_OUT, else the temp folder) for a person to look at; the checks only make sure each one
// shows the match and its read-outs.
#include <gtest/gtest.h>

#include "content/content.hpp"
#include "content/scenes/gameplay_hud.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/sdk/ads_display.hpp"
#include "engine/sdk/ads_video.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/picture.hpp"
#include "support/screen_shape.hpp"

using namespace zen;
namespace hud = zen::content::hud;
using P = PlayerPrefsManager;

namespace {

using Shape = test::ScreenShape;

class MatchHudPicture : public test::OffscreenTest, public ::testing::WithParamInterface<Shape> {
protected:
    std::shared_ptr<ScriptedDevice> finger = std::make_shared<ScriptedDevice>();

    void SetUp() override {
        if (!open(GetParam().size)) GTEST_SKIP() << "no GL context here";
        World& w = m->world;
        m->app->setSafeAreaInsets(GetParam().insets);
        w.input().addDevice(finger);
        w.random().setSeed(3);
        P::SetPlayerName("Ace");
        P::SetGameMode(0);
        P::SetGDPRValue(0);
        w.ensureSystem<NavMeshSystem>();
        auto& display = w.ensureSystem<orbix::MobileAds>();
        display.settings.fillRate = 1;
        display.settings.minLatency = display.settings.maxLatency = 0.1f;
        auto& video = w.ensureSystem<vexel::Advertisement>();
        video.settings.fillRate = 0;
        content::registerScenes(w);
        {
            World::ConstructionScope scope(w);
            GameObject& ads = w.createObject("AdsManager");
            ads.addComponent<AdsManager>();
            w.dontDestroyOnLoad(ads);
        }
        ASSERT_TRUE(w.loadScene("Arena"));
        frames(30);
    }

    void tap(const char* name) {
        GameObject* g = m->world.activeScene().findInScene(name);
        ASSERT_NE(g, nullptr) << name;
        ASSERT_TRUE(g->activeInHierarchy()) << name;
        finger->tap(g->getComponent<UiRect>()->screenRect().center(), 100);
        frames(3);
    }

    test::Picture shoot(const std::string& name) {
        frames(2);
        test::Picture p;
        EXPECT_TRUE(p.read(m->world));
        EXPECT_GT(p.colours(37), 24u) << name << " looks blank";
        EXPECT_TRUE(p.save(name + "_" + GetParam().name, "zentra_match"));
        return p;
    }
};

TEST_P(MatchHudPicture, PlayPauseAndResults) {
    shoot("match_objective");
    tap(hud::kPlayButton);
    frames(40);
    // Fingers on the screen since the play tap: the stick and buttons show.
    for (int i = 0; i < 3; ++i) GameStateManager::instance->PlayerKilledAnEnemy();
    GameStateManager::instance->SetStateText("Viper 3 is killed by Ace");
    shoot("match_play");
    tap(hud::kPauseButton);
    shoot("match_pause");
    tap(hud::kResumeButton);
    GameStateManager::instance->FinishedSurvivalMode(0);
    frames(3);
    shoot("match_results");
}

// 16:9, 20:9, the 1920x886 phone, 21:9 with a notch at the side and a gesture bar at the bottom, and a
// 4:3 tablet.
INSTANTIATE_TEST_SUITE_P(Shapes, MatchHudPicture,
                         ::testing::Values(Shape{"1280x720", {1280, 720}, {}}, Shape{"2400x1080", {2400, 1080}, {}},
                                           Shape{"1920x886", {1920, 886}, {}},
                                           Shape{"2520x1080_inset", {2520, 1080}, {90, 0, 90, 40}},
                                           Shape{"2048x1536", {2048, 1536}, {}}),
                         [](const auto& info) { return "s" + std::to_string(info.index); });

}  // namespace
