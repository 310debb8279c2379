// The player's character template in an arena of one floor: it stands, looks, crouches and jumps on its
// spot, shows its own read-outs, is heard doing everything it does, and a lethal hit leaves a falling
// ragdoll with its death camera.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/controls.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "game/opponents/dummyAi.hpp"
#include "content/templates/PlayerTemplate.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/mouseLook.hpp"
#include "game/combat/ragDoll.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/weapons/gunScript.hpp"
#include "game/weapons/projectileLauncher.hpp"
#include "game/weapons/wepItems.hpp"
#include "game/weapons/wepManager.hpp"
#include "game/weapons/wepPickup.hpp"
#include "game/misc/RenderLayers.hpp"

using namespace zen;

namespace {

// Holds a world with one floor, a scripted input device and preferences kept in memory. A test
// sets the device's state, steps the world by a fixed 1/60 s and then reads components, texts or
// sound counts. Input reaches the game only through a step, so a state set and cleared between two
// steps would not be seen.
struct Arena {
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    std::shared_ptr<ScriptedDevice> pad = std::make_shared<ScriptedDevice>();
    World world;

    Arena() {
        // The store is shared static state, so it has to be in place before the two settings below
        // are written.
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetSensitivity(3);
        PlayerPrefsManager::SetPlayerName("Ace");
        world.input().addDevice(pad);
        world.random().setSeed(99);
        GameObject& floor = world.createObject("Floor");
        // The box is 1 thick and centred at -0.5, which puts its top at y = 0. A character 2 high
        // therefore stands with its centre at y = 1, the height the tests spawn it at.
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().setSize({40, 1, 40});
    }
    // The body runs before the members are destroyed, so the static store is detached while this
    // one still exists, and the next test starts without it.
    ~Arena() { PlayerPrefs::setStore(nullptr); }
    // Adding a half rounds to the nearest whole step: 3.1 s gives 186 steps, and 1/60 s gives 1.
    // Plain truncation could lose a step when the product falls just under a whole number.
    void seconds(float s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5f); i < n; ++i) world.step(1.0f / 60.0f);
    }
    // The template comes with its controller and camera off, and MakeLocalPlayer turns the copy
    // into the played character. Tests that look at the state before that call instantiate the
    // template themselves.
    characterControls& spawn(const vec3& at) {
        GameObject& copy = world.instantiate(*PlayerTemplate::player(), at, math::identity);
        auto* cc = copy.getComponent<characterControls>();
        cc->MakeLocalPlayer();
        return *cc;
    }
    // One step with the key down and one with it up. The step after the release lets a second tap
    // count as a new press.
    void tapKey(Key k) {
        pad->setKey(k, true);
        seconds(1.0f / 60);
        pad->setKey(k, false);
        seconds(1.0f / 60);
    }
    void tapButton(const char* name) {
        pad->setButton(name, true);
        seconds(1.0f / 60);
        pad->setButton(name, false);
        seconds(1.0f / 60);
    }
};

std::string textOf(GameObject& root, const char* path) {
    Transform* t = root.transform().find(path);
    return t && t->gameObject().getComponent<Text>() ? t->gameObject().getComponent<Text>()->text : "<none>";
}

}  // namespace

