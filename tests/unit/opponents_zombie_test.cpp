/*
 * Puts zombies and fighters into small scenes built by OpponentScene, runs them frame by frame and
 * checks whom the zombie goes for, what its strikes do and how it is named. A scene is built
 * afresh for each case, so none leans on what another left behind. The outcome is read from the
 * zombie's target through targetName, or from the health of the fighter it struck.
 */
#include <gtest/gtest.h>

#include "opponents_fixture.hpp"

using namespace zen;
using namespace zen::test;

namespace {

std::string targetName(const zombieAi& z) { return z.target ? z.target->gameObject().name() : std::string(); }

// A fighter whose only collider sits on an untagged child, as limb zones do.
GameObject& fighterWithChildCollider(OpponentScene& s, const std::string& name, const vec3& at) {
    GameObject& g = s.world.createObject(name);
    g.setTag("Player");
    g.transform().setPosition(at);
    g.addComponent<Rigidbody>().setIsKinematic(true);
    g.addComponent<tpEffect>().bot = true;
    g.addChild("Zone").addComponent<SphereCollider>().setRadius(0.3f);
    return g;
}

}  // namespace

TEST(OpponentZombie, AFighterEnteringTheSensingSphereTakesItsAttentionWithinTheFrame) {
    struct Case {
        const char* what;
        int kind;  // 0 collider on a tagged root, 1 on a child of a tagged root, 2 untagged, 3 named "Cube"
        bool sensed;
    };
    const Case cases[] = {
        {"collider on the tagged root", 0, true},
        {"collider on a child of a tagged root", 1, true},
        {"untagged fighter", 2, false},
        {"an object named Cube", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpponentScene s(2);
        s.fighterRoot("Far", {0, kChest, 15}, true);
        GameObject* near = nullptr;
        // About 70.7 away from the zombie, against 15 for Far. The zombie must settle on Far
        // first, or a later match with Near would prove nothing about the sphere.
        const vec3 away{50, kChest, 50};
        switch (c.kind) {
            case 0: near = &s.fighterRoot("Near", away, true); break;
            case 1: near = &fighterWithChildCollider(s, "Near", away); break;
            case 2: near = &s.fighterRoot("Near", away, true); near->setTag("Untagged"); break;
            default: near = &s.fighterRoot("Cube", away, true); break;
        }
        zombieAi& z = s.zombie({0, kChest, 0});
        s.run(2);
        ASSERT_EQ(targetName(z), "Far");
        // A single frame is left to react. In the two unsensed cases Far has to stay the target
        // although it is now the more distant one.
        near->transform().setPosition({4, kChest, 0});
        s.run(1);
        EXPECT_EQ(targetName(z), c.sensed ? near->name() : "Far");
    }
}

TEST(OpponentZombie, WithTwoFightersInsideTheSphereTheLastOneTheQueryReturnsWins) {
    // Swapping the places keeps distance out of the result: Second stands 8 away in the first pass
    // and 3 in the other, and is expected both times.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        OpponentScene s(2);
        s.fighterRoot("Far", {0, kChest, 30}, true);
        const vec3 nearAt{3, kChest, 0}, fartherAt{-8, kChest, 0};
        s.fighterRoot("First", nearFirst ? nearAt : fartherAt, true);
        GameObject& second = s.fighterRoot("Second", nearFirst ? fartherAt : nearAt, true);
        zombieAi& z = s.zombie({0, kChest, 0});
        s.run(1);
        EXPECT_EQ(targetName(z), second.name());  // created last, so returned last
    }
}

TEST(OpponentZombie, StrikesHurtOnlyThePlayerForFiveToFourteen) {
    OpponentScene s(2, 99);
    characterControls& hero = s.player({0, kChest, 1.2f});
    zombieAi& z = s.zombie({0, kChest, 0});
    int lowest = 1000, highest = -1, strikes = 0;
    int last = hero.health;
    for (int frame = 0; frame < 60 * 40; ++frame) {
        // One frame at a time, so that a drop in health can be read as the damage of one strike.
        s.run(1);
        if (hero.health == last) continue;
        const int dmg = last - hero.health;
        last = hero.health;
        ++strikes;
        lowest = std::min(lowest, dmg);
        highest = std::max(highest, dmg);
    }
    ASSERT_EQ(targetName(z), kPlayerName);
    EXPECT_GT(strikes, 200);
    // Both ends must really be rolled. If the ten values are equally likely, 200 strikes miss a
    // given one with a chance of 0.9^200, below one in a billion.
    EXPECT_EQ(lowest, 5);
    EXPECT_EQ(highest, 14);

    // A soldier bot in reach is struck without harm; the strike still sounds.
    OpponentScene t(2);
    dummyAi& soldier = t.dummy("Soldier", {0, kChest, 1.2f}, true);
    zombieAi& y = t.zombie({0, kChest, 0});
    t.runSeconds(1.0f);
    ASSERT_EQ(targetName(y), "Soldier");
    EXPECT_EQ(soldier.health, 100);
    // Unchanged health would also pass if no strike had happened; the playing sound rules that
    // out.
    EXPECT_TRUE(y.getComponent<AudioSource>()->isPlaying());
}

TEST(OpponentZombie, UnresolvedNamesFallBackToRandomFightersAndTheRetriesAreBounded) {
    {
        OpponentScene s(2);
        zombieAi& z = s.zombie({0, kChest, 0});
        s.run(1);
        z.setTarget("Nobody");  // no fighters at all: nothing changes
        EXPECT_FALSE(z.target);
        s.fighterRoot("A", {5, kChest, 0}, true);
        s.fighterRoot("B", {-5, kChest, 0}, true);
        s.run(1);
        // Cleared so that the name found below comes from the fallback and not from the frame just
        // run.
        z.target.reset();
        z.setTarget("Nobody");
        ASSERT_TRUE(z.target);
        EXPECT_TRUE(targetName(z) == "A" || targetName(z) == "B");
        z.getComponent<dummyAi>()->ApplyDamage(1, "B", "Body");
        EXPECT_EQ(targetName(z), "B");
    }
    {
        // The only fighter carries the zombie's own name: the retries end and the target stays unset.
        OpponentScene s(2);
        zombieAi& z = s.zombie({0, kChest, 0});
        s.fighterRoot(z.gameObject().name(), {5, kChest, 0}, true);
        // Retries without a bound would hang here.
        s.run(2);
        EXPECT_FALSE(z.target);
    }
}

TEST(OpponentZombie, IsNamedZombieAndANumberBelow999) {
    const std::string prefix = "Zombie ";
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        OpponentScene s(2, seed);
        const std::string name = s.zombie({0, kChest, 0}).gameObject().name();
        ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
        const std::string number = name.substr(prefix.size());
        ASSERT_FALSE(number.empty()) << name;
        // Length and digits are checked before std::stoi, which throws on text without digits or a
        // number too large for int.
        ASSERT_LE(number.size(), 3u) << name;
        for (char ch : number) ASSERT_TRUE(ch >= '0' && ch <= '9') << name;
        EXPECT_LE(std::stoi(number), 998);
    }
}
