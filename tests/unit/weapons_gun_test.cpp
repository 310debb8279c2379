// The hitscan gun: cadence, magazines and reloads, rays and spread, and what a hit does.
#include "weapons_fixture.hpp"

#include "engine/render/renderers.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/misc/ObjectPool.hpp"
#include "game/misc/shotTracer.hpp"
#include "game/weapons/weaponFx.hpp"

using namespace zen;
using namespace zen::weapons_test;

namespace {

// Fires nothing until the draw clip is over.
void settle(WeaponsWorld& w) { w.seconds(0.3); }

}  // namespace

TEST(WeaponGun, HeldTriggerFiresTenShotsASecondAtAnyFrameRate) {
    for (const float dt : {1.0f / 144, 1.0f / 60, 1.0f / 30, 0.07f, 0.099f}) {
        SCOPED_TRACE(dt);
        WeaponsWorld w;
        GunSetup s;
        s.clipSize = 1000;
        s.magazines = 0;
        gunScript& gun = w.gun(s);
        gun.ammo = 1000;
        settle(w);
        w.input->setButton("Fire1", true);
        const int n = static_cast<int>(6.0f / dt);
        w.frames(n, dt);
        const int shots = 1000 - gun.ammo;
        // One shot at the first frame, then one every 0.1 s until the last frame.
        EXPECT_NEAR(shots, 1 + (n - 1) * dt / 0.1f, 1.0f);
    }
}

TEST(WeaponGun, EmptyMagazineStartsAReloadAndFiresNothingThatFrame) {
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single);
        WeaponsWorld w;
        GunSetup s;
        s.singleShot = single;
        s.magazines = 2;
        gunScript& gun = w.gun(s);
        GameObject& target = w.box("Bot", {0, 1, 10}, vec3{2}, "Player", true);
        settle(w);
        gun.ammo = 0;
        w.input->setButton("Fire1", true);
        w.frames(1);
        EXPECT_EQ(gun.ammo, 30);
        EXPECT_EQ(gun.magazines, 1);
        EXPECT_TRUE(gun.anim->isPlaying(gun.reload->name));
        EXPECT_TRUE(target.getComponent<FakeOpponent>()->hits.empty());
        // Firing stays blocked for the length of the reload clip.
        w.seconds(0.9);
        EXPECT_EQ(gun.ammo, 30);
        w.input->setButton("Fire1", false);
        w.seconds(0.2);
        w.input->setButton("Fire1", true);
        w.frames(1);
        EXPECT_EQ(gun.ammo, 29);
    }
}

TEST(WeaponGun, ReloadKeySpendsAWholeMagazineOrIsIgnored) {
    struct Case {
        int ammo, magazines, wantAmmo, wantMagazines, wantOld;
    };
    const Case cases[] = {
        {25, 3, 30, 2, 25},  // the five rounds left are not kept
        {0, 1, 30, 0, 0},
        {30, 3, 30, 3, 0},   // full: ignored
        {5, 0, 5, 0, 0},     // nothing spare: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ammo << " rounds, " << c.magazines << " magazines");
        WeaponsWorld w;
        gunScript& gun = w.gun();
        settle(w);
        gun.ammo = c.ammo;
        gun.magazines = c.magazines;
        w.tapKey(Key::R);
        EXPECT_EQ(gun.ammo, c.wantAmmo);
        EXPECT_EQ(gun.magazines, c.wantMagazines);
        EXPECT_EQ(gun.oldAmmo, c.wantOld);
        EXPECT_EQ(gun.anim->isPlaying(gun.reload->name), c.wantMagazines != c.magazines);
    }
}

TEST(WeaponGun, ShotgunCastsOneRayPerPelletWithItsOwnRoll) {
    WeaponsWorld w;
    GunSetup s;
    s.singleShot = true;
    s.pellets = 8;
    gunScript& gun = w.gun(s);
    gun.lowDamage = 10;
    gun.maxDamage = 60;
    // Pellets fanned out sideways: six reach the bot, two pass it and hit the wall behind.
    for (int i = 0; i < 8; ++i) gun.pelletSpawns[static_cast<size_t>(i)]->setLocalEulerAngles({0, -14.0f + 4.0f * i, 0});
    GameObject& bot = w.box("Bot", {0, 1, 10}, {4.5f, 2, 0.5f}, "Player", true);
    w.box("Wall", {0, 1, 20}, {40, 10, 1});
    settle(w);
    w.input->setButton("Fire1", true);
    w.frames(1);

    const auto& hits = bot.getComponent<FakeOpponent>()->hits;
    ASSERT_EQ(hits.size(), 6u);
    bool differ = false;
    for (const auto& h : hits) {
        EXPECT_GE(h.dmg, 10);
        EXPECT_LT(h.dmg, 60);
        EXPECT_EQ(h.name, "Hero");
        EXPECT_EQ(h.col, "Bot");
        EXPECT_EQ(h.sName, nullptr);
        differ = differ || h.dmg != hits.front().dmg;
    }
    EXPECT_TRUE(differ);
    EXPECT_EQ(w.world.countObjectsOfType<BloodMark>(), 6u);
    EXPECT_EQ(w.world.countObjectsOfType<GroundMark>(), 2u);
    EXPECT_EQ(gun.ammo, 29);
}

