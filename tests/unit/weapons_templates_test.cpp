// The weapon templates: five distinct shop guns whose clips are their timing, the rig and the pickups.
#include "weapons_fixture.hpp"

#include <set>

#include "engine/render/renderers.hpp"
#include "game/weapons/WeaponTemplates.hpp"
#include "game/weapons/projectile.hpp"
#include "game/weapons/wepItems.hpp"
#include "game/weapons/wepPickup.hpp"

using namespace zen;
using namespace zen::weapons_test;
using T = WeaponTemplates;

TEST(WeaponTemplates, ShopGunsAreDistinctAndTimedByTheirClips) {
    WeaponsWorld w;
    std::set<std::string> sounds, shapes;
    for (int i = 0; i < T::kGunCount; ++i) {
        SCOPED_TRACE(T::kGunNames[static_cast<size_t>(i)]);
        GameObject& g = w.world.instantiate(*T::gun(i), vec3{0});
        auto* gun = g.getComponent<gunScript>();
        ASSERT_NE(gun, nullptr);
        ASSERT_TRUE(gun->shoot && gun->reload && gun->draw && gun->anim);
        EXPECT_TRUE(gun->drawTracer);
        sounds.insert(gun->shootSFX->name());
        std::string shape;
        for (auto* r : g.getComponentsInChildren<MeshRenderer>(true)) {
            EXPECT_EQ(r->gameObject().layer(), 9);
            shape += r->gameObject().name() + ",";
        }
        shapes.insert(shape);
        // An automatic gun is paced by its rate, a single-shot gun by its shot clip.
        if (gun->singleShot) {
            EXPECT_GE(gun->shoot->length, gun->rateOfFire * 0.99f);
        } else {
            EXPECT_LE(gun->shoot->length, gun->rateOfFire);
        }
        EXPECT_GT(gun->reload->length, 1.0f);
        EXPECT_EQ(gun->pelletSpawns.size(), i == 2 ? 8u : 0u);
    }
    EXPECT_EQ(sounds.size(), 5u);
    EXPECT_EQ(shapes.size(), 5u);

    log::Capture capture;
    EXPECT_EQ(T::gun(7), T::gun(0));
    EXPECT_TRUE(capture.contains("using 0"));
}

TEST(WeaponTemplates, RigCarriesEveryShopGunTheLauncherAndThePistol) {
    WeaponsWorld w;
    PlayerPrefsManager::SetCurrentlySelectedGun(3);
    GameObject& cam = w.world.createObject("FpsCam");
    cam.transform().setPosition({0, 1.6f, 0});
    GameObject& rigObj = T::buildRig(cam, {&cam.transform(), nullptr, nullptr});
    auto* manager = rigObj.getComponent<wepManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->primaries.size(), 6u);
    for (int i = 0; i < T::kGunCount; ++i)
        EXPECT_EQ(manager->primaries[static_cast<size_t>(i)]->name(), T::kGunNames[static_cast<size_t>(i)]);
    EXPECT_EQ(manager->primaries[5]->name(), T::kLauncherName);
    EXPECT_EQ(manager->currentPrimary()->name(), "Sniper");
    EXPECT_TRUE(manager->currentPrimary()->activeSelf());
    EXPECT_EQ(manager->secondary->name(), T::kPistolName);
    EXPECT_FALSE(manager->secondary->activeSelf());
    EXPECT_EQ(manager->currentPrimary()->getComponent<gunScript>()->forward.get(), &cam.transform());
    // A never-chosen sight: the sniper shows its scope.
    EXPECT_TRUE(manager->currentPrimary()->transform().find("Model/Scope")->gameObject().activeSelf());

    // Every pickup names a weapon of the rig.
    for (int i = 0; i <= T::kGunCount; ++i) {
        GameObject& p = w.world.instantiate(*T::pickup(i), {0, 0, 50});
        auto* pick = p.getComponent<wepPickup>();
        ASSERT_TRUE(pick && pick->wepInfo);
        EXPECT_EQ(pick->wepInfo->prefabName, manager->primaries[static_cast<size_t>(i)]->name());
    }
}
