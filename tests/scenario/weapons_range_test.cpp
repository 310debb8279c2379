// A firing range: the weapon rig from the templates against an opponent with real health, on a floor
// with gravity, through the game's own link to the opponents.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/weapons/gunScript.hpp"
#include "game/weapons/projectileLauncher.hpp"
#include "game/weapons/wepManager.hpp"

using namespace zen;
using T = WeaponTemplates;

namespace {

// Fires each weapon in turn through scripted input and measures it by the health the target loses,
// each stage compared with the reading before it. The fixture builds the floor, the rig, the
// target and a loose crate on a private preference store, which the destructor detaches again.
// Stages run in order on one world, so each starts from what the last left behind.
struct Range {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    std::shared_ptr<ScriptedDevice> input = std::make_shared<ScriptedDevice>();
    wepManager* rig = nullptr;
    dummyAi* target = nullptr;
    Rigidbody* crate = nullptr;

    // The floor's top lies at height 0. The target is 2 high and centred at 1, so a level shot
    // from the camera at 1.6 meets it. The crate, at x = 2, stays out of that line.
    Range() {
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetPlayerName("Hero");
        PlayerPrefsManager::SetGameMode(1);
        world.random().setSeed(99);
        world.input().addDevice(input);
        GameObject& floor = world.createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().setSize({60, 1, 60});

        GameObject& cam = world.createObject("FpsCam");
        cam.transform().setPosition({0, 1.6f, 0});
        rig = T::buildRig(cam, {&cam.transform(), nullptr, nullptr}).getComponent<wepManager>();

        GameObject& bot = world.createObject("Bot7");
        bot.setTag("Player");
        bot.transform().setPosition({0, 1, 9});
        bot.addComponent<BoxCollider>().setSize({1, 2, 1});
        bot.addComponent<tpEffect>().bot = true;
        target = &bot.addComponent<dummyAi>();
        // Enough health to survive all three weapons, so every stage can still measure a loss.
        target->health = 100000;

        GameObject& box = world.createObject("Crate");
        box.transform().setPosition({2, 0.25f, 9});
        box.addComponent<BoxCollider>().setSize(vec3{0.5f});
        crate = &box.addComponent<Rigidbody>();
        crate->setMass(5);
    }
    ~Range() { PlayerPrefs::setStore(nullptr); }
    void seconds(double s) {
        // Part frames are dropped: 1.0 / 60 makes one step and 1.0 / 30 two.
        for (int i = 0; i < static_cast<int>(s * 60); ++i) world.step(1.0f / 60);
    }
    // Press and release each get a frame of their own, so both are seen.
    void tap(Key k) {
        input->setKey(k, true);
        seconds(1.0 / 60);
        input->setKey(k, false);
        seconds(1.0 / 60);
    }
};

}  // namespace

TEST(WeaponRange, RifleGrenadeAndLauncherAllHurtTheOpponent) {
    Range r;
    r.seconds(1.0);
    auto* rifle = r.rig->currentPrimary()->getComponent<gunScript>();
    ASSERT_NE(rifle, nullptr);

    r.input->setButton("Fire1", true);
    r.seconds(1.0);
    r.input->setButton("Fire1", false);
    // The tolerance allows for a shot falling just inside or outside the held second.
    EXPECT_NEAR(rifle->ammo, 20, 1);
    const int afterRifle = r.target->health;
    // The bound is 99751, so the loss must be at least 250: ten hits of 25.
    EXPECT_LT(afterRifle, 100000 - 10 * 25 + 1);
    EXPECT_GT(rifle->hitMarkerOpacity(), 0);
    EXPECT_EQ(r.target->killer, "Hero");

    r.tap(Key::G);
    r.seconds(3.0);
    EXPECT_EQ(r.rig->grenadeAmmo, 2);
    const int afterGrenade = r.target->health;
    EXPECT_LT(afterGrenade, afterRifle);
    // Adding speed to distance moved accepts a crate still sliding or one already at rest
    // elsewhere.
    EXPECT_GT(glm::length(r.crate->velocity()) + glm::distance(r.crate->transform().position(), vec3{2, 0.25f, 9}),
              0.5f);

    r.rig->pickup(T::kLauncherName);
    r.seconds(1.0);
    // Fetched again because the pickup has changed the current primary.
    auto* launcher = r.rig->currentPrimary()->getComponent<projectileLauncher>();
    ASSERT_NE(launcher, nullptr);
    r.input->setButton("Fire1", true);
    // Held for just two frames, so that a single round leaves the clip.
    r.seconds(1.0 / 30);
    r.input->setButton("Fire1", false);
    r.seconds(2.0);
    EXPECT_EQ(launcher->ammo, launcher->clipSize - 1);
    EXPECT_LT(r.target->health, afterGrenade - 50);
}