TEST(WeaponGun, SpreadFollowsAccuracy) {
    // Aimed 30 degrees to the right and 10 down; a wall across the way catches the impacts.
    for (const float accuracy : {0.0f, 0.3f}) {
        SCOPED_TRACE(accuracy);
        WeaponsWorld w;
        GunSetup s;
        s.accuracy = accuracy;
        s.clipSize = 100;
        gunScript& gun = w.gun(s);
        gun.ammo = 100;
        gun.forward->setLocalEulerAngles({10, 30, 0});
        w.box("Wall", {0, 0, 30}, {200, 200, 1});
        settle(w);
        w.input->setButton("Fire1", true);
        w.seconds(2.0);
        const vec3 origin = gun.forward->position();
        const vec3 dir = gun.forward->forward();
        const auto marks = w.world.findObjectsOfType<GroundMark>();
        ASSERT_GE(marks.size(), 15u);
        float widest = 0;
        for (const auto* m : marks) {
            const vec3 p = m->transform().position() - origin;
            widest = std::max(widest, glm::length(p - dir * glm::dot(p, dir)));
        }
        if (accuracy == 0) {
            EXPECT_LT(widest, 1e-3f);
        } else {
            EXPECT_GT(widest, 0.3f);
        }
    }
}

TEST(WeaponGun, HitMarkerOnlyForTaggedOpponents) {
    struct Case {
        const char* tag;
        bool opponent, damaged, marker;
        size_t blood, ground;
    };
    const Case cases[] = {
        {"Player", true, true, true, 1, 0},
        {"Player", false, false, false, 1, 0},  // tagged but no health: blood, no marker
        {"Untagged", true, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << (c.opponent ? " opponent" : ""));
        WeaponsWorld w;
        GunSetup s;
        s.singleShot = true;
        gunScript& gun = w.gun(s);
        GameObject& target = w.box("Target", {0, 1, 10}, vec3{2}, c.tag, c.opponent);
        settle(w);
        w.input->setButton("Fire1", true);
        w.frames(1);
        if (c.opponent) {
            EXPECT_EQ(target.getComponent<FakeOpponent>()->hits.size(), c.damaged ? 1u : 0u);
        }
        EXPECT_EQ(gun.hitMarkerOpacity() > 0, c.marker);
        EXPECT_EQ(w.world.countObjectsOfType<BloodMark>(), c.blood);
        EXPECT_EQ(w.world.countObjectsOfType<GroundMark>(), c.ground);
        // The marker fades out over a second.
        w.seconds(1.1);
        EXPECT_LE(gun.hitMarkerOpacity(), 0.0f);
    }
}

TEST(WeaponGun, DisablingMidReloadLeavesItEmptyWithTheMagazineBack) {
    WeaponsWorld w;
    gunScript& gun = w.gun();
    settle(w);
    gun.ammo = 4;
    gun.magazines = 3;
    w.tapKey(Key::R);
    ASSERT_EQ(gun.magazines, 2);
    gun.gameObject().setActive(false);
    EXPECT_EQ(gun.ammo, 0);
    EXPECT_EQ(gun.magazines, 3);
    // Coming back draws the gun; the next trigger pull reloads.
    gun.gameObject().setActive(true);
    w.seconds(0.3);
    w.input->setButton("Fire1", true);
    w.frames(1);
    EXPECT_EQ(gun.ammo, 30);
    EXPECT_EQ(gun.magazines, 2);
}

