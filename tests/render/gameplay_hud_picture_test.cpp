// The gameplay screens drawn offscreen over a small lit yard, as a player would see them. Each picture must
// show panels and text; they are written to disk ($ZENTRA_RENDER_OUT, else the temp folder) for looking at.
#include <gtest/gtest.h>

#include "content/scenes/gameplay_hud.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/picture.hpp"

using namespace zen;
namespace hud = zen::content::hud;
using P = PlayerPrefsManager;

namespace {

// Ground, a few crates and walls, a sun and the preview camera: enough world to judge the HUD against.
void yard(Scene& scene) {
    RenderSettings& rs = RenderSystem::of(scene.world()).settings();
    rs.ambientLight = Color{0.45f, 0.48f, 0.55f, 1};
    GameObject& sun = scene.createObject("Sun");
    sun.transform().setEulerAngles({50, 30, 0});
    sun.addComponent<Light>().intensity = 1.0f;
    const auto shape = [&scene](const char* name, MeshRef mesh, MaterialRef mat, vec3 at, float yaw = 0) {
        GameObject& g = scene.createObject(name);
        g.transform().setPosition(at);
        g.transform().setEulerAngles({0, yaw, 0});
        MeshRenderer& r = g.addComponent<MeshRenderer>();
        r.mesh = std::move(mesh);
        r.setMaterial(std::move(mat));
    };
    const auto sand = Material::make("Sand", colors::white, textures::sand(), {10, 10});
    const auto crate = Material::make("Crate", Color{0.72f, 0.55f, 0.32f, 1}, textures::noise(64, 4, {0.8f, 0.6f, 0.35f, 1}, 0.2f));
    const auto bricks = Material::make("Bricks", colors::white, textures::bricks(), {2, 2});
    shape("Ground", Mesh::plane(120, 120, 6), sand, {0, 0, 0});
    for (int i = 0; i < 6; ++i)
        shape("Crate", Mesh::box({2, 2, 2}), crate, {-9.0f + static_cast<float>(i) * 3.6f, 1, 12.0f + static_cast<float>(i % 3) * 4},
              static_cast<float>(i) * 19);
    shape("Wall", Mesh::box({30, 6, 1}), bricks, {0, 3, 26});
    shape("Shed", Mesh::box({8, 5, 6}), bricks, {-14, 2.5f, 18}, 20);
}

class HudPicture : public test::OffscreenTest {
protected:
    hud::Built built;

    void SetUp() override {
        if (!open({1280, 720})) GTEST_SKIP() << "no GL context here";
        P::SetPlayerName("Ace");
        P::SetAmbientSound(P::FlagYes);
        P::SetAmbientMusic(P::FlagYes);
        P::SetSensitivity(4);
        GameStateManager::rateScreenCounter = 1;
    }

    void load(int mode, bool story = false) {
        P::SetGameMode(mode);
        m->world.registerScene({"Gameplay", 2, {[this, story](Scene& s) {
                                    yard(s);
                                    GameObject& cam = s.createObject("PreviewCam");
                                    cam.transform().setPosition({0, 3.2f, -4});
                                    cam.transform().lookAt({0, 1.5f, 14});
                                    cam.addComponent<Camera>().farClipPlane = 300;
                                    cam.setActive(false);
                                    built = hud::build(s, {story ? "Harbour Checkpoint" : "Crossmaze", "", story});
                                    s.createObject("LevelManager").addComponent<LevelManager>().cameras.emplace_back(&cam);
                                }}});
        m->world.loadScene("Gameplay");
        for (int i = 0; i < 10 && !built.controller; ++i) m->world.step(1.0f / 60.0f);
        ASSERT_NE(built.controller, nullptr);
        m->world.step(1.0f / 60.0f);  // the level announces itself before its first frame
    }
    GameStateManager& gsm() { return *built.controller; }
    // Play without a spawned player: the preview camera stays on to look through.
    void play() {
        GameObject* cam = m->world.activeScene().findInScene("PreviewCam");
        gsm().OkButton();
        cam->setActive(true);
        // The stick and buttons as a phone shows them after the first touch; the HUD switches them back on.
        TouchControls* touch = built.canvas->getComponent<TouchControls>();
        touch->visibility = TouchControlsDevice::Visibility::Always;
        touch->setEnabled(false);
    }

    // Draws a few frames, checks the picture has the HUD's panels and text on it, keeps it on disk.
    void shoot(const std::string& name, int n = 3) {
        frames(n);
        test::Picture p;
        ASSERT_TRUE(p.read(m->world));
        const auto lightText = [](glm::ivec3 c) { return c.r > 235 && c.g > 235 && c.b > 235; };
        EXPECT_GT(p.colours(37), 24u) << name << " looks blank";
        // The on-screen controls are dark discs with light rims: the text is the read-outs' and labels'.
        EXPECT_GT(p.countEvery(37, lightText), 12) << name << " shows no text";
        EXPECT_TRUE(p.save(name, "zentra_hud"));
    }
};

TEST_F(HudPicture, SurvivalFromObjectiveToResults) {
    load(0);
    shoot("hud_objective_arena", 4);
    play();
    for (int i = 0; i < 3; ++i) gsm().PlayerKilledAnEnemy();
    shoot("hud_play_survival_pre", 1);
    gsm().survivalTimeCounter = 74.4f;
    gsm().SetStateText("Viper 3 is killed by Ace");
    shoot("hud_play_survival", 4);
    gsm().PauseGame();
    shoot("hud_pause");
    gsm().ResumeGame();
    gsm().FinishedSurvivalMode(0);
    shoot("hud_results_survival", 4);
    gsm().loading->setActive(true);
    shoot("hud_loading");
}

TEST_F(HudPicture, VersusBoardAndStoryCompletion) {
    load(1);
    play();
    Scene& scene = m->world.activeScene();
    const char* names[] = {"Ace", "Viper 1", "Ghost 2", "Havoc 3", "Reaper 4", "Nomad 5", "Blaze 6"};
    std::vector<int> ids;
    for (const char* n : names) ids.push_back(gsm().PlayerActivated(scene.createObject(n)));
    const int kills[] = {1, 4, 2, 6, 3, 2, 5};
    for (size_t i = 0; i < ids.size(); ++i) gsm().UpdateMyScore(ids[i], kills[i]);
    gsm().SetStateText("Ghost 2 is killed by Havoc 3");
    shoot("hud_play_versus", 4);
    gsm().HowMuchPlayerKilled(1);
    gsm().FinishedSurvivalMode(0);
    shoot("hud_results_versus", 4);
}

TEST_F(HudPicture, StoryBriefingAndMissionComplete) {
    P::SetSMap(1);
    P::SetCurrentLevelOfStoryOne(3);
    load(0, true);
    gsm().ShowSkipButton();
    shoot("hud_objective_story", 120);
    GameStateManager::SetFalse(gsm().skipButton.get());
    GameStateManager::SetTrue(gsm().playButton.get());
    shoot("hud_objective_story_play");
    play();
    gsm().CalculateCashForLevel(40);
    gsm().LevelCompleted(0);
    shoot("hud_level_completed", 4);
    gsm().DoubleRewardVideo();
    shoot("hud_info_dialog");
}

}  // namespace
