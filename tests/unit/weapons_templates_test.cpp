// The weapon templates: five distinct shop guns whose clips are their timing, the rig and the pickups.
#include "weapons_fixture.hpp"

#include <set>

#include "engine/render/renderers.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "content/templates/PlayerTemplate.hpp"
#include "game/weapons/GunSkins.hpp"
#include "game/weapons/SniperTexture.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/combat/cosmeticMan.hpp"
#include "game/weapons/skinMan.hpp"
#include "game/weapons/projectile.hpp"
#include "game/weapons/wepItems.hpp"
#include "game/weapons/wepPickup.hpp"

using namespace zen;
using namespace zen::weapons_test;
using T = WeaponTemplates;

// Names of sounds and part lists are collected over the loop and counted afterwards, so two guns
// sharing either one would leave fewer than five entries.
TEST(WeaponTemplates, ShopGunsAreDistinctAndTimedByTheirClips) {
    WeaponsWorld w;
    std::set<std::string> sounds, shapes;
    for (int i = 0; i < T::kGunCount; ++i) {
        SCOPED_TRACE(T::kGunNames[static_cast<size_t>(i)]);
        GameObject& g = w.world.instantiate(*T::gun(i), vec3{0});
        auto* gun = g.getComponent<gunScript>();
        ASSERT_NE(gun, nullptr);
        // Must stop the test when one is missing, as the clips are dereferenced below for their
        // lengths.
        ASSERT_TRUE(gun->shoot && gun->reload && gun->draw && gun->anim);
        EXPECT_TRUE(gun->drawTracer);
        sounds.insert(gun->shootSFX->name());
        std::string shape;
        // Inactive parts are included, so attachments that are not showing still count towards the
        // gun's shape and must be on the right layer too.
        for (auto* r : g.getComponentsInChildren<MeshRenderer>(true)) {
            EXPECT_EQ(r->gameObject().layer(), 9);
            // Part names joined in the order the renderers are found. Unlike the sets in the model
            // tests, this also tells apart guns with the same names in another order or number.
            shape += r->gameObject().name() + ",";
        }
        shapes.insert(shape);
        // An automatic gun is paced by its rate, a single-shot gun by its shot clip.
        if (gun->singleShot) {
            // rateOfFire is a time between shots, in the clip's units. The factor allows the clip
            // to be 1% short: a rate of 0.5 accepts a clip of 0.495 or longer.
            EXPECT_GE(gun->shoot->length, gun->rateOfFire * 0.99f);
        } else {
            // The shot clip has to fit between two rounds, or the next shot would come due while
            // it is still playing.
            EXPECT_LE(gun->shoot->length, gun->rateOfFire);
        }
        EXPECT_GT(gun->reload->length, 1.0f);
        // Only the gun at index 2 fires from separate pellet spawns, eight of them.
        EXPECT_EQ(gun->pelletSpawns.size(), i == 2 ? 8u : 0u);
    }
    EXPECT_EQ(sounds.size(), 5u);
    EXPECT_EQ(shapes.size(), 5u);

    // Has to exist before the call below, so that the message logged by that call is recorded.
    log::Capture capture;
    // Valid indexes are 0 to 4. Index 7 falls back to the very same template as gun 0 and logs
    // that it did so.
    EXPECT_EQ(T::gun(7), T::gun(0));
    EXPECT_TRUE(capture.contains("using 0"));
}

