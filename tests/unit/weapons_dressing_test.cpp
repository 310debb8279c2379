// Pickups, attachments, skins and cosmetics.
#include "weapons_fixture.hpp"

#include "game/misc/GameSounds.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "game/player/aimScript.hpp"
#include "game/player/characterControls.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/weapons/attachMan.hpp"
#include "game/weapons/GunSkins.hpp"
#include "game/weapons/SniperTexture.hpp"
#include "game/combat/cosmeticMan.hpp"
#include "game/weapons/scopeScript.hpp"
#include "game/weapons/silencerScript.hpp"
#include "game/weapons/skinMan.hpp"
#include "game/weapons/wepItems.hpp"
#include "game/weapons/wepPickup.hpp"
#include "game/misc/GameTextures.hpp"

using namespace zen;
using namespace zen::weapons_test;
using P = PlayerPrefsManager;

namespace {

// A gun on the ground with a trigger sphere of radius 1.5, and a character who starts 10 units
// away along z. The struct keeps references into the given world, so it must not outlive it. Tests
// drive the scene through walkIn and walkOut and read the result from the pickup, the rig and the
// stored cash.
struct PickupScene {
    WeaponsWorld& w;
    WeaponsWorld::Rig rig;
    characterControls* cc = nullptr;
    wepPickup* pickup = nullptr;
    GameObject* classObj = nullptr;
    GameObject* character = nullptr;

    explicit PickupScene(WeaponsWorld& world, const char* prefabName = "Aks", int cost = 0) : w(world) {
        classObj = &w.world.createObject("Assault");
        classObj->setActive(false);
        GameObject& spot = w.world.createObject("AksPickup");
        spot.transform().setPosition({0, 1, 0});
        auto& trigger = spot.addComponent<SphereCollider>();
        trigger.setRadius(1.5f);
        trigger.setIsTrigger(true);
        auto& item = spot.addComponent<wepItem>();
        item.prefabName = prefabName;
        item.classFor = classObj;
        pickup = &spot.addComponent<wepPickup>();
        pickup->wepInfo = &item;
        pickup->scoreCost = cost;

        // The character stands away from the pickup and walks in later.
        rig = w.rig();
        character = &w.world.createObject("Hero");
        character->transform().setPosition({0, 1, 10});
        auto& rb = character->addComponent<Rigidbody>();
        // A kinematic body goes where movePosition sends it and does not fall, so the character
        // stays at the pickup's height of 1 between steps.
        rb.setIsKinematic(true);
        character->addComponent<CapsuleCollider>();
        character->addComponent<tpEffect>();
        cc = &character->addComponent<characterControls>();
        // Disabled, so the control code does not move the character against the test. The pickup
        // still has to find the component: one test compares its cc with this pointer.
        cc->setEnabled(false);
        // The rig's guns hang under the character, which is why the tests can look at the rig's
        // magazines and current primary to see what the character received.
        rig.manager->transform().setParent(&character->transform(), false);
        w.frames(2);
    }
    void walkIn() {
        // The target is 0.5 from the pickup's centre, well inside the 1.5 radius. The move is
        // carried out by the physics, so frames have to run before the trigger state can be
        // checked.
        character->getComponent<Rigidbody>()->movePosition({0, 1, 0.5f});
        w.frames(3);
    }
    void walkOut() {
        character->getComponent<Rigidbody>()->movePosition({0, 1, 10});
        w.frames(3);
    }
};

}  // namespace

