// A staged firefight and an explosion in a real arena, drawn through the GL backend: rounds striking the
// scenery in a fan (sparks off metal, dust off the rest, bullet holes), tracers from the player's side,
// two bots' muzzle flashes, a spray of blood, then a grenade's blast. The pictures go to
// $ZENTRA_RENDER_OUT or the temp folder for looking at; the checks ask that each effect shows where it
// was set off, stays off the player's face, and that the scene is back to itself when they are over.
#include <gtest/gtest.h>

#include "content/content.hpp"
#include "content/templates/EffectTemplates.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "engine/physics/physics.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/misc/ObjectPool.hpp"
#include "game/misc/shotTracer.hpp"
#include "game/opponents/botAi.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/weaponFx.hpp"
#include "support/picture.hpp"

using namespace zen;
using P = PlayerPrefsManager;
using zen::test::Picture;

namespace {

bool warmBright(glm::ivec3 c) { return c.r > 200 && c.g > 120 && c.r > c.b + 60; }

// Pixels that differ from `base` by more than a little, in a region (fractions of the picture).
int changed(const Picture& a, const Picture& base, float x0, float y0, float x1, float y1) {
    int n = 0;
    for (float y = y0; y < y1; y += 0.004f)
        for (float x = x0; x < x1; x += 0.0025f) {
            const glm::ivec3 d = glm::abs(a.at(x, y) - base.at(x, y));
            n += d.r + d.g + d.b > 60 ? 1 : 0;
        }
    return n;
}

class EffectsPicture : public test::OffscreenTest {
protected:
    void SetUp() override {
        if (!open({1280, 720})) GTEST_SKIP() << "no GL context here";
        m->world.random().setSeed(3);
        P::SetPlayerName("Ace");
        P::SetGameMode(0);
        GameStateManager::rateScreenCounter = 1;
        content::registerScenes(m->world);
    }
    // Frames with every bot switched off as it comes: nobody walks into the view or shoots the player.
    // Frames with the bots stood down, only the last two drawn (the picture is read from the last).
    void quietFrames(int n) {
        RenderSystem& render = RenderSystem::of(m->world);
        for (int i = 0; i < n; ++i) {
            for (botAi* b : m->world.findObjectsOfType<botAi>()) b->gameObject().setActive(false);
            window->pollEvents();
            render.setPresenting(i >= n - 2);
            m->world.step(1.0f / 60.0f);
            if (i >= n - 2) window->swap();
        }
        render.setPresenting(true);
    }
    Picture shot(const std::string& name) {
        Picture p;
        EXPECT_TRUE(p.read(m->world));
        p.save(name, "zentra_effects");
        return p;
    }
};

TEST_F(EffectsPicture, AFirefightAndAnExplosionShowAndClearAway) {
    ASSERT_TRUE(m->world.loadScene("Arena"));
    frames(3);
    GameStateManager::instance->OkButton();
    quietFrames(6);
    const Camera* cam = Camera::main(m->world);
    ASSERT_NE(cam, nullptr);
    const ivec2 screen{1280, 720};
    const Transform& eye = cam->transform();
    const Picture before = shot("fx_0_before");

    // A burst into the scene ahead, from a muzzle low at the right of the view.
    World& w = m->world;
    const vec3 muzzle = eye.position() + eye.forward() * 0.6f + eye.right() * 0.25f - eye.up() * 0.2f;
    int struck = 0;
    for (int i = 0; i < 9; ++i) {
        const float a = (static_cast<float>(i) - 4.0f) * 0.09f;
        const vec3 dir = math::normalizeSafe(eye.forward() + eye.right() * a - eye.up() * (0.16f + 0.05f * static_cast<float>(i % 3)));
        // From past the player's own body, as the gun's mask would leave it out.
        const auto hit = Physics::raycast(w, eye.position() + dir * 0.8f, dir, 80.0f);
        if (!hit) continue;
        ++struck;
        weaponFx::spawnImpact(w, WeaponTemplates::groundHit(), *hit, 5.0);
        if (i % 2 == 0) shotTracer::draw(w, muzzle, hit->point, colors::white, 0.05);
    }
    ASSERT_GE(struck, 5);
    // Two bots shooting back from across the way, and a hit on one of them.
    const vec3 across = eye.position() + eye.forward() * 9.0f;
    for (const float side : {-2.5f, 2.0f}) {
        const vec3 at = across + eye.right() * side;
        ObjectPool::spawnTimed(w, EffectTemplates::botMuzzleFlash(), at, math::lookRotation(eye.position() - at), 1.0);
    }
    ObjectPool::spawnTimed(w, EffectTemplates::bloodHit(), across + eye.right() * 0.8f, math::identity, 5.0);
    quietFrames(2);
    const Picture fight = shot("fx_1_firefight");
    quietFrames(4);
    shot("fx_1_firefight_later");
    // Sparks, dust, flashes and streaks change the middle band of the view; none of it covers the view.
    const int fightChange = changed(fight, before, 0.1f, 0.2f, 0.9f, 0.8f);
    EXPECT_GT(fightChange, 150);
    EXPECT_LT(fightChange, 40000);

    // A grenade goes off on the floor a few metres ahead.
    const auto floorHit = Physics::raycast(w, eye.position() + eye.forward() * 8.0f, vec3{0, -1, 0}, 20.0f);
    ASSERT_TRUE(floorHit);
    const vec3 blastAt = floorHit->point;
    w.instantiate(*WeaponTemplates::explosion(), blastAt + vec3{0, 0.1f, 0}, math::identity);
    const vec3 onScreen = cam->worldToScreenPoint(blastAt + vec3{0, 0.8f, 0}, screen);
    ASSERT_GT(onScreen.z, 0);
    const float fx = onScreen.x / 1280.0f, fy = onScreen.y / 720.0f;
    quietFrames(7);
    const Picture fire = shot("fx_2_explosion");
    const int fireWarm = fire.count(fx - 0.12f, fy - 0.2f, fx + 0.12f, fy + 0.2f, warmBright);
    const int beforeWarm = before.count(fx - 0.12f, fy - 0.2f, fx + 0.12f, fy + 0.2f, warmBright);
    EXPECT_GT(fireWarm, beforeWarm + 2000) << "the fireball glows where the grenade went off";
    quietFrames(66);
    const Picture smoke = shot("fx_3_smoke");
    EXPECT_GT(changed(smoke, before, fx - 0.2f, fy - 0.45f, fx + 0.2f, fy + 0.1f), 400) << "smoke over the blast";
    EXPECT_LT(smoke.count(fx - 0.12f, fy - 0.2f, fx + 0.12f, fy + 0.2f, warmBright), fireWarm / 2) << "the fire dies";

    // When all is over only the bullet holes are left: small marks where the rounds struck. (Below and to
    // the right the gun sways as the player stands.)
    quietFrames(150);
    const Picture after = shot("fx_4_after");
    EXPECT_LT(changed(after, before, 0.0f, 0.1f, 0.6f, 0.62f), 400);

    // The player's own rifle, fired: the flash at its muzzle on the weapon layer, the streak and the hit.
    auto trigger = std::make_shared<ScriptedDevice>();
    w.input().addDevice(trigger);
    trigger->setButton("Fire1", true);
    quietFrames(1);
    trigger->setButton("Fire1", false);
    const Picture firing = shot("fx_5_player_shot");
    // The flash sits low at the right, by the gun's muzzle: warm pixels there, few of them in the middle
    // of the view where the player is aiming.
    // Its core burns nearly white where it adds its light over the rest.
    const auto glowing = [](glm::ivec3 c) { return c.r > 230 && c.g > 200 && c.b > 140; };
    EXPECT_GT(firing.count(0.5f, 0.5f, 0.7f, 0.75f, glowing), after.count(0.5f, 0.5f, 0.7f, 0.75f, glowing) + 100);
    EXPECT_LT(firing.count(0.4f, 0.3f, 0.6f, 0.45f, warmBright), 800);
}

}  // namespace
