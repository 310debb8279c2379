// Launchers, projectiles and blasts.
#include "weapons_fixture.hpp"

#include "game/player/characterControls.hpp"
#include "game/combat/tpEffect.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/weapons/explosionDmg.hpp"
#include "game/weapons/projectile.hpp"

using namespace zen;
using namespace zen::weapons_test;

namespace {

// An opponent whose origin is `distance` ahead of the blast: a soldier (tpEffect) with a small collider.
FakeOpponent& soldierAt(WeaponsWorld& w, const char* name, const vec3& at) {
    GameObject& g = w.world.createObject(name);
    g.transform().setPosition(at);
    g.addComponent<tpEffect>();
    // The radius matters to the falloff test: a soldier at 10.1 still reaches in to 9.9, so the
    // blast touches the collider although the origin lies beyond 10.
    g.addComponent<SphereCollider>().setRadius(0.2f);
    return g.addComponent<FakeOpponent>();
}

// The scope closes as the function returns, and the damage is dealt by then: callers check the
// hits without running a frame. Targets must therefore be in place before the call.
explosionDmg& blast(WeaponsWorld& w, const vec3& at) {
    World::ConstructionScope scope(w.world);
    GameObject& g = w.world.createObject("Blast");
    g.transform().setPosition(at);
    return g.addComponent<explosionDmg>();
}

}  // namespace

// One clip of 6 is loaded and three spare ones add 18, which makes 24. The button stays down
// throughout, so the launcher has to reload by itself between clips.
TEST(WeaponLauncher, ThreeSpareClipsOfSixFireTwentyFourRounds) {
    WeaponsWorld w;
    int rounds = 0;
    projectileLauncher& l = w.launcher(nullptr, &rounds);
    w.seconds(0.3);
    w.input->setButton("Fire1", true);
    w.seconds(20);
    EXPECT_EQ(rounds, 24);
    EXPECT_EQ(l.ammo, 0);
    EXPECT_EQ(l.magazines, 0);
}