TEST(WeaponTemplates, RigCarriesEveryShopGunTheLauncherAndThePistol) {
    WeaponsWorld w;
    // Stored before the rig is built, because the saved index decides which primary starts in
    // hand: 3 gives the Sniper.
    PlayerPrefsManager::SetCurrentlySelectedGun(3);
    GameObject& cam = w.world.createObject("FpsCam");
    cam.transform().setPosition({0, 1.6f, 0});
    GameObject& rigObj = T::buildRig(cam, {&cam.transform(), nullptr, nullptr});
    auto* manager = rigObj.getComponent<wepManager>();
    ASSERT_NE(manager, nullptr);
    // The five shop guns in the order of kGunNames, then the launcher at index 5. The pistol is
    // not among them; it is the secondary.
    ASSERT_EQ(manager->primaries.size(), 6u);
    for (int i = 0; i < T::kGunCount; ++i)
        EXPECT_EQ(manager->primaries[static_cast<size_t>(i)]->name(), T::kGunNames[static_cast<size_t>(i)]);
    EXPECT_EQ(manager->primaries[5]->name(), T::kLauncherName);
    EXPECT_EQ(manager->currentPrimary()->name(), "Sniper");
    EXPECT_TRUE(manager->currentPrimary()->activeSelf());
    EXPECT_EQ(manager->secondary->name(), T::kPistolName);
    EXPECT_FALSE(manager->secondary->activeSelf());
    // The first transform passed to buildRig becomes the guns' aiming direction.
    EXPECT_EQ(manager->currentPrimary()->getComponent<gunScript>()->forward.get(), &cam.transform());
    // A never-chosen sight: the sniper shows its scope.
    EXPECT_TRUE(manager->currentPrimary()->transform().find("Model/Scope")->gameObject().activeSelf());

    // Every pickup names a weapon of the rig.
    for (int i = 0; i <= T::kGunCount; ++i) {
        // Pickups are numbered like the primaries, so the last pass, index 5, is the launcher's.
        GameObject& p = w.world.instantiate(*T::pickup(i), {0, 0, 50});
        auto* pick = p.getComponent<wepPickup>();
        ASSERT_TRUE(pick && pick->wepInfo);
        // Pickup and rig are tied together by name, so renaming a weapon on one side alone breaks
        // the match.
        EXPECT_EQ(pick->wepInfo->prefabName, manager->primaries[static_cast<size_t>(i)]->name());
    }
}

// ---- skins and cosmetics where they live: the rig's guns, the player's and the soldiers' bodies ----

TEST(WeaponTemplates, EveryRigGunCarriesItsSkinsAndWearsTheOneTheProfileNames) {
    WeaponsWorld w;
    // Only the rifle has a stored choice; nothing in the game writes one yet, so the others keep their look.
    PlayerPrefs::setString(std::string("Aks") + PlayerPrefsManager::SkinSuffix, "Woodland");
    GameObject& cam = w.world.createObject("FpsCam");
    GameObject& rigObj = T::buildRig(cam, {&cam.transform(), nullptr, nullptr});
    std::vector<GameObject*> guns;
    // The five shop guns, with the pistol added after them. The launcher is not part of this
    // check.
    for (const char* name : T::kGunNames) guns.push_back(&rigObj.transform().find(name)->gameObject());
    guns.push_back(&rigObj.transform().find(T::kPistolName)->gameObject());
    for (GameObject* g : guns) {
        SCOPED_TRACE(g->name());
        auto* painter = g->getComponent<skinMan>();
        ASSERT_NE(painter, nullptr);
        ASSERT_TRUE(painter->myItem);
        // Skins must match kSkinNames in number and order; the size is asserted first because the
        // loop indexes both lists.
        ASSERT_EQ(painter->myItem->customSkins.size(), T::kSkinNames.size());
        for (size_t i = 0; i < T::kSkinNames.size(); ++i)
            EXPECT_EQ(painter->myItem->customSkins[i]->textureToApply->name(), T::kSkinNames[i]);
        // With nothing to paint, the loop over the meshes would pass without checking anything.
        ASSERT_FALSE(painter->meshesToPaint.empty());
        const bool chosen = g->name() == "Aks";
        // Comparing two bools tests both directions: the Aks must have a skin to apply and the
        // other guns must have none.
        EXPECT_EQ(painter->skinToApply.get() != nullptr, chosen);
        for (const auto& r : painter->meshesToPaint) {
            const TextureRef& tex = r->material()->mainTexture;
            // For a gun without a choice, having no texture and having one of another name both
            // pass; only Woodland fails.
            EXPECT_EQ(tex && tex->name() == "Woodland", chosen) << r->gameObject().name();
        }
    }
}

