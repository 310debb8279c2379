// The player's character template in an arena of one floor: it stands, looks, crouches and jumps on its
// spot, and a lethal hit leaves a falling ragdoll with its death camera.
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
#include "game/player/PlayerTemplate.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/mouseLook.hpp"
#include "game/player/ragDoll.hpp"
#include "game/player/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/wepItems.hpp"
#include "game/weapons/wepPickup.hpp"

using namespace zen;

namespace {

struct Arena {
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    std::shared_ptr<ScriptedDevice> pad = std::make_shared<ScriptedDevice>();
    World world;

    Arena() {
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetSensitivity(3);
        PlayerPrefsManager::SetPlayerName("Ace");
        world.input().addDevice(pad);
        world.random().setSeed(99);
        GameObject& floor = world.createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().setSize({40, 1, 40});
    }
    ~Arena() { PlayerPrefs::setStore(nullptr); }
    void seconds(float s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5f); i < n; ++i) world.step(1.0f / 60.0f);
    }
};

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
    EXPECT_FALSE(cc->head->gameObject().activeSelf());
    EXPECT_EQ(cc->mesh->shadowCastingMode, ShadowCasting::ShadowsOnly);

    a.seconds(1);
    EXPECT_TRUE(cc->isGrounded() || std::abs(copy.transform().position().y - 1) < 0.05f);
    EXPECT_NEAR(copy.transform().position().y, 1, 0.05f);
    Camera* main = Camera::main(a.world);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(&main->gameObject(), cc->fpsCam.get());
    EXPECT_FALSE(main->drawsLayer(kWeaponLayer));
    EXPECT_EQ(cc->fpsCam->transform().find("WeaponHolder")->gameObject().layer(), kWeaponLayer);

    // Look right and walk: the body turns, the spot stays.
    for (int i = 0; i < 30; ++i) {
        a.pad->addLook("Mouse X", 1);
        a.world.step(1.0f / 60.0f);
    }
    a.pad->setAxis("Vertical", 1);
    copy.getComponent<tpEffect>()->reload("reload");  // the body's reload clip plays while walking
    a.seconds(1);
    EXPECT_GT(copy.transform().eulerAngles().y, 10.0f);
    EXPECT_EQ(copy.transform().position().x, 2.0f);
    EXPECT_EQ(copy.transform().position().z, -3.0f);

    a.pad->setKey(Key::C, true);
    a.seconds(0.5f);
    EXPECT_FLOAT_EQ(cc->curSpeed, 5);
    a.pad->setKey(Key::C, false);
    a.seconds(0.5f);
    EXPECT_FLOAT_EQ(cc->body->height(), 2);

    const float restY = copy.transform().position().y;
    a.pad->setButton("Jump", true);
    a.world.step(1.0f / 60.0f);
    a.pad->setButton("Jump", false);
    float peak = restY;
    for (int i = 0; i < 90; ++i) {
        a.world.step(1.0f / 60.0f);
        peak = std::max(peak, copy.transform().position().y);
    }
    EXPECT_NEAR(peak - restY, 2.0f, 0.2f);
}

TEST(PlayerTemplateArena, ALethalHitLeavesAFallingRagdollWhoseCameraAndBodyGoOnTime) {
    Arena a;
    PlayerPrefs::setString("class", "assault");
    PlayerPrefs::setString("assaultwep", "Mp5");
    GameObject& copy = a.world.instantiate(*PlayerTemplate::player(), vec3{0, 1, 0}, math::identity);
    auto* cc = copy.getComponent<characterControls>();
    cc->MakeLocalPlayer();
    a.seconds(0.5f);
    const std::string headName = cc->head->name();
    cc->ApplyDamage(30, "Viper1", headName);
    a.world.step(1.0f / 60.0f);

    auto ragdolls = a.world.findObjectsOfType<ragDoll>();
    ASSERT_EQ(ragdolls.size(), 1u);
    GameObject& body = ragdolls[0]->gameObject();
    EXPECT_EQ(body.getComponentsInChildren<Rigidbody>().size(), 11u);
    EXPECT_EQ(body.getComponentsInChildren<CharacterJoint>().size(), 10u);
    EXPECT_TRUE(ragdolls[0]->fpCam->activeInHierarchy());
    EXPECT_EQ(a.world.findObjectsOfType<characterControls>(true).size(), 0u);
    EXPECT_EQ(PlayerPrefs::getInt("deaths"), 1);
    const auto drops = a.world.findObjectsOfType<wepPickup>();
    ASSERT_EQ(drops.size(), 1u);  // the class's weapon falls where the character stood
    EXPECT_EQ(drops[0]->wepInfo->prefabName, "Mp5");

    const Ref<GameObject> cam = ragdolls[0]->fpCam;
    const Ref<GameObject> alive = &body;
    a.seconds(3.1f);
    EXPECT_FALSE(cam);
    Transform* pelvis = body.transform().find("Pelvis");
    ASSERT_NE(pelvis, nullptr);
    EXPECT_LT(pelvis->position().y, 0.6f);  // it fell over
    a.seconds(11.5f);
    EXPECT_TRUE(alive);
    a.seconds(0.6f);
    EXPECT_FALSE(alive);
}
