#include <gtest/gtest.h>

#include "opponents_fixture.hpp"

#include "game/misc/ObjectPool.hpp"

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

namespace {
// A static wall of `size` whose base centre stands at `at`, and the nav mesh baked again around it.
void wall(OpponentScene& s, const vec3& at, const vec3& size) {
    GameObject& g = s.world.createObject("Wall");
    g.transform().setPosition(at + vec3{0, size.y * 0.5f, 0});
    g.addComponent<BoxCollider>().setSize(size);
    s.world.system<NavMeshSystem>()->bake();
}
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
        EXPECT_EQ(bloodCount(s.world), 0) << "the hybrid is the player's character: no blood in its face";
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
    // Two soldiers busy with each other (tough enough that neither falls); the player stands well away
    // and out of their reach. In survival they come for the player.
    OpponentScene s(0);
    characterControls& hero = s.player({0, kChest, 30});
    botAi& a = s.bot("Ace", {0, kChest, 0});
    botAi& b = s.bot("Bolt", {0, kChest, 0});
    for (botAi* bot : {&a, &b}) bot->getComponent<dummyAi>()->health = 100000;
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


TEST(OpponentBot, ABotWithoutALineOfFireMovesToASpotFromWhereItHitsThenHoldsItsDistance) {
    // The bot stands well within its reach of the player, but a wall stands between them: every shot would
    // go into the wall for the rest of the match. It walks round to where it can hit, and stops there.
    OpponentScene s(2);
    wall(s, {0, 0, 3}, {6, 3, 0.5f});
    characterControls& hero = s.player({0, kChest, 0});
    botAi& bot = s.bot("Gunner", {0, kChest, 6}, 8);
    s.runSeconds(1.0f);
    ASSERT_EQ(bot.target.get(), &hero.transform());
    EXPECT_FALSE(bot.lineOfFire(bot.transform().position(), hero.transform()));
    EXPECT_EQ(hero.health, 100000) << "the wall takes the shots";
    EXPECT_FALSE(bot.flanking());

    s.runSeconds(botAi::kBlindSeconds + 0.5f);
    float hitAfter = -1;
    for (int i = 0; i < 60 * 15 && hitAfter < 0; ++i) {
        s.run(1);
        if (hero.health < 100000) hitAfter = static_cast<float>(i) * kFrame;
    }
    ASSERT_GE(hitAfter, 0) << "the bot never found a line of fire";
    EXPECT_TRUE(bot.lineOfFire(bot.transform().position(), hero.transform()));
    EXPECT_FALSE(bot.flanking());
    EXPECT_FLOAT_EQ(bot.nma->stoppingDistance(), 8) << "its stopping distance is back";

    // In sight and in reach it stands and keeps firing from there, at no more than its stopping distance.
    const vec3 post = bot.transform().position();
    EXPECT_LE(glm::distance(post, hero.transform().position()), 8.0f + 0.5f);
    const int health = hero.health;
    s.runSeconds(3.0f);
    EXPECT_LT(glm::distance(bot.transform().position(), post), 1.0f);
    EXPECT_LT(hero.health, health);
}

TEST(OpponentBot, ABotThatCannotHitItsTargetFromAnywhereTurnsOnAnotherInItsLineOfFire) {
    // The player is walled in on every side; another fighter stands in the open within reach.
    OpponentScene s(2);
    wall(s, {0, 0, 1.5f}, {3.5f, 3, 0.5f});
    wall(s, {0, 0, -1.5f}, {3.5f, 3, 0.5f});
    wall(s, {1.5f, 0, 0}, {0.5f, 3, 3.5f});
    wall(s, {-1.5f, 0, 0}, {0.5f, 3, 3.5f});
    characterControls& hero = s.player({0, kChest, 0});
    GameObject& rival = s.fighterRoot("Rival", {-6, kChest, 6}, true);
    botAi& bot = s.bot("Gunner", {0, kChest, 5}, 8);
    bot.setTarget(kPlayerName);
    s.run(1);
    ASSERT_EQ(bot.target.get(), &hero.transform());
    s.runSeconds(botAi::kBlindSeconds + 1.0f);
    EXPECT_EQ(bot.target.get(), &rival.transform()) << bot.target->gameObject().name() << " flanking " << bot.flanking()
        << " spot " << bot.flankSpot().x << "," << bot.flankSpot().y << "," << bot.flankSpot().z;
    EXPECT_FALSE(bot.flanking());
}

TEST(OpponentBot, AShotLeavesBloodWhereItHitsExceptOnThePlayersOwnBody) {
    // The player's own hits show as the blood overlay on the screen; an impact on the player's capsule
    // would hang right in front of the player's eyes.
    enum class Victim { Player, Opponent, Wall };
    for (Victim v : {Victim::Player, Victim::Opponent, Victim::Wall}) {
        SCOPED_TRACE(static_cast<int>(v));
        OpponentScene s(2);
        characterControls* hero = nullptr;
        if (v == Victim::Player) hero = &s.player({0, kChest, 5});
        if (v == Victim::Opponent) s.dummy("Target", {0, kChest, 5}, true).health = 100000;
        if (v == Victim::Wall) {
            s.fighterRoot("Target", {0, kChest, 8}, true);
            wall(s, {0, 0, 5}, {4, 3, 0.5f});
        }
        botAi& bot = s.bot("Gunner", {0, kChest, 0}, 10);
        bot.blood = makePrefab("Blood", [](GameObject& r) { r.addComponent<BloodMark>(); });
        s.run(1);
        ASSERT_EQ(bot.ammo, 29);
        if (hero) EXPECT_LT(hero->health, 100000);
        EXPECT_EQ(bloodCount(s.world), v == Victim::Player ? 0 : 1);
    }
}

TEST(OpponentBot, ItsBloodComesFromTheScenesPoolAndGoesBackAfterThreeSeconds) {
    OpponentScene s(2);
    const PrefabRef blood = makePrefab("Blood", [](GameObject& r) { r.addComponent<BloodMark>(); });
    auto& pool = s.world.createObject("Pool").addComponent<ObjectPool>();
    pool.objectPrefabs = {blood};
    pool.amountToBuffer = {2};
    s.dummy("Target", {0, kChest, 5}, true).health = 100000;
    botAi& bot = s.bot("Gunner", {0, kChest, 0}, 10);
    bot.blood = blood;
    s.run(1);
    ASSERT_EQ(bot.ammo, 29);
    EXPECT_EQ(pool.pooledCount("Blood"), 1) << "one copy out, at the hit";
    EXPECT_EQ(bloodCount(s.world), 1) << "the one in use (the idle one is switched off)";
    bot.setEnabled(false);
    s.runSeconds(botAi::kBloodSeconds + 0.2f);
    EXPECT_EQ(pool.pooledCount("Blood"), 2) << "back in the pool";
    // An empty pool does not stop the blood: a copy of its own that goes away after the same time.
    pool.GetObjectForType("Blood", true);
    pool.GetObjectForType("Blood", true);
    bot.setEnabled(true);
    s.run(1);
    EXPECT_EQ(pool.pooledCount("Blood"), 0);
    EXPECT_EQ(bloodCount(s.world), 3);
}
