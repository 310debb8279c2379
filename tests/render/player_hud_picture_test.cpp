// The spawned player's own view drawn offscreen in a small lit yard: the health and ammunition read-outs in
// the bottom corners, the crosshair, the hit marker after a hit, the blood overlay after being hit, and the
// sniper's scope picture. The pictures are written to disk ($ZENTRA_RENDER_OUT, else the temp folder).
#include <gtest/gtest.h>

#include "engine/render/camera.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "game/opponents/botAi.hpp"
#include "content/templates/PlayerTemplate.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/gunScript.hpp"
#include "game/weapons/wepManager.hpp"
#include "support/picture.hpp"

using namespace zen;
using P = PlayerPrefsManager;
using zen::test::Picture;

namespace {

bool white(glm::ivec3 c) { return c.r > 220 && c.g > 220 && c.b > 220; }
bool light(glm::ivec3 c) { return c.r > 185 && c.g > 185 && c.b > 185; }  // white, partly faded
bool bloody(glm::ivec3 c) { return c.r > 90 && c.r > c.g * 2 && c.r > c.b * 2; }
bool reddened(glm::ivec3 c) { return c.r > 60 && c.r * 10 > c.g * 14 && c.r * 10 > c.b * 13; }  // stained
bool black(glm::ivec3 c) { return c.r < 20 && c.g < 20 && c.b < 20; }

class PlayerHudPicture : public test::OffscreenTest {
protected:
    std::shared_ptr<ScriptedDevice> pad = std::make_shared<ScriptedDevice>();
    characterControls* player = nullptr;

    void SetUp() override {
        if (!open({1280, 720})) GTEST_SKIP() << "no GL context here";
        m->world.input().addDevice(pad);
        m->world.random().setSeed(7);
        P::SetPlayerName("Ace");
        P::SetGameMode(2);  // no spawner: the opponents here only stand and take hits
    }

    // A floor, a wall and a sun, a soldier bot straight ahead, and the player's character played from here.
    void spawn(int gun) {
        P::SetCurrentlySelectedGun(gun);
        World& w = m->world;
        RenderSystem::of(w).settings().ambientLight = Color{0.45f, 0.48f, 0.55f, 1};
        GameObject& sun = w.createObject("Sun");
        sun.transform().setEulerAngles({50, 30, 0});
        sun.addComponent<Light>();
        GameObject& floor = w.createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().setSize({60, 1, 60});
        auto& ground = floor.addComponent<MeshRenderer>();
        ground.mesh = Mesh::box({60, 1, 60});
        ground.setMaterial(Material::make("Sand", colors::white, textures::sand(), {12, 12}));
        GameObject& wall = w.createObject("Wall");
        wall.transform().setPosition({0, 3, 25});
        auto& bricks = wall.addComponent<MeshRenderer>();
        bricks.mesh = Mesh::box({40, 6, 1});
        bricks.setMaterial(Material::make("Bricks", colors::white, textures::bricks(), {6, 1}));
        // It stands still for the picture: no shots of its own to splash the screen before the test does.
        GameObject& bot = w.instantiate(*OpponentTemplates::soldierBot(), {0, OpponentTemplates::kBaseOffset, 6});
        bot.getComponent<botAi>()->setEnabled(false);
        GameObject& copy = w.instantiate(*PlayerTemplate::player(), vec3{0, 1, 0}, math::identity);
        player = copy.getComponent<characterControls>();
        player->MakeLocalPlayer();
        frames(40);
    }
    Picture shoot(const std::string& name) {
        frames(1);
        Picture p;
        EXPECT_TRUE(p.read(m->world));
        EXPECT_TRUE(p.save(name, "zentra_player"));
        return p;
    }
};

TEST_F(PlayerHudPicture, ReadOutsCrosshairHitMarkerAndBloodOverlay) {
    spawn(0);
    const Picture plain = shoot("player_hud");
    ASSERT_EQ(plain.width, 1280);
    // "HP: 150" at the bottom left and "30/30 /6" at the bottom right, white on their dark panels.
    EXPECT_GT(plain.count(0.0f, 0.88f, 0.18f, 1.0f, white), 300);
    EXPECT_GT(plain.count(0.82f, 0.88f, 1.0f, 1.0f, white), 300);
    // The crosshair's four white arms around the centre.
    const int cross = plain.count(0.47f, 0.45f, 0.53f, 0.55f, white);
    EXPECT_GT(cross, 60);

    // A shot into the bot ahead: the hit marker joins the crosshair in the middle.
    pad->setButton("Fire1", true);
    frames(20);
    pad->setButton("Fire1", false);
    auto* rifle = player->gameObject().getComponentInChildren<wepManager>(true)->currentPrimary()->getComponent<gunScript>();
    ASSERT_GT(rifle->hitMarkerOpacity(), 0.5f);
    const Picture marked = shoot("player_hud_hit");
    // The marker's strokes run diagonally, between the crosshair's arms.
    auto diagonals = [](const Picture& p) {
        return p.count(0.479f, 0.463f, 0.494f, 0.49f, light) + p.count(0.506f, 0.463f, 0.521f, 0.49f, light) +
               p.count(0.479f, 0.51f, 0.494f, 0.537f, light) + p.count(0.506f, 0.51f, 0.521f, 0.537f, light);
    };
    EXPECT_LT(diagonals(plain), 10);
    EXPECT_GT(diagonals(marked), 60) << "marker opacity " << rifle->hitMarkerOpacity();

    // Hit by a bot: the blood overlay stains the frame of the view and leaves its middle clear, so the
    // player still sees who shoots.
    player->ApplyDamage(6, "Viper1", "Torso");
    const Picture hurt = shoot("player_hud_blood");
    EXPECT_GT(hurt.count(0.0f, 0.0f, 0.06f, 1.0f, reddened), plain.count(0.0f, 0.0f, 0.06f, 1.0f, reddened) + 20000);
    EXPECT_GT(hurt.count(0.0f, 0.0f, 1.0f, 0.04f, reddened), plain.count(0.0f, 0.0f, 1.0f, 0.04f, reddened) + 20000);
    EXPECT_LT(hurt.count(0.3f, 0.3f, 0.7f, 0.7f, bloody), plain.count(0.3f, 0.3f, 0.7f, 0.7f, bloody) + 500);
}

TEST_F(PlayerHudPicture, TheSnipersScopeFillsTheScreenOnceFullyAimed) {
    spawn(3);
    pad->setMouseButton(1, true);
    frames(90);
    const Picture scoped = shoot("player_scope");
    // The scope's black surround at the corners, the clear glass in the middle, no crosshair over it.
    EXPECT_GT(scoped.count(0.0f, 0.0f, 0.12f, 0.2f, black), 20000);
    EXPECT_LT(scoped.count(0.0f, 0.0f, 0.12f, 0.2f, black), 153 * 144 + 1);
    EXPECT_LT(scoped.count(0.45f, 0.4f, 0.55f, 0.6f, black), 2000);
    pad->setMouseButton(1, false);
}

}  // namespace