// The stored class must match the item's class before an offer is shown. The last row has a cost
// of 250 but another class, and expects the plain pickup wording without the price: the class
// message takes precedence over the buy message.
TEST(WeaponPickup, PromptTextsFollowTheClassAndTheCost) {
    struct Case {
        const char* profileClass;
        int cost;
        const char* want;
    };
    const Case cases[] = {
        {"Assault", 0, "Pickup: Aks-74u?\nPress 'E'"},
        {"Assault", 250, "Buy: Aks-74u? $250\nPress 'E'"},
        {"", 0, "Pickup: Aks-74u?\nFor Assault only!"},
        {"Sniper", 250, "Pickup: Aks-74u?\nFor Assault only!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        WeaponsWorld w;
        // Stored before the scene is built, so the class is already in place whenever the
        // components read it.
        PlayerPrefs::setString(P::ClassPref, c.profileClass);
        PickupScene s(w, "Aks", c.cost);
        EXPECT_EQ(s.pickup->promptText(), "");
        s.walkIn();
        EXPECT_TRUE(s.pickup->inTrigger);
        EXPECT_EQ(s.pickup->promptText(), c.want);
        s.walkOut();
        EXPECT_FALSE(s.pickup->inTrigger);
        EXPECT_EQ(s.pickup->promptText(), "");
    }
    // Odd screen sizes pin the rounding. Half of 1281 counts as 640, and 640 less half the width
    // of 200 gives x 540; half of 721 counts as 360, and 100 further gives y 460.
    const ScreenRect r = wepPickup::promptRect({1281, 721});
    EXPECT_EQ(r.x, 540);
    EXPECT_EQ(r.y, 460);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 60);
}

TEST(WeaponPickup, ACharacterStaysInsideWhileAnyPartOfItsBodyIs) {
    // A body is several colliders (the capsule and the hit zones): an arm zone that swings out of the
    // trigger as the character turns must not make the pickup forget the character.
    WeaponsWorld w;
    PickupScene s(w);
    GameObject& arm = s.character->addChild("ArmZone");
    // The arm starts at the character's own origin, so it enters the trigger together with the
    // capsule and the pickup has two colliders of the same body to keep track of.
    arm.transform().setLocalPosition({0, 0, 0});
    arm.addComponent<SphereCollider>().setRadius(0.1f);
    w.frames(2);
    s.walkIn();
    ASSERT_TRUE(s.pickup->inTrigger);
    // With the character at z 0.5 the arm lands at z 5.5, past the 1.5 radius. The pickup sees one
    // collider leave while the capsule remains, and must keep both its flag and its reference.
    arm.transform().setLocalPosition({0, 0, 5});  // out of the trigger, the body still in
    w.frames(3);
    EXPECT_TRUE(s.pickup->inTrigger);
    EXPECT_EQ(s.pickup->cc.get(), s.cc);
    EXPECT_NE(s.pickup->promptText(), "");
    s.walkOut();
    EXPECT_FALSE(s.pickup->inTrigger);
    // Once the last collider has gone the reference must be dropped as well as the flag, or a
    // later key press could still act on a character who has left.
    EXPECT_EQ(s.pickup->cc.get(), nullptr);
}

// The gun starts with 10 magazines, the count the next test finds when nothing is taken, so 15
// means the held gun gained five.
TEST(WeaponPickup, EPicksUpTheHeldGunAsFiveMoreMagazinesEvenForAnotherClass) {
    WeaponsWorld w;
    PickupScene s(w);
    // Taken before the key press because a successful pickup destroys the object. The Ref then
    // tests false, whereas the plain s.pickup pointer would dangle and must not be used.
    Ref<GameObject> spot = &s.pickup->gameObject();
    s.walkIn();
    w.tapKey(Key::E);
    EXPECT_EQ(s.rig.aks->magazines, 15);
    EXPECT_FALSE(spot);
}

TEST(WeaponPickup, ABotCannotTakeItAndNothingHappensOutsideTheTrigger) {
    WeaponsWorld w;
    PickupScene s(w);
    // The first press comes while the character is still 10 units away, so it covers the case of
    // no one in the trigger. The second press, after walking in, covers the bot.
    w.tapKey(Key::E);
    EXPECT_EQ(s.rig.aks->magazines, 10);
    // Set before walking in, so the flag already holds at the moment the trigger is entered.
    s.character->getComponent<tpEffect>()->bot = true;
    s.walkIn();
    EXPECT_EQ(s.pickup->promptText(), "");
    w.tapKey(Key::E);
    EXPECT_EQ(s.rig.aks->magazines, 10);
}