TEST(WeaponLauncher, ReloadKeyRules) {
    struct Case {
        int ammo, magazines, wantAmmo, wantMagazines;
    };
    // A full clip spends nothing. With 2 of 6 left a reload gives 6, not 8, and costs a whole
    // magazine, so the two rounds are lost. Without a spare magazine the key does nothing.
    for (const Case& c : {Case{6, 3, 6, 3}, Case{2, 3, 6, 2}, Case{2, 0, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.ammo << "/" << c.magazines);
        WeaponsWorld w;
        projectileLauncher& l = w.launcher();
        w.seconds(0.3);
        l.ammo = c.ammo;
        l.magazines = c.magazines;
        w.tapKey(Key::R);
        EXPECT_EQ(l.ammo, c.wantAmmo);
        EXPECT_EQ(l.magazines, c.wantMagazines);
    }
}

TEST(WeaponExplosion, DamageFallsOffLinearlyFromTheCentre) {
    struct Case {
        float distance;
        int want;
    };
    // Damage is 120 * (1 - distance / 10), cut to a whole number: 5 gives 60, and 9.9 gives 1.2,
    // hence 1. At 10.1 the formula would go below zero, so it is held at 0, yet the hit is still
    // reported.
    for (const Case& c : {Case{0, 120}, Case{5, 60}, Case{9.9f, 1}, Case{10, 0}, Case{10.1f, 0}}) {
        SCOPED_TRACE(c.distance);
        WeaponsWorld w;
        FakeOpponent& bot = soldierAt(w, "Bot", {c.distance, 0, 0});
        blast(w, vec3{0});
        ASSERT_EQ(bot.hits.size(), 1u);
        EXPECT_EQ(bot.hits[0].dmg, c.want);
        EXPECT_EQ(bot.hits[0].name, "Hero");
        EXPECT_EQ(bot.hits[0].col, "Bot");
    }
}

TEST(WeaponExplosion, CountsSoldierZonesAndZombieBodiesButNeverThePlayer) {
    WeaponsWorld w;
    // A soldier: health and tpEffect on the root, a body and a head zone below it.
    GameObject& soldier = w.world.createObject("Soldier");
    soldier.transform().setPosition({3, 0, 0});
    soldier.addComponent<tpEffect>();
    auto& soldierHealth = soldier.addComponent<FakeOpponent>();
    soldier.addChild("Body").addComponent<BoxCollider>();
    GameObject& head = soldier.addChild("Head");
    head.transform().setLocalPosition({0, 1, 0});
    head.addComponent<SphereCollider>().setRadius(0.2f);
    // A zombie: only the collider on its behaviour object counts, not the limbs.
    GameObject& zombie = w.world.createObject("Zombie");
    zombie.transform().setPosition({-3, 0, 0});
    zombie.addComponent<FakeZombie>();
    auto& zombieHealth = zombie.addComponent<FakeOpponent>();
    zombie.addComponent<CapsuleCollider>();
    GameObject& arm = zombie.addChild("Arm");
    // This puts the arm about 2.6 units from the blast, well within reach, so a second hit would
    // show up if limbs were counted.
    arm.transform().setLocalPosition({0.6f, 1, 0});
    arm.addComponent<BoxCollider>().setSize(vec3{0.2f});
    // A zombie caught by a limb alone takes nothing.
    GameObject& far = w.world.createObject("FarZombie");
    far.transform().setPosition({0, 0, 11});
    far.addComponent<FakeZombie>();
    auto& farHealth = far.addComponent<FakeOpponent>();
    GameObject& reach = far.addChild("Hand");
    // The hand ends up at z 9.5, inside the reach of 10, while the zombie's own origin stays
    // outside at 11.
    reach.transform().setLocalPosition({0, 0, -1.5f});
    reach.addComponent<BoxCollider>().setSize(vec3{0.2f});
    // The player: a fighter with no opponent health.
    GameObject& player = w.world.createObject("Hero");
    // At 2 units the formula would give 96 damage, so a player wrongly counted would show clearly
    // against the full health of 100.
    player.transform().setPosition({0, 0, -2});
    player.addComponent<tpEffect>();
    player.addComponent<CapsuleCollider>();
    auto& cc = player.addComponent<characterControls>();
    cc.setEnabled(false);

    blast(w, vec3{0});
    // Each zone of a soldier counts as a hit of its own, and the order is checked too: the body,
    // added first, comes before the head.
    ASSERT_EQ(soldierHealth.hits.size(), 2u);
    EXPECT_EQ(soldierHealth.hits[0].col, "Body");
    EXPECT_EQ(soldierHealth.hits[1].col, "Head");
    EXPECT_EQ(soldierHealth.hits[0].dmg, 84);  // 3 units out
    ASSERT_EQ(zombieHealth.hits.size(), 1u);
    EXPECT_EQ(zombieHealth.hits[0].col, "Zombie");
    EXPECT_TRUE(farHealth.hits.empty());
    EXPECT_EQ(cc.health, 100);
}

TEST(WeaponExplosion, ThrowsBodiesInsideTheBlastUpAndAway) {
    WeaponsWorld w;
    auto body = [&](const char* name, const vec3& at) -> Rigidbody& {
        GameObject& g = w.world.createObject(name);
        g.transform().setPosition(at);
        g.addComponent<BoxCollider>().setSize(vec3{0.4f});
        auto& rb = g.addComponent<Rigidbody>();
        rb.setMass(5);
        return rb;
    };
    std::vector<Rigidbody*> near;
    // Six bodies stand on a circle of radius 2, one radian apart. They are level with the blast,
    // so their upward speed cannot come from the direction away from the centre alone.
    for (int i = 0; i < 6; ++i) near.push_back(&body("Limb", {std::cos(i * 1.0f) * 2, 0, std::sin(i * 1.0f) * 2}));
    Rigidbody& outside = body("Crate", {0, 0, 14});
    w.frames(1);
    blast(w, vec3{0});
    // The push shows up as velocity after the physics has stepped, so frames run before the speeds
    // are read.
    w.frames(2);
    float lifted = 0, speed = 0;
    for (auto* rb : near) {
        EXPECT_GE(rb->velocity().y, 0.0f);
        // The strongest values are compared, since bodies need not all get the same push; each one
        // must merely not be driven downwards.
        lifted = std::max(lifted, rb->velocity().y);
        speed = std::max(speed, glm::length(rb->velocity()));
    }
    EXPECT_GT(lifted, 1.0f);
    EXPECT_GT(speed, 3.0f);
    // The crate is 14 units out, beyond the reach of 10, and must not move at all.
    EXPECT_EQ(outside.velocity(), vec3{0});
}

TEST(WeaponProjectile, ARoundGoesOffOnceAtItsFirstCollision) {
    WeaponsWorld w;
    FakeOpponent& bot = soldierAt(w, "Bot", {0, 1, 12});
    // The wall stands between the round and the bot, so the round goes off there. It must stop the
    // round without shielding the bot from the blast.
    w.box("Wall", {0, 1, 11}, {6, 6, 0.5f});
    GameObject& round = w.world.instantiate(*WeaponTemplates::rocket(), {0, 1, 0}, math::identity);
    auto* shell = round.getComponent<projectile>();
    ASSERT_NE(shell, nullptr);
    Ref<GameObject> alive = &round;
    w.seconds(1.0);
    EXPECT_FALSE(alive);
    EXPECT_EQ(w.world.countObjectsOfType<explosionDmg>(), 1u);
    ASSERT_EQ(bot.hits.size(), 1u);
    // More than 100 damage needs a blast within about 1.58 units of the bot at z 12, so the round
    // must have gone off at the wall and not earlier on its way.
    EXPECT_GT(bot.hits[0].dmg, 100);
    // The effect is removed three seconds later.
    w.seconds(3.1);
    EXPECT_EQ(w.world.countObjectsOfType<explosionDmg>(), 0u);
}