TEST(PlayerTemplateArena, TheSpawnedCharacterStandsLooksCrouchesAndJumpsOnItsSpot) {
    Arena a;
    GameObject& copy = a.world.instantiate(*PlayerTemplate::player(), vec3{2, 1, -3}, math::identity);
    auto* cc = copy.getComponent<characterControls>();
    ASSERT_NE(cc, nullptr);
    EXPECT_FALSE(cc->enabled());
    EXPECT_FALSE(cc->fpsCam->activeSelf());
    ASSERT_NE(copy.getComponent<tpEffect>(), nullptr);
    EXPECT_FALSE(copy.getComponent<tpEffect>()->bot);
    EXPECT_FLOAT_EQ(cc->normalHeight, PlayerTemplate::kCapsuleHeight);
    cc->MakeLocalPlayer();
    // The player's own head is hidden and the body only casts a shadow, so neither blocks the view
    // from the first-person camera.
    EXPECT_FALSE(cc->head->gameObject().activeSelf());
    EXPECT_EQ(cc->mesh->shadowCastingMode, ShadowCasting::ShadowsOnly);

    a.seconds(1);
    EXPECT_TRUE(cc->isGrounded() || std::abs(copy.transform().position().y - 1) < 0.05f);
    EXPECT_NEAR(copy.transform().position().y, 1, 0.05f);
    Camera* main = Camera::main(a.world);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(&main->gameObject(), cc->fpsCam.get());
    // The main camera skips the weapon layer and the weapon holder is on it, so the two checks
    // belong together: changing one side alone would draw the weapon with the scene or lose the
    // separation.
    EXPECT_FALSE(main->drawsLayer(kWeaponLayer));
    EXPECT_EQ(cc->fpsCam->transform().find("WeaponHolder")->gameObject().layer(), kWeaponLayer);

    // Look right and walk: the body turns, the spot stays.
    for (int i = 0; i < 30; ++i) {
        // Look movement is added anew before each of the 30 steps, while an axis such as Vertical
        // is set once and holds until it is changed.
        a.pad->addLook("Mouse X", 1);
        a.world.step(1.0f / 60.0f);
    }
    a.pad->setAxis("Vertical", 1);
    copy.getComponent<tpEffect>()->reload("reload");  // the body's reload clip plays while walking
    a.seconds(1);
    EXPECT_GT(copy.transform().eulerAngles().y, 10.0f);
    // Compared exactly on purpose: walking must not move the character at all, so even a tiny
    // drift fails.
    EXPECT_EQ(copy.transform().position().x, 2.0f);
    EXPECT_EQ(copy.transform().position().z, -3.0f);

    a.pad->setKey(Key::C, true);
    a.seconds(0.5f);
    EXPECT_FLOAT_EQ(cc->curSpeed, 5);
    a.pad->setKey(Key::C, false);
    a.seconds(0.5f);
    // Half a second after the key is let go the capsule must be back at its full height.
    EXPECT_FLOAT_EQ(cc->body->height(), 2);

    // Measured after the crouch, so the jump is judged from where the character really rests.
    const float restY = copy.transform().position().y;
    a.pad->setButton("Jump", true);
    a.world.step(1.0f / 60.0f);
    a.pad->setButton("Jump", false);
    float peak = restY;
    // 90 steps are 1.5 s, enough for the way up and down. The peak starts at the rest height, so
    // no jump at all would give a rise of 0.
    for (int i = 0; i < 90; ++i) {
        a.world.step(1.0f / 60.0f);
        peak = std::max(peak, copy.transform().position().y);
    }
    EXPECT_NEAR(peak - restY, 2.0f, 0.2f);
}

TEST(PlayerTemplateArena, ALethalHitLeavesAFallingRagdollWhoseCameraAndBodyGoOnTime) {
    Arena a;
    // The class and its weapon are stored before the character is made; the Mp5 named here is the
    // one expected on the ground after death.
    PlayerPrefs::setString("class", "assault");
    PlayerPrefs::setString("assaultwep", "Mp5");
    GameObject& copy = a.world.instantiate(*PlayerTemplate::player(), vec3{0, 1, 0}, math::identity);
    auto* cc = copy.getComponent<characterControls>();
    cc->MakeLocalPlayer();
    a.seconds(0.5f);
    // Damage depends on the name of the part hit, so the head's own name is passed and 40 counts
    // four times. The name is copied into a string of its own.
    const std::string headName = cc->head->name();
    cc->ApplyDamage(40, "Viper1", headName);  // 160 on the head: more than the template's health
    // The step completes the swap of character for ragdoll. From here on cc points to a destroyed
    // component and must not be used.
    a.world.step(1.0f / 60.0f);

    auto ragdolls = a.world.findObjectsOfType<ragDoll>();
    ASSERT_EQ(ragdolls.size(), 1u);
    GameObject& body = ragdolls[0]->gameObject();
    // Eleven bodies with ten joints make one connected figure: every part but the root hangs from
    // another.
    EXPECT_EQ(body.getComponentsInChildren<Rigidbody>().size(), 11u);
    EXPECT_EQ(body.getComponentsInChildren<CharacterJoint>().size(), 10u);
    EXPECT_TRUE(ragdolls[0]->fpCam->activeInHierarchy());
    EXPECT_EQ(a.world.findObjectsOfType<characterControls>(true).size(), 0u);
    EXPECT_EQ(PlayerPrefs::getInt("deaths"), 1);
    const auto drops = a.world.findObjectsOfType<wepPickup>();
    ASSERT_EQ(drops.size(), 1u);  // the class's weapon falls where the character stood
    EXPECT_EQ(drops[0]->wepInfo->prefabName, "Mp5");

    // These references turn false once their object is destroyed, which is what the timing checks
    // below read. A raw pointer would dangle instead.
    const Ref<GameObject> cam = ragdolls[0]->fpCam;
    const Ref<GameObject> alive = &body;
    a.seconds(3.1f);
    EXPECT_FALSE(cam);
    Transform* pelvis = body.transform().find("Pelvis");
    ASSERT_NE(pelvis, nullptr);
    EXPECT_LT(pelvis->position().y, 0.6f);  // it fell over
    // Brings the time since the hit to about 14.6 s, with the body still there. The next 0.6 s
    // leads to about 15.2 s, by when it must be gone, so its life has to end between the two.
    a.seconds(11.5f);
    EXPECT_TRUE(alive);
    a.seconds(0.6f);
    EXPECT_FALSE(alive);
}

