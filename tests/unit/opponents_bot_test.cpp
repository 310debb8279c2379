#include <gtest/gtest.h>

#include "opponents_fixture.hpp"

using namespace zen;
using namespace zen::test;

namespace {

// Marks the blood effect a shot leaves where it hits.
class BloodMark : public Component {
protected:
    unsigned frameHooks() const override { return 0; }
};

int bloodCount(World& w) { return static_cast<int>(w.findObjectsOfType<BloodMark>().size()); }

}  // namespace

TEST(OpponentBot, AFullClipOf30FiresThirtyOneShotsThenReloadsStandingStill) {
    OpponentScene s(2);
    characterControls& hero = s.player({0, kChest, 5});
    botAi& bot = s.bot("Gunner", {0, kChest, 0});
    ASSERT_EQ(bot.ammo, 30);
    ASSERT_TRUE(bot.target);

    int shots = 0;
    int frames = 0;
    int lastAmmo = bot.ammo;
    while (!bot.am->isPlaying(bot.reload->name) && frames < 60 * 20) {
        s.run(1);
        ++frames;
        if (bot.ammo < lastAmmo) shots += lastAmmo - bot.ammo;
        lastAmmo = bot.ammo;
    }
    EXPECT_EQ(shots, 31);
    EXPECT_EQ(bot.ammo, 30);  // refilled as the reload starts
    // One shot per play of the shoot clip, not one per frame.
    EXPECT_GE(frames, 31 * 6);
    const int lost = 100000 - hero.health;
    EXPECT_GE(lost, 31 * 5);
    EXPECT_LE(lost, 31 * 14);

    // The target walks off: the reloading bot neither follows nor fires.
    hero.transform().setPosition({0, kChest, 20});
    const vec3 where = bot.transform().position();
    while (bot.am->isPlaying(bot.reload->name)) {
        s.run(1);
        EXPECT_EQ(bot.ammo, 30);
        EXPECT_LT(glm::distance(bot.transform().position(), where), 1e-3f);
    }
    s.runSeconds(1.0f);
    EXPECT_GT(glm::distance(bot.transform().position(), where), 1.0f);
}