TEST(WeaponTemplates, ThePlayerWearsNoHeadgearAndItsCarriedRifleTheChosenSkin) {
    for (int skin : {0, 2}) {
        SCOPED_TRACE(skin);
        WeaponsWorld w;
        // Written before the player is created, so that the rifle can take the stored index as it
        // comes up.
        PlayerPrefsManager::SetCurrentlySelectedSkinPref(skin);
        GameObject& player = w.world.instantiate(*PlayerTemplate::player(), {0, 1, 0});
        auto* worn = player.getComponent<cosmeticMan>();
        ASSERT_NE(worn, nullptr);
        ASSERT_EQ(worn->cosmetics.size(), T::kHeadgear.size());
        for (size_t i = 0; i < T::kHeadgear.size(); ++i) {
            EXPECT_EQ(worn->cosmetics[i]->name(), T::kHeadgear[i]);
            EXPECT_FALSE(worn->cosmetics[i]->activeSelf()) << "nothing chooses the player's headgear";
        }
        EXPECT_EQ(worn->myItem, "None");
        Transform* receiver = player.transform().find("Body/Torso/tp_rifle/Receiver");
        ASSERT_NE(receiver, nullptr);
        auto* paint = receiver->gameObject().getComponent<ApplyGunTexture>();
        ASSERT_NE(paint, nullptr);
        // One material per skin plus the rifle's own look at index 0, so a stored index can be
        // used on the list directly.
        ASSERT_EQ(paint->mats.size(), T::kSkinNames.size() + 1);
        const MaterialRef& shown = receiver->gameObject().getComponent<MeshRenderer>()->material();
        // The renderer must hold the very material from the list, not one that merely looks the
        // same.
        EXPECT_EQ(shown, paint->mats[static_cast<size_t>(skin)]);
        if (skin == 0) EXPECT_EQ(shown->mainTexture, paint->mats[0]->mainTexture) << "index 0 is its own look";
    }
}

TEST(WeaponTemplates, SoldiersWearOneHeadgearOrNoneAndTheShowcaseRowShowsOneSkin) {
    WeaponsWorld w;
    std::set<std::string> seen;
    // Headgear is picked at random, so a crowd of 24 makes it very likely that several outcomes
    // turn up.
    for (int i = 0; i < 24; ++i) {
        GameObject& bot = w.world.instantiate(*OpponentTemplates::soldierBot(), {float(i) * 3, 0.9f, 40});
        auto* worn = bot.getComponent<cosmeticMan>();
        ASSERT_NE(worn, nullptr);
        int shown = 0;
        // Each bool adds 0 or 1, so shown is the number of headgear objects switched on.
        for (const auto& c : worn->cosmetics) shown += c->activeSelf();
        EXPECT_LE(shown, 1);
        // Ties the recorded name to what is visible: "None" exactly when nothing is shown.
        EXPECT_EQ(shown == 1, worn->myItem != "None");
        seen.insert(worn->myItem);
    }
    // "None" counts as an outcome too, so two kinds of headgear and a bare head are enough.
    EXPECT_GE(seen.size(), 3u) << "the crowd is dressed at random";
    GameObject& ragdoll = w.world.instantiate(*OpponentTemplates::soldierRagdoll(), {0, 1, 60});
    ASSERT_NE(ragdoll.getComponent<cosmeticMan>(), nullptr) << "a soldier's ragdoll can wear what the soldier wore";
    EXPECT_EQ(ragdoll.getComponent<cosmeticMan>()->cosmetics.size(), T::kHeadgear.size());

    // Set to something other than 0 first, so that the later check for 0 proves the row reset it.
    PlayerPrefsManager::SetCurrentlySelectedSkinPref(2);
    GameObject& row = w.world.instantiate(*T::skinShowcase(), {0, 0, -20});
    auto* skins = row.getComponent<GunSkins>();
    ASSERT_NE(skins, nullptr);
    // One gun per skin and one more, the same count as the materials of the carried rifle.
    ASSERT_EQ(skins->guns.size(), T::kSkinNames.size() + 1);
    int active = 0;
    for (const auto& g : skins->guns) active += g->activeSelf();
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(skins->guns[0]->activeSelf());
    // No frame has run since the row was made, so instantiating it is enough to write the
    // preference back.
    EXPECT_EQ(PlayerPrefsManager::GetCurrentlySelectedSkinPref(), 0) << "the row starts at the first skin";
    auto* swap = row.getComponent<SniperTexture>();
    ASSERT_NE(swap, nullptr);
    ASSERT_EQ(swap->attributes.size(), 1u);
    ASSERT_FALSE(swap->attributes[0].mesh.empty());
    // Space repaints the row's rifle, and only it: the guns of the rig share no material with it.
    w.tapKey(Key::Space);
    // One tap of Space takes the rifle to Winter.
    EXPECT_EQ(swap->attributes[0].mesh[0]->material()->mainTexture->name(), "Winter");
    // Created after the repaint on purpose: had Space changed a material shared with the gun
    // templates, this new Sniper would show Winter as well.
    GameObject& gun = w.world.instantiate(*T::gun(3), {0, 0, -30});
    for (auto* r : gun.getComponentsInChildren<MeshRenderer>(true))
        EXPECT_FALSE(r->material()->mainTexture && r->material()->mainTexture->name() == "Winter");
}
