// The weapon rig: selection, keys and scrolling, reload hand-over on a switch, knife, grenades, pickups.
#include "weapons_fixture.hpp"

#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "game/combat/tpEffect.hpp"

using namespace zen;
using namespace zen::weapons_test;

TEST(WeaponManager, CreationSelectsTheProfileGunAndFallsBackOnABadIndex) {
    struct Case {
        int stored;
        int want;
        bool logged;
    };
    for (const Case& c : {Case{1, 1, false}, Case{2, 2, false}, Case{7, 0, true}, Case{-1, 0, true}}) {
        SCOPED_TRACE(c.stored);
        WeaponsWorld w;
        PlayerPrefsManager::SetCurrentlySelectedGun(c.stored);
        log::Capture capture;
        auto r = w.rig();
        const GameObject* want = r.manager->primaries[static_cast<size_t>(c.want)].get();
        EXPECT_EQ(r.manager->currentPrimary(), want);
        for (const auto& p : r.manager->primaries) EXPECT_EQ(p->activeSelf(), p.get() == want);
        EXPECT_FALSE(r.pistol->gameObject().activeSelf());
        EXPECT_EQ(capture.contains("using 0"), c.logged);
    }
}

TEST(WeaponManager, KeysAndScrollSwitchOncePerFrame) {
    WeaponsWorld w;
    auto r = w.rig();
    GameObject& aks = r.aks->gameObject();
    GameObject& pistol = r.pistol->gameObject();
    w.frames(2);
    w.tapKey(Key::Alpha2);
    EXPECT_TRUE(pistol.activeSelf());
    EXPECT_FALSE(aks.activeSelf());
    w.tapKey(Key::Alpha1);
    EXPECT_TRUE(aks.activeSelf());
    // Scroll input on consecutive frames: each frame switches exactly once.
    for (int i = 0; i < 4; ++i) {
        w.input->addScroll(1);
        w.frames(1);
        EXPECT_EQ(pistol.activeSelf(), i % 2 == 0) << i;
        EXPECT_NE(aks.activeSelf(), pistol.activeSelf()) << i;
    }
    w.input->addScroll(-1);
    w.frames(1);
    EXPECT_TRUE(pistol.activeSelf());
    w.frames(3);  // no scroll: the selection holds
    EXPECT_TRUE(pistol.activeSelf());
}

TEST(WeaponManager, SwitchingMidReloadPutsTheOldMagazineBack) {
    WeaponsWorld w;
    auto r = w.rig();
    w.seconds(0.3);
    r.aks->ammo = 4;
    r.aks->magazines = 3;
    w.tapKey(Key::R);
    ASSERT_EQ(r.aks->ammo, 30);
    ASSERT_EQ(r.aks->magazines, 2);
    w.tapKey(Key::Alpha2);
    EXPECT_EQ(r.aks->ammo, 4);
    EXPECT_EQ(r.aks->magazines, 3);
    // Back again: nothing is given twice and the gun is not left reloading.
    w.tapKey(Key::Alpha1);
    w.seconds(0.5);
    EXPECT_EQ(r.aks->ammo, 4);
    EXPECT_EQ(r.aks->magazines, 3);
}

TEST(WeaponManager, KnifeHidesBothWeaponsAndHurtsAnOpponentInReach) {
    WeaponsWorld w;
    auto r = w.rig();
    auto& source = r.manager->gameObject().addComponent<AudioSource>();
    r.manager->knifeSound = synth::clip(synth::SoundId::KnifeSwipe);
    // A soldier 2 units ahead: its health on the root, the struck zone a child.
    GameObject& bot = w.world.createObject("Bot");
    bot.transform().setPosition({0, 1, 2});
    bot.addComponent<tpEffect>();
    auto& health = bot.addComponent<FakeOpponent>();
    GameObject& torso = bot.addChild("Torso");
    torso.addComponent<BoxCollider>().setSize(vec3{1});
    w.seconds(0.3);
    r.aks->ammo = 10;
    w.input->setButton("Fire1", true);
    w.input->setKey(Key::F, true);
    w.frames(1);
    w.input->setKey(Key::F, false);
    ASSERT_EQ(health.hits.size(), 1u);
    EXPECT_EQ(health.hits[0].dmg, 200);
    EXPECT_EQ(health.hits[0].col, "Torso");
    EXPECT_EQ(health.hits[0].name, "Hero");
    EXPECT_EQ(w.world.countObjectsOfType<BloodMark>(), 1u);
    EXPECT_TRUE(source.isPlaying());
    // While the swipe plays neither weapon is out, so neither fires.
    const int ammo = r.aks->ammo;
    w.seconds(0.3);
    EXPECT_FALSE(r.aks->gameObject().activeSelf());
    EXPECT_FALSE(r.pistol->gameObject().activeSelf());
    EXPECT_EQ(r.aks->ammo, ammo);
    w.seconds(0.3);
    EXPECT_TRUE(r.aks->gameObject().activeSelf());
    // Out of reach: the swipe finds nothing.
    bot.transform().setPosition({0, 1, 5});
    w.tapKey(Key::F);
    EXPECT_EQ(health.hits.size(), 1u);
}