TEST(OpponentBot, TheSearchPicksTheNearestFighterAndTiesGoToTheLaterOne) {
    struct Fighter {
        const char* name;
        vec3 at;
    };
    struct Case {
        const char* what;
        std::vector<Fighter> fighters;
        const char* expected;  // after creation; "" for none
        const char* startTarget;  // then findNearest() with this target; null: skip
        const char* afterSearch;
    };
    const Case cases[] = {
        {"equal distances: the later one", {{"A", {5, kChest, 0}}, {"B", {-5, kChest, 0}}}, "B", nullptr, nullptr},
        {"the nearer first", {{"A", {3, kChest, 0}}, {"B", {0, kChest, 6}}}, "A", nullptr, nullptr},
        {"the nearer later", {{"A", {6, kChest, 0}}, {"B", {0, kChest, -3}}}, "B", nullptr, nullptr},
        {"no other fighter", {}, "", nullptr, nullptr},
        {"the current target is passed over while it is the target",
         {{"A", {2, kChest, 0}}, {"B", {6, kChest, 0}}, {"C", {0, kChest, 4}}}, "A", "A", "C"},
        {"once another is picked the old target can win again",
         {{"B", {6, kChest, 0}}, {"A", {2, kChest, 0}}, {"C", {0, kChest, 4}}}, "A", "A", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpponentScene s(2);
        for (const Fighter& f : c.fighters) s.fighterRoot(f.name, f.at, true);
        botAi& bot = s.bot("Seeker", {0, kChest, 0});
        EXPECT_EQ(bot.target ? bot.target->gameObject().name() : std::string(), c.expected);
        if (!c.startTarget) continue;
        bot.setTarget(c.startTarget);
        bot.findNearest();
        ASSERT_TRUE(bot.target);
        EXPECT_EQ(bot.target->gameObject().name(), c.afterSearch);
    }
}

TEST(OpponentBot, ANameThatResolvesToNothingMakesAFlaggedBotSearchAgain) {
    for (bool flagged : {true, false}) {
        SCOPED_TRACE(flagged);
        OpponentScene s(2);
        s.fighterRoot("Near", {2, kChest, 0}, true);
        s.fighterRoot("Far", {7, kChest, 0}, true);
        botAi& bot = s.bot("Seeker", {0, kChest, 0});
        bot.getComponent<tpEffect>()->bot = flagged;
        ASSERT_EQ(bot.target->gameObject().name(), "Near");
        bot.getComponent<dummyAi>()->ApplyDamage(1, "Nobody", "Body");
        EXPECT_EQ(bot.target->gameObject().name(), flagged ? "Far" : "Near");
        bot.setTarget("Seeker");  // its own name never becomes the target
        EXPECT_NE(bot.target.get(), &bot.transform());
    }
}

TEST(OpponentBot, FightersSharingItsNameEndTheSearchInsteadOfLoopingForever) {
    OpponentScene s(2);
    s.fighterRoot("Twin", {3, kChest, 0}, true);
    s.fighterRoot("Twin", {-3, kChest, 0}, true);
    botAi& bot = s.bot("Twin", {0, kChest, 0});
    bot.findNearest();
    EXPECT_GT(bot.lastSearchCount(), 1);  // it did bounce between the twins
    EXPECT_LE(bot.lastSearchCount(), botAi::kMaxNestedSearches);
    EXPECT_FALSE(bot.target);
    s.run(3);  // frames keep coming
    EXPECT_LE(bot.lastSearchCount(), botAi::kMaxNestedSearches);
}

TEST(OpponentBot, ATargetBeyondTheStoppingDistanceStopsTheFiringAtOnce) {
    OpponentScene s(2);
    characterControls& hero = s.player({0, kChest, 5});
    botAi& bot = s.bot("Gunner", {0, kChest, 0}, 8);
    s.runSeconds(0.5f);
    ASSERT_LT(bot.ammo, 29);

    hero.transform().setPosition({0, kChest, 25});
    const int ammo = bot.ammo;
    s.run(1);
    EXPECT_EQ(bot.ammo, ammo);
    // It walks again and fires only once it is back within reach.
    bool walked = false;
    float distanceAtNextShot = -1;
    for (int i = 0; i < 60 * 10 && distanceAtNextShot < 0; ++i) {
        s.run(1);
        walked = walked || bot.am->isPlaying(bot.walk->name);
        if (bot.ammo < ammo) distanceAtNextShot = glm::distance(bot.transform().position(), hero.transform().position());
    }
    EXPECT_TRUE(walked);
    ASSERT_GE(distanceAtNextShot, 0);
    EXPECT_LE(distanceAtNextShot, 8.0f);
}

TEST(OpponentBot, AShotDamagesEveryHealthOnTheHitObjectAndAMissStillSoundsTheShot) {
    for (bool facing : {true, false}) {
        SCOPED_TRACE(facing);
        OpponentScene s(2);
        characterControls& hybrid = s.player({0, kChest, 5}, false, 100000, "Hybrid");
        dummyAi* health = nullptr;
        {
            World::ConstructionScope scope(s.world);
            health = &hybrid.gameObject().addComponent<dummyAi>();
            health->health = 100000;
        }
        botAi& bot = s.bot("Gunner", {0, kChest, 0}, 8, true);
        bot.blood = makePrefab("Blood", [](GameObject& r) { r.addComponent<BloodMark>(); });
        if (!facing) bot.transform().setRotation(math::euler(0, 180, 0));
        s.run(1);  // the first shot leaves before the bot turns to its target

        EXPECT_EQ(bot.ammo, 29);
        EXPECT_EQ(hybrid.health < 100000, facing);
        EXPECT_EQ(health->health < 100000, facing);
        EXPECT_EQ(s.world.find("tracer") != nullptr, facing);
        EXPECT_EQ(bloodCount(s.world), facing ? 1 : 0);
        EXPECT_TRUE(bot.getComponent<AudioSource>()->isPlaying());
        if (facing) {
            EXPECT_EQ(health->killer, "Gunner");
        }
    }
}

TEST(OpponentBot, AFighterWalkingIntoItsTriggerBecomesTheTarget) {
    OpponentScene s(2);
    s.fighterRoot("Near", {3, kChest, 0}, true);
    GameObject& walker = s.fighterRoot("Walker", {0, kChest, 30}, true);
    botAi& bot = s.bot("Guard", {0, kChest, 0});
    GameObject& sense = bot.gameObject().addChild("Sense");
    auto& trigger = sense.addComponent<SphereCollider>();
    trigger.setRadius(2);
    trigger.setIsTrigger(true);
    s.run(3);
    ASSERT_EQ(bot.target->gameObject().name(), "Near");
    walker.transform().setPosition({0, kChest, 1.5f});
    s.run(3);
    EXPECT_EQ(bot.target->gameObject().name(), "Walker");
}

TEST(OpponentBot, InSurvivalASoldierLongOnAnotherSoldierTurnsOnThePlayer) {
    // Two soldiers on one spawn point aim at each other from inside their bodies and never hurt each
    // other; the player stands well away and out of their reach. In survival they come for the player.
    OpponentScene s(0);
    characterControls& hero = s.player({0, kChest, 30});
    botAi& a = s.bot("Ace", {0, kChest, 0});
    botAi& b = s.bot("Bolt", {0, kChest, 0});
    a.setTarget("Bolt");
    b.setTarget("Ace");
    s.run(2);
    ASSERT_TRUE(a.target && b.target);
    EXPECT_NE(a.target.get(), &hero.transform());
    EXPECT_NE(b.target.get(), &hero.transform());

    s.runSeconds(botAi::kPlayerNeglectSeconds - 1.0f);
    EXPECT_NE(a.target.get(), &hero.transform());
    s.runSeconds(1.5f);
    EXPECT_EQ(a.target.get(), &hero.transform());
    EXPECT_EQ(b.target.get(), &hero.transform());
    EXPECT_EQ(a.neglectedPlayerFor(), 0.0f);
}