TEST(PlayerTemplateArena, ThePlayersOwnReadOutsFollowHealthAndTheDrawnWeapon) {
    Arena a;
    GameObject& copy = a.world.instantiate(*PlayerTemplate::player(), vec3{0, 1, 0}, math::identity);
    auto* cc = copy.getComponent<characterControls>();
    const char* hud = "CameraHolder/Recoil/FpsCam/Hud";
    ASSERT_NE(copy.transform().find(hud), nullptr);
    // Not the played character yet: no read-outs on screen.
    EXPECT_FALSE(copy.transform().find(hud)->gameObject().activeInHierarchy());
    cc->MakeLocalPlayer();
    a.seconds(0.2f);
    EXPECT_TRUE(copy.transform().find(hud)->gameObject().activeInHierarchy());
    // Compares the pointers, so the controller must be wired to this very Text and not to another
    // with the same content.
    EXPECT_EQ(cc->healthUI.get(), copy.transform().find("CameraHolder/Recoil/FpsCam/Hud/HealthPanel/Health")
                                      ->gameObject()
                                      .getComponent<Text>());
    const std::string ammo = "CameraHolder/Recoil/FpsCam/Hud/AmmoPanel/Ammo";
    const std::string mags = "CameraHolder/Recoil/FpsCam/Hud/AmmoPanel/Magazines";
    EXPECT_EQ(textOf(copy, "CameraHolder/Recoil/FpsCam/Hud/HealthPanel/Health"), "HP: " + std::to_string(cc->health));
    auto* rig = copy.getComponentInChildren<wepManager>(true);
    auto* rifle = rig->currentPrimary()->getComponent<gunScript>();
    // Nothing has been fired yet, so the rounds left equal the clip size and the same number
    // stands on both sides of the slash.
    EXPECT_EQ(textOf(copy, ammo.c_str()), std::to_string(rifle->clipSize) + "/" + std::to_string(rifle->clipSize));
    EXPECT_EQ(textOf(copy, mags.c_str()), "/" + std::to_string(rifle->magazines));

    cc->ApplyDamage(7, "Viper1", "Torso");
    a.seconds(0.1f);
    // The expected text comes from the current health, not from a fixed sum, so the check is that
    // the display follows the field, whatever the hit took off.
    EXPECT_EQ(textOf(copy, "CameraHolder/Recoil/FpsCam/Hud/HealthPanel/Health"), "HP: " + std::to_string(cc->health));

    // Every weapon of the rig writes the same pair: the pistol, then the launcher once picked up.
    a.tapKey(Key::Alpha2);
    a.seconds(0.5f);
    auto* pistol = rig->secondary->getComponent<gunScript>();
    EXPECT_EQ(textOf(copy, ammo.c_str()), std::to_string(pistol->ammo) + "/" + std::to_string(pistol->clipSize));
    rig->pickup(WeaponTemplates::kLauncherName);
    a.seconds(0.5f);
    // Looked up again because the pickup has changed the current primary. The launcher is a
    // projectileLauncher, not a gunScript like the rifle and pistol.
    auto* launcher = rig->currentPrimary()->getComponent<projectileLauncher>();
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(textOf(copy, ammo.c_str()), std::to_string(launcher->ammo) + "/" + std::to_string(launcher->clipSize));
    EXPECT_EQ(textOf(copy, mags.c_str()), "/" + std::to_string(launcher->magazines));
}

