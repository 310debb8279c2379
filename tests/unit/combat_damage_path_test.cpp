// One way for every hit: the player's rifle, grenade and knife, a soldier bot's shot and a zombie's strike
// all end in the struck body's takeHit with a hit record that points at the attacker's object; the player's
// health read-out and the damage arc come from that hit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/combat/CombatEvents.hpp"
#include "game/player/DamageIndicator.hpp"
#include "game/weapons/explosionDmg.hpp"
#include "game/weapons/projectile.hpp"
#include "opponents_fixture.hpp"
#include "weapons_fixture.hpp"

using namespace zen;

namespace {

// What one case saw of the first hit that reached a body.
struct Outcome {
    int hits = 0;
    Hit first;
    std::string attackerObject;  // the name of the object the hit points at, read while it lives
    // The player's character only: the read-out and the arc after the hit.
    std::string readout, expectedReadout;
    size_t arcs = 0;
    float arcAngle = 0;
};

float angleGap(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// ---- the player's weapons, on a stand-in opponent ----

// The rig held by the player's character "HeroBody" (the fighter), looking along +Z from (0, 1, 0).
struct Armed {
    weapons_test::WeaponsWorld w;
    weapons_test::WeaponsWorld::Rig rig;
    GameObject* hero = nullptr;
    weapons_test::FakeOpponent* target = nullptr;

    // A soldier ahead, tagged as the opponents are, its body and collider on one object.
    explicit Armed(float distance, const vec3& zoneSize = vec3{1}) {
        rig = w.rig();
        hero = &w.world.createObject("HeroBody");
        hero->transform().setPosition({0, 1, 0});
        hero->addComponent<tpEffect>();
        rig.manager->transform().setParent(&hero->transform(), true);
        GameObject& bot = w.box("Soldier", {0, 1, distance}, zoneSize, "Player");
        bot.addComponent<tpEffect>();
        target = &bot.addComponent<weapons_test::FakeOpponent>();
        w.seconds(0.3);  // the rifle is drawn
    }
    Outcome outcome() const {
        Outcome o;
        o.hits = static_cast<int>(target->hits.size());
        if (o.hits > 0) {
            const auto& t = target->hits.front();
            o.first.amount = t.dmg;
            o.first.attackerName = t.name;
            o.first.zone = t.col;
            o.attackerObject = t.attacker ? t.attacker->name() : "";
        }
        return o;
    }
};

Outcome rifleShot() {
    Armed a(6);
    a.w.input->setButton("Fire1", true);
    a.w.frames(1);
    return a.outcome();
}

Outcome grenade() {
    Armed a(6, vec3{2, 2, 4});  // deep enough that the grenade cannot pass it within one physics step
    a.rig.manager->grenade = makePrefab("Nade", [](GameObject& root) {
        root.addComponent<Rigidbody>().setMass(2);
        root.addComponent<SphereCollider>().setRadius(0.05f);
        root.addComponent<projectile>().impactPrefab =
            makePrefab("Blast", [](GameObject& b) { b.addComponent<explosionDmg>(); });
    });
    a.w.tapKey(Key::G);
    a.w.seconds(1.0);
    return a.outcome();
}

Outcome knife() {
    Armed a(2);
    a.w.tapKey(Key::F);
    return a.outcome();
}

// ---- the opponents' attacks, on the player's character ----

struct UnderFire {
    test::OpponentScene s{2};
    characterControls* cc = nullptr;
    DamageIndicator* arcs = nullptr;
    Text* readout = nullptr;
    EventHub::Subscription heard;
    Outcome o;

    UnderFire() {
        cc = &s.player({0, test::kChest, 0});
        readout = &s.world.createObject("HealthText").addComponent<Text>();
        cc->healthUI = readout;
        arcs = &cc->gameObject().addComponent<DamageIndicator>();
        heard = s.world.events().subscribe<CharacterHit>([this](const CharacterHit& e) {
            if (o.hits++ > 0) return;
            o.first = e.hit;
            o.attackerObject = e.hit.attacker ? e.hit.attacker->name() : "";
        });
    }
    Outcome outcome() {
        o.readout = readout->text;
        o.expectedReadout = "HP: " + std::to_string(cc->health);
        o.arcs = arcs->arcs().size();
        if (o.arcs > 0) o.arcAngle = arcs->screenAngle(arcs->arcs().front().source);
        return o;
    }
    // Frames until the first hit has landed, at most `seconds`.
    void untilHit(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / test::kFrame) && o.hits == 0; ++i) s.run(1);
    }
};

Outcome botShot() {
    UnderFire f;
    f.s.bot("Gunner", {6, test::kChest, 0}, 10);  // to the player's right; it turns to face the player first
    f.untilHit(2);
    return f.outcome();
}

Outcome zombieStrike() {
    UnderFire f;
    f.s.zombie({-1.2f, test::kChest, 0});  // to the player's left, within reach
    f.untilHit(2);
    return f.outcome();
}

TEST(CombatDamagePath, EveryAttackReachesTheBodyWithItsAttackerAndThePlayersHudFollows) {
    struct Case {
        const char* what;
        std::function<Outcome()> run;
        const char* attackerObject;  // the object the hit points at ("" when its name is generated)
        const char* attackerName;    // the name the damage message carries
        bool onThePlayer;
        float arcAngle;  // screen degrees of the arc on the player's HUD
    };
    const Case cases[] = {
        {"rifle shot", rifleShot, "HeroBody", "Hero", false, 0},
        {"grenade", grenade, "HeroBody", "Hero", false, 0},
        {"knife", knife, "HeroBody", "Hero", false, 0},
        {"bot's shot", botShot, "Gunner", "Gunner", true, 90},
        {"zombie strike", zombieStrike, "", "", true, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = c.run();
        ASSERT_GE(o.hits, 1);
        EXPECT_GT(o.first.amount, 0);
        EXPECT_FALSE(o.first.zone.empty());
        if (*c.attackerObject) {
            EXPECT_EQ(o.attackerObject, c.attackerObject);
            EXPECT_EQ(o.first.attackerName, c.attackerName);
        } else {
            // A zombie names itself at creation: the reference and the message name the same object.
            EXPECT_EQ(o.attackerObject.rfind("Zombie ", 0), 0u) << o.attackerObject;
            EXPECT_EQ(o.first.attackerName, o.attackerObject);
        }
        if (!c.onThePlayer) continue;
        EXPECT_EQ(o.readout, o.expectedReadout);
        EXPECT_NE(o.readout, "HP: 100000");
        ASSERT_EQ(o.arcs, 1u);
        EXPECT_LT(angleGap(o.arcAngle, c.arcAngle), 5.0f) << o.arcAngle;
    }
}

}  // namespace