TEST(WeaponManager, GrenadeLeavesTheHandHalfASecondAfterG) {
    WeaponsWorld w;
    auto r = w.rig();
    w.frames(2);
    w.input->setKey(Key::G, true);
    w.frames(1);
    w.input->setKey(Key::G, false);
    w.frames(1);  // G goes up: the throw starts
    EXPECT_TRUE(r.arms->isPlaying("grenade_throw"));
    EXPECT_EQ(r.manager->grenadeAmmo, 3);
    w.seconds(0.4);
    EXPECT_EQ(w.world.countObjectsOfType<NadeMark>(), 0u);
    w.seconds(0.15);
    ASSERT_EQ(w.world.countObjectsOfType<NadeMark>(), 1u);
    EXPECT_EQ(r.manager->grenadeAmmo, 2);
    auto* nade = w.world.findObjectOfType<NadeMark>();
    w.frames(1);
    // Thrown along the rig's forward with the impulse (200 on a 2 kg grenade).
    EXPECT_NEAR(nade->getComponent<Rigidbody>()->velocity().z, 100.0f, 1.0f);
}

TEST(WeaponManager, TheGrenadeLeavesTheHandAtAnyFrameRate) {
    // At 30 frames a second a frame is longer than the release window: the countdown jumps past it, and
    // the grenade used to stay in the hand for good. Now it leaves in the first frame that reaches it.
    for (const int fps : {30, 60, 144}) {
        SCOPED_TRACE(fps);
        WeaponsWorld w;
        auto r = w.rig();
        const float dt = 1.0f / static_cast<float>(fps);
        w.frames(2, dt);
        w.input->setKey(Key::G, true);
        w.frames(1, dt);
        w.input->setKey(Key::G, false);
        w.frames(1, dt);  // G goes up: the throw starts
        int frame = 0;
        while (w.world.countObjectsOfType<NadeMark>() == 0 && frame < fps) {
            w.frames(1, dt);
            ++frame;
        }
        ASSERT_EQ(w.world.countObjectsOfType<NadeMark>(), 1u);
        // Half a second less the window, give or take one frame.
        EXPECT_NEAR(static_cast<float>(frame) * dt, r.manager->throwDelay - wepManager::kReleaseWindow, dt + 1e-4f);
        EXPECT_EQ(r.manager->grenadeAmmo, 2);
        EXPECT_FALSE(r.manager->grenadeInHand());
        w.frames(fps, dt);
        EXPECT_EQ(w.world.countObjectsOfType<NadeMark>(), 1u) << "one throw, one grenade";
        EXPECT_EQ(r.manager->grenadeAmmo, 2);
    }
    // A long hitch (0.2 s frames) straight past the window still lets it go.
    WeaponsWorld w;
    auto r = w.rig();
    w.frames(2);
    w.tapKey(Key::G);
    w.frames(3, 0.2f);
    EXPECT_EQ(w.world.countObjectsOfType<NadeMark>(), 1u);
    EXPECT_EQ(r.manager->grenadeAmmo, 2);
}

TEST(WeaponManager, NoGrenadesLeftIgnoresG) {
    WeaponsWorld w;
    auto r = w.rig();
    r.manager->grenadeAmmo = 0;
    w.tapKey(Key::G);
    w.seconds(1.0);
    EXPECT_FALSE(r.arms->isPlaying());
    EXPECT_EQ(w.world.countObjectsOfType<NadeMark>(), 0u);
}

TEST(WeaponManager, PickupSwapsInOrRefillsThePrimary) {
    WeaponsWorld w;
    auto r = w.rig();
    w.frames(2);
    r.manager->pickup("Aks");  // already held
    EXPECT_EQ(r.aks->magazines, 15);
    r.manager->pickup("Launcher");
    EXPECT_EQ(r.manager->currentPrimary(), &r.launcher->gameObject());
    EXPECT_TRUE(r.launcher->gameObject().activeSelf());
    EXPECT_FALSE(r.aks->gameObject().activeSelf());
    r.manager->pickup("Launcher");
    EXPECT_EQ(r.launcher->magazines, 6);
    // An unknown name leaves the current primary in hand.
    r.manager->pickup("Nothing");
    EXPECT_TRUE(r.launcher->gameObject().activeSelf());
    EXPECT_FALSE(r.mp5->gameObject().activeSelf());
}