// Plays through the actions in one long scene and counts the clips. The counts are never reset, so
// each expectation includes what earlier steps played; adding, removing or moving a step can
// change the numbers further down.
TEST(PlayerTemplateArena, EveryActionOfThePlayerIsHeard) {
    Arena a;
    // Taken before the character is spawned, so that the sound of its first weapon being drawn is
    // counted too.
    SilentAudioBackend& heard = *a.world.ensureSystem<AudioSystem>().silentBackend();
    PlayerPrefsManager::SetGameMode(2);  // neither survival nor versus: no spawner is needed
    characterControls& cc = a.spawn({0, 1, 0});
    GameObject& player = cc.gameObject();
    auto* rig = player.getComponentInChildren<wepManager>(true);
    a.seconds(0.5f);
    EXPECT_GE(heard.playCount("weapon_draw"), 1);

    // Walking on the spot, a jump and its landing.
    a.pad->setAxis("Vertical", 1);
    a.seconds(2);
    a.pad->setAxis("Vertical", 0);
    // Steps use two clips, so only their sum is certain. The hurt and grunt clips are summed for
    // the same reason.
    EXPECT_GE(heard.playCount("footstep") + heard.playCount("footstep2"), 3);
    a.tapButton("Jump");
    a.seconds(1.5f);
    EXPECT_EQ(heard.playCount("jump"), 1);
    EXPECT_EQ(heard.playCount("land"), 1);

    // The rifle: a burst, a reload, and clicks once the last magazine is spent.
    auto* rifle = rig->currentPrimary()->getComponent<gunScript>();
    a.pad->setButton("Fire1", true);
    a.seconds(0.5f);
    a.pad->setButton("Fire1", false);
    // The clip's name is read from the rifle itself, so the test holds for whichever primary the
    // character starts with.
    EXPECT_GE(heard.playCount(rifle->shootSFX->name()), 3);
    a.tapKey(Key::R);
    EXPECT_EQ(heard.playCount("reload"), 1);
    // Lets the reload finish first, so it cannot refill the rifle after the next two lines have
    // emptied it.
    a.seconds(3);
    rifle->ammo = 0;
    rifle->magazines = 0;
    a.tapButton("Fire1");
    a.tapButton("Fire1");
    EXPECT_EQ(heard.playCount("empty_click"), 2);

    // Switching draws the pistol with its own shot; the sniper's silencer has a shot of its own.
    const int draws = heard.playCount("weapon_draw");
    a.tapKey(Key::Alpha2);
    a.seconds(0.6f);
    // Compared with the count before the switch, since the spawn has already played this clip.
    EXPECT_GT(heard.playCount("weapon_draw"), draws);
    a.tapButton("Fire1");
    EXPECT_EQ(heard.playCount("pistol_shot"), 1);

    // The knife: a swing in the air, then a swing into a soldier standing in reach.
    a.tapKey(Key::F);
    a.seconds(0.8f);
    EXPECT_EQ(heard.playCount("knife_swipe"), 1);
    EXPECT_EQ(heard.playCount("knife_hit"), 0);
    // Placed 1.5 in front of the player only now, so that the first swing had nothing to hit.
    GameObject& bot = a.world.instantiate(*OpponentTemplates::soldierBot(), {0, OpponentTemplates::kBaseOffset, 1.5f});
    a.seconds(0.1f);
    const int before = bot.getComponent<dummyAi>()->health;
    // Small enough for the bot to survive, so that it cries out and its health can still be read
    // afterwards.
    rig->knifeDmg = 10;
    a.tapKey(Key::F);
    a.seconds(0.8f);
    EXPECT_EQ(heard.playCount("knife_hit"), 1);
    EXPECT_LT(bot.getComponent<dummyAi>()->health, before);
    EXPECT_GE(heard.playCount("hurt1") + heard.playCount("hurt2"), 1);  // the bot's cry
    // A living soldier would go for the player, and its shots and cries would mix with the counts
    // that follow.
    a.world.destroy(bot);

    // A grenade: the throw, then the blast.
    a.tapKey(Key::G);
    a.seconds(4);
    EXPECT_EQ(heard.playCount("knife_swipe"), 3);  // two swings and the throw
    EXPECT_GE(heard.playCount("explosion"), 1);

    // The launcher: a pickup from the ground, the rocket and its reload.
    a.tapKey(Key::Alpha1);
    // The index kGunCount, one past the last gun, selects the launcher. It lies where the player
    // stands, within reach of the E key.
    GameObject& drop = a.world.instantiate(*WeaponTemplates::pickup(WeaponTemplates::kGunCount), {0, 0.5f, 0});
    a.seconds(0.2f);
    a.tapKey(Key::E);
    EXPECT_EQ(heard.playCount("mag_in"), 1);
    (void)drop;
    a.seconds(1);
    a.tapButton("Fire1");
    EXPECT_EQ(heard.playCount("launcher_thump"), 1);
    a.seconds(1.5f);
    a.tapKey(Key::R);
    // One reload from the rifle and one from the launcher. The two clicks on the empty rifle must
    // not have started another.
    EXPECT_EQ(heard.playCount("reload"), 2);

    // Hurt, then killed: a cry of pain, then the ragdoll's grunt.
    cc.ApplyDamage(5, "Viper1", "Torso");
    a.seconds(0.1f);
    // At least two because the bot's cry under the knife is already in the sum.
    EXPECT_GE(heard.playCount("hurt1") + heard.playCount("hurt2"), 2);
    cc.ApplyDamage(10000, "Viper1", "Torso");
    a.seconds(0.1f);
    // Exactly one over the three clips: a death plays a single grunt.
    EXPECT_EQ(heard.playCount("grunt1") + heard.playCount("grunt2") + heard.playCount("grunt3"), 1);
}