TEST(WeaponGun, ShotFeedbackTracersFlashAndReadouts) {
    WeaponsWorld w;
    GunSetup s;
    s.singleShot = true;
    gunScript& gun = w.gun(s);
    auto& ammoText = w.world.createObject("Ammo").addComponent<Text>();
    auto& magText = w.world.createObject("Mags").addComponent<Text>();
    gun.curAmmoUI = &ammoText;
    gun.magazinesUI = &magText;
    w.box("Wall", {0, 1, 10}, vec3{4});
    settle(w);
    EXPECT_EQ(ammoText.text, "30/30");
    EXPECT_EQ(magText.text, "/10");
    w.input->setButton("Fire1", true);
    w.frames(1);
    GameObject* tracer = w.world.find("tracer");
    ASSERT_NE(tracer, nullptr);
    const auto* line = tracer->getComponent<LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->startWidth, 0.01f);
    EXPECT_NEAR(line->positions.at(1).z, 8.0f, 1e-3f);
    auto flashes = w.world.findObjectsOfType<FlashMark>();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->transform().parent(), &gun.transform());
    w.frames(4);
    EXPECT_EQ(w.world.find("tracer"), nullptr);
    EXPECT_EQ(ammoText.text, "29/30");
}

TEST(WeaponGun, AutomaticFireFlickersBriefFlashesThatEachLiveASecond) {
    // The flash used to show for its whole second: in automatic fire ten of them overlapped into one
    // blob that never left the muzzle.
    WeaponsWorld w;
    gunScript& gun = w.gun(GunSetup{});
    gun.muzzleFlash = WeaponTemplates::muzzleFlash();
    settle(w);
    const auto visible = [&w] {
        int n = 0;
        for (weaponFx::MuzzleFlashLife* f : w.world.findObjectsOfType<weaponFx::MuzzleFlashLife>())
            for (MeshRenderer* r : f->gameObject().getComponentsInChildren<MeshRenderer>())
                if (r->enabled()) {
                    ++n;
                    break;
                }
        return n;
    };
    w.input->setButton("Fire1", true);
    int shownFrames = 0, most = 0;
    const int frames = 60;
    for (int i = 0; i < frames; ++i) {
        w.frames(1);
        shownFrames += visible() > 0 ? 1 : 0;
        most = std::max(most, visible());
    }
    w.input->setButton("Fire1", false);
    EXPECT_EQ(most, 1) << "one flash at a time at ten shots a second";
    // About half of each tenth of a second: three frames of six.
    EXPECT_GE(shownFrames, frames * 2 / 5);
    EXPECT_LE(shownFrames, frames * 3 / 5);
    // Each copy still lives its full second at the muzzle, following the gun.
    const auto copies = w.world.findObjectsOfType<weaponFx::MuzzleFlashLife>();
    EXPECT_GE(copies.size(), 9u);
    for (const auto* c : copies) EXPECT_EQ(c->transform().parent(), &gun.transform());
    w.seconds(0.9);
    EXPECT_GE(w.world.countObjectsOfType<weaponFx::MuzzleFlashLife>(), 1u);
    EXPECT_EQ(visible(), 0);
    w.seconds(0.2);
    EXPECT_EQ(w.world.countObjectsOfType<weaponFx::MuzzleFlashLife>(), 0u);
}

TEST(WeaponGun, NothingFiresOrReloadsWhilePlayStandsStill) {
    for (const float scale : {0.0f, 1e-7f}) {
        SCOPED_TRACE(scale);
        WeaponsWorld w;
        GunSetup s;
        gunScript& gun = w.gun(s);
        w.box("Wall", {0, 1, 10}, vec3{4});
        settle(w);
        gun.ammo = 10;
        w.world.time().timeScale = scale;
        w.input->setButton("Fire1", true);
        w.frames(30);
        w.input->setButton("Fire1", false);
        w.input->setKey(Key::R, true);
        w.frames(1);
        w.input->setKey(Key::R, false);
        w.frames(2);
        EXPECT_EQ(gun.ammo, 10);
        EXPECT_EQ(gun.magazines, 10);
        EXPECT_EQ(w.world.countObjectsOfType<GroundMark>(), 0u);
        w.world.time().timeScale = 1;
        w.input->setButton("Fire1", true);
        w.frames(1);
        EXPECT_EQ(gun.ammo, 9) << "and fires again once play goes on";
    }
    // The launcher and the grenade alike.
    WeaponsWorld w;
    int rounds = 0;
    projectileLauncher& launcher = w.launcher(nullptr, &rounds);
    auto r = w.rig();
    w.seconds(0.3);
    w.world.time().timeScale = 0;
    w.input->setButton("Fire1", true);
    w.tapKey(Key::G);
    w.frames(30);
    EXPECT_EQ(rounds, 0);
    EXPECT_EQ(launcher.ammo, launcher.clipSize);
    EXPECT_FALSE(r.manager->grenadeInHand());
    EXPECT_EQ(r.manager->grenadeAmmo, 3);
}