// The price is 250: with 400 the purchase goes through and leaves 150, with 100 the cash, the held
// gun and the pickup all stay as they were.
TEST(WeaponPickup, ABuyPointChargesTheCashOrRefuses) {
    for (const int cash : {100, 400}) {
        SCOPED_TRACE(cash);
        WeaponsWorld w;
        P::SetCash(cash);
        // The item is a launcher while the rig holds the Aks, so a purchase shows as a change of
        // primary gun and not just as more magazines.
        PickupScene s(w, "Launcher", 250);
        Ref<GameObject> spot = &s.pickup->gameObject();
        s.walkIn();
        w.tapKey(Key::E);
        if (cash >= 250) {
            EXPECT_EQ(P::GetCash(), cash - 250);
            EXPECT_EQ(s.rig.manager->currentPrimary(), &s.rig.launcher->gameObject());
            EXPECT_FALSE(spot);
        } else {
            EXPECT_EQ(P::GetCash(), cash);
            EXPECT_EQ(s.rig.manager->currentPrimary(), &s.rig.aks->gameObject());
            EXPECT_TRUE(spot);
            // Reading the prompt through s.pickup is possible in this branch because a refusal
            // leaves the pickup alive. The search accepts other text around the message.
            EXPECT_NE(s.pickup->promptText().find("Not enough cash"), std::string::npos);
        }
    }
}

TEST(WeaponAttachments, ShowTheProfileChoiceOrTheDefaultSight) {
    struct Case {
        bool sightStored;
        const char* sight;
        const char* barrel;
        bool wantRed, wantScope, wantDefault, wantSilencer;
    };
    const Case cases[] = {
        {false, "", "", false, false, true, false},              // never chosen: the default sight only
        {true, "", "", false, false, false, false},              // chosen "none"
        {true, "Scope", "Silencer", false, true, false, true},
        {true, "RedDot", "Nothing", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sight << "/" << c.barrel);
        WeaponsWorld w;
        // A missing key and a stored empty string mean different things. The first two rows differ
        // in this alone: without the key the default sight appears, with an empty value no sight
        // does.
        if (c.sightStored) PlayerPrefs::setString("Aks" + std::string(P::SightSuffix), c.sight);
        // The barrel has no default part, so an empty value and a name that matches no part, such
        // as "Nothing", both leave the silencer hidden.
        PlayerPrefs::setString("Aks" + std::string(P::BarrelSuffix), c.barrel);
        GameObject* parts[4] = {};
        {
            // The lists are filled inside the scope, and the checks follow its end without a frame
            // being run, so attachMan must have made its choice by then.
            World::ConstructionScope scope(w.world);
            GameObject& gun = w.world.createObject("Aks");
            const char* names[4] = {"RedDot", "Scope", "IronSights", "Silencer"};
            for (int i = 0; i < 4; ++i) {
                parts[i] = &gun.addChild(names[i]);
                parts[i]->addComponent<MeshRenderer>();
            }
            parts[2]->setActive(false);  // authored hidden; shown only as the fallback
            auto& man = gun.addComponent<attachMan>();
            man.defaultSight = parts[2];
            man.sightAttachments = {parts[0], parts[1]};
            man.barrelAttachments = {parts[3]};
        }
        GameObject &red = *parts[0], &scopeObj = *parts[1], &irons = *parts[2], &silencer = *parts[3];
        EXPECT_EQ(red.activeSelf(), c.wantRed);
        EXPECT_EQ(scopeObj.activeSelf(), c.wantScope);
        EXPECT_EQ(irons.activeSelf(), c.wantDefault);
        EXPECT_EQ(silencer.activeSelf(), c.wantSilencer);
        // Checked in each row, including those where the red dot is hidden, so the layer must be
        // set whether or not the part is shown.
        EXPECT_EQ(red.layer(), 9);
    }
}