TEST(WeaponGun, MissingMuzzleTurnsTracersOffWithALogLine) {
    WeaponsWorld w;
    log::Capture capture;
    GunSetup s;
    s.muzzle = false;
    s.singleShot = true;
    gunScript& gun = w.gun(s);
    EXPECT_FALSE(gun.drawTracer);
    EXPECT_TRUE(capture.contains("Muzzle Trasform Not Set"));
    w.box("Wall", {0, 1, 10}, vec3{4});
    settle(w);
    w.input->setButton("Fire1", true);
    w.frames(1);
    EXPECT_EQ(w.world.find("tracer"), nullptr);
    EXPECT_EQ(w.world.countObjectsOfType<GroundMark>(), 1u);
}

TEST(WeaponGun, SustainedFireReusesPooledEffectsWhereTheyAlwaysAppeared) {
    WeaponsWorld w;
    GunSetup s;
    s.clipSize = 1000;
    s.magazines = 0;
    gunScript& gun = w.gun(s);
    gun.ammo = 1000;
    gun.muzzleFlash = WeaponTemplates::muzzleFlash();
    auto& pool = w.world.createObject("EffectPool").addComponent<ObjectPool>();
    pool.objectPrefabs = {gun.groundHit, gun.muzzleFlash, shotTracer::prefab()};
    pool.amountToBuffer = {4, 2, 1};  // small on purpose: the pool has to grow
    w.box("Wall", {0, 1, 10}, vec3{4});
    settle(w);
    const size_t objectsBefore = w.world.activeScene().objectCount();

    w.input->setButton("Fire1", true);
    w.frames(1);
    // The first shot's effects, lent by the pool, where a fresh copy used to be.
    GameObject* tracer = w.world.find("tracer");
    ASSERT_NE(tracer, nullptr);
    EXPECT_NEAR(tracer->getComponent<LineRenderer>()->positions.at(1).z, 8.0f, 1e-3f);
    const auto marks = w.world.findObjectsOfType<GroundMark>();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0]->transform().position().z, 8.0f, 1e-3f);
    const auto flashes = w.world.findObjectsOfType<weaponFx::MuzzleFlashLife>();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->transform().parent(), &gun.transform());
    EXPECT_TRUE(flashes[0]->showing());

    // Twenty seconds of fire: impacts live five seconds and flashes one, so the pool settles at about fifty
    // impacts and ten flashes, however long the trigger is held.
    w.seconds(10);
    const size_t grown = w.world.activeScene().objectCount();
    std::vector<Ref<GroundMark>> impacts;
    for (GroundMark* m : w.world.findObjectsOfType<GroundMark>(true)) impacts.emplace_back(m);
    w.seconds(10);
    EXPECT_EQ(w.world.activeScene().objectCount(), grown) << "steady fire makes no new objects";
    // The same impacts, used again: none of them was destroyed and none added.
    for (const auto& m : impacts) EXPECT_TRUE(m) << "a pooled impact was destroyed";
    EXPECT_EQ(w.world.findObjectsOfType<GroundMark>(true).size(), impacts.size());
    EXPECT_LE(grown - objectsBefore, 70u);
    EXPECT_LE(gun.ammo, 800);
    EXPECT_LE(w.world.findObjectsOfType<GroundMark>().size(), 52u);
    // A reused flash shows again from its start, and its renderers go off after the brief flash.
    int showing = 0;
    for (const auto* f : w.world.findObjectsOfType<weaponFx::MuzzleFlashLife>()) showing += f->showing() ? 1 : 0;
    EXPECT_LE(showing, 1);

    w.input->setButton("Fire1", false);
    w.seconds(5.5);
    // Everything went back: nothing left out, all idle under the pool's container.
    EXPECT_EQ(pool.lentCount(), 0);
    EXPECT_TRUE(w.world.findObjectsOfType<GroundMark>().empty());
    EXPECT_TRUE(w.world.findObjectsOfType<weaponFx::MuzzleFlashLife>().empty());
    EXPECT_EQ(w.world.find("tracer"), nullptr);
    EXPECT_GE(pool.pooledCount(gun.groundHit->name), 48);
}