TEST(WeaponAttachments, SilencerAndScopeKeepTheirChangesWhenHidden) {
    WeaponsWorld w;
    gunScript& gun = w.gun();
    // Kept from before the silencer acts, so the end of the test can tell that the sound really
    // changed.
    const auto loud = gun.shootSFX;
    auto& aim = gun.gameObject().addComponent<aimScript>();
    auto quiet = synth::clip(synth::SoundId::SilencedShot);
    auto quietFlash = markerPrefab<FlashMark>("QuietFlash");
    GameObject& can = gun.gameObject().addChild("Silencer");
    // Hidden before the script is added, so its effect waits until the fields below are filled in
    // and the object is shown. The scope is set up the same way.
    can.setActive(false);
    auto& silencer = can.addComponent<silencerScript>();
    silencer.weapon = &gun;
    silencer.silencedGunshot = quiet;
    silencer.silencedMuzzleFlash = quietFlash;
    GameObject& scopeObj = gun.gameObject().addChild("Scope");
    scopeObj.setActive(false);
    auto& sight = scopeObj.addComponent<scopeScript>();
    sight.wepAim = &aim;
    sight.newAimPos = {0, -0.2f, 0.3f};
    sight.scopeTexOptional = textures::scopeOverlay(32);
    sight.objectsToDisable = {&can};

    can.setActive(true);
    scopeObj.setActive(true);
    // Hiding the parts must not undo what showing them did: the checks below expect the silenced
    // sound and flash and the scope's aim settings to remain.
    can.setActive(false);
    scopeObj.setActive(false);
    EXPECT_EQ(gun.shootSFX, quiet);
    EXPECT_EQ(gun.muzzleFlash, quietFlash);
    EXPECT_NE(gun.shootSFX, loud);
    EXPECT_EQ(aim.aimPosition, vec3(0, -0.2f, 0.3f));
    EXPECT_FLOAT_EQ(aim.aimedFOV, 50);
    EXPECT_EQ(aim.scopeTex, sight.scopeTexOptional);
    // The one entry matches the single object in the sight's objectsToDisable. Hiding the scope
    // must neither remove it nor add it again.
    ASSERT_EQ(aim.objectsToHide.size(), 1u);
}

TEST(WeaponSkins, SkinManPaintsTheChosenSkinOnItsOwnMaterial) {
    WeaponsWorld w;
    // The key is the gun object's name, Aks, followed by "skin".
    PlayerPrefs::setString("Aksskin", "Tiger");
    auto shared = Material::make("GunMetal", colors::gray);
    // Held by pointer so the scope can be ended halfway through the test, while the references
    // made inside it stay usable for the checks.
    auto scope = std::make_unique<World::ConstructionScope>(w.world);
    GameObject& catalogue = w.world.createObject("Catalogue");
    auto& item = catalogue.addComponent<wepItem>();
    // The object and its texture share one name, so the checks can recognise the chosen skin by
    // its texture's name.
    auto skin = [&](const char* texture, vec2 tile) {
        auto& s = catalogue.addChild(texture).addComponent<skinItem>();
        s.textureToApply = std::make_shared<Texture>(texture, 4, 4);
        s.tileSize = tile;
        return &s;
    };
    // Two skins are called Tiger and differ in tile size, so the expected scale of 3 rather than 2
    // shows which of them was applied.
    item.customSkins = {skin("Desert", {1, 1}), skin("Tiger", {2, 2}), skin("Tiger", {3, 3})};
    GameObject& gun = w.world.createObject("Aks");
    auto& body = gun.addChild("Body").addComponent<MeshRenderer>();
    body.setMaterial(shared);
    GameObject& other = w.world.createObject("Mp5");
    auto& otherBody = other.addComponent<MeshRenderer>();
    otherBody.setMaterial(shared);
    auto& man = gun.addComponent<skinMan>();
    man.myItem = &item;
    man.meshesToPaint = {&body};
    scope.reset();
    ASSERT_TRUE(man.skinToApply);
    EXPECT_EQ(man.skinToApply.get(), item.customSkins[2].get());  // the last match wins
    EXPECT_EQ(body.material()->mainTexture->name(), "Tiger");
    EXPECT_EQ(body.material()->textureScale, vec2(3, 3));
    EXPECT_EQ(otherBody.material()->mainTexture, nullptr);  // the shared material is left alone

    PlayerPrefs::setString("Aksskin", "Missing");
    // The stored name is read again on this call. A name without a match must clear the earlier
    // skin, not keep Tiger.
    man.updateSkin();
    EXPECT_FALSE(man.skinToApply);
}

TEST(WeaponSkins, GunSkinRowAndTextureIndexesAreChecked) {
    WeaponsWorld w;
    log::Capture capture;
    GameObject& row = w.world.createObject("Row");
    row.setActive(false);
    auto& skins = row.addComponent<GunSkins>();
    std::vector<GameObject*> models;
    for (const char* n : {"Plain", "Camo", "Gold"}) {
        models.push_back(&row.addChild(n));
        skins.guns.push_back(models.back());
    }
    // The row is shown after its list is full, so the first selection works on all three models.
    // Nothing was stored by this test, and the first model is expected.
    row.setActive(true);
    EXPECT_TRUE(models[0]->activeSelf());
    EXPECT_FALSE(models[1]->activeSelf());
    skins.ActiveGun(2);
    EXPECT_TRUE(models[2]->activeSelf());
    EXPECT_FALSE(models[0]->activeSelf());
    EXPECT_EQ(PlayerPrefs::getInt(P::CurrentlySelectedSkinPref), 2);
    // Index 9 is past the three models. The row falls back to 0, stores that 0 over the earlier 2
    // and logs it, so the bad index does not persist.
    skins.ActiveGun(9);
    EXPECT_TRUE(models[0]->activeSelf());
    EXPECT_EQ(PlayerPrefs::getInt(P::CurrentlySelectedSkinPref), 0);
    EXPECT_TRUE(capture.contains("using 0"));

    struct Case {
        int stored, want;
    };
    const std::vector<MaterialRef> mats = {Material::make("A", colors::red), Material::make("B", colors::green)};
    // With two materials, 1 is valid, while 5 is too high and -3 too low; both of those must give
    // the first material.
    for (const Case& c : {Case{1, 1}, Case{5, 0}, Case{-3, 0}}) {
        PlayerPrefs::setInt(P::CurrentlySelectedSkinPref, c.stored);
        GameObject& shown = w.world.createObject("Shown");
        shown.setActive(false);
        auto& r = shown.addComponent<MeshRenderer>();
        shown.addComponent<ApplyGunTexture>().mats = mats;
        shown.setActive(true);
        EXPECT_EQ(r.material(), mats[static_cast<size_t>(c.want)]) << c.stored;
    }
}

TEST(WeaponSkins, CosmeticsAndTheSniperTextureSwap) {
    WeaponsWorld w;
    GameObject& body = w.world.createObject("Body");
    auto& cos = body.addComponent<cosmeticMan>();
    for (const char* n : {"coolHat", "helmet", "beret"}) cos.cosmetics.push_back(&body.addChild(n));
    cos.setCosm("helmet");
    EXPECT_EQ(cos.myItem, "helmet");
    EXPECT_FALSE(cos.cosmetics[0]->activeSelf());
    EXPECT_TRUE(cos.cosmetics[1]->activeSelf());
    cos.setCosm("crown");
    // An unknown name hides all the cosmetics but leaves myItem at its old value, so myItem does
    // not tell what is currently shown.
    EXPECT_EQ(cos.myItem, "helmet");
    for (const auto& c : cos.cosmetics) EXPECT_FALSE(c->activeSelf());

    GameObject& rifle = w.world.createObject("Rifle");
    auto& swap = rifle.addComponent<SniperTexture>();
    auto& a = rifle.addChild("A").addComponent<MeshRenderer>();
    auto& b = rifle.addChild("B").addComponent<MeshRenderer>();
    // Two materials on one renderer, to show that a renderer's texture goes on each of its
    // materials and not just the first.
    a.materials = {Material::make("a1", colors::white), Material::make("a2", colors::white)};
    b.setMaterial(Material::make("b", colors::white));
    auto ta = std::make_shared<Texture>("ta", 2, 2);
    auto tb = std::make_shared<Texture>("tb", 2, 2);
    swap.attributes.push_back(GunSkin{{&a, &b}, {ta}});  // one texture short: b is left alone
    w.frames(1);
    // A frame without the key must change nothing; the swap happens once Space is down.
    EXPECT_EQ(a.materials[0]->mainTexture, nullptr);
    w.input->setKey(Key::Space, true);
    w.frames(1);
    EXPECT_EQ(a.materials[0]->mainTexture, ta);
    EXPECT_EQ(a.materials[1]->mainTexture, ta);
    EXPECT_EQ(b.material()->mainTexture, nullptr);
    (void)tb;
}
