/*
 * Checks what a hit does to an opponent: the health it costs, how a death is reported and
 * credited, what the ragdoll wears and whom a survivor turns on. Damage goes in through direct
 * ApplyDamage calls rather than simulated shots. Health, credit, kill line and target are checked
 * straight after the call, whereas ragdolls, replacements and the opponent's disappearance are
 * checked after further frames. Where kills are to be counted, the controller is added before the
 * bodies.
 */
#include <gtest/gtest.h>

#include "game/combat/cosmeticMan.hpp"
#include "opponents_fixture.hpp"

using namespace zen;
using namespace zen::test;

namespace {

// A ragdoll template that can wear a body texture, and the textures both sides know.
struct Dressing {
    TextureRef red = std::make_shared<Texture>("red", 2, 2);
    TextureRef blue = std::make_shared<Texture>("blue", 2, 2);
    MaterialRef shared = Material::make("Body", colors::white);

    // The builder captures this Dressing by pointer, so the object must outlive every later run of
    // it. All ragdolls start with the same shared material, which lets a test see whether dressing
    // one leaks into the others.
    PrefabRef ragdoll() {
        return makePrefab("Ragdoll", [this](GameObject& root) {
            auto& cosm = root.addComponent<cosmeticMan>();
            for (const char* item : {"Cap", "Helmet", "Beret"}) cosm.cosmetics.emplace_back(&root.addChild(item));
            auto& mesh = root.addComponent<MeshRenderer>();
            mesh.setMaterial(shared);
            auto& slot = root.addComponent<randomTexture>();
            slot.bodyMesh = &mesh;
            slot.possibleTextures = {red, blue};
        });
    }
    void dress(dummyAi& d, const std::string& tex, const std::string& item) {
        auto& cosm = d.gameObject().addComponent<cosmeticMan>();
        cosm.myItem = item;
        auto& slot = d.gameObject().addComponent<randomTexture>();
        slot.possibleTextures = {red, blue};
        slot.activeTexture = tex;
    }
};

// Counts texture slots, so an opponent given one by dress() is included for as long as it exists.
int ragdollCount(World& w) { return static_cast<int>(w.findObjectsOfType<randomTexture>().size()); }

}  // namespace

TEST(OpponentHealth, BodyAndHeadHitsCostWhatTheColliderNameSays) {
    struct Case {
        const char* what;
        int dmg;
        const char* col;
        int health;
        bool dead;
    };
    // Health starts at 100. A head hit of 30 costs 120 and leaves -20; one of 10 leaves 60. In the
    // last row four times the largest int does not fit, so the result must stop at the smallest
    // int instead of wrapping.
    const Case cases[] = {
        {"body hit", 30, "Body", 70, false},
        {"head hit counts four times", 30, "Head", -20, true},
        {"any collider named like the head is a head hit", 10, "Head", 60, false},
        {"negative damage raises health", -10, "Body", 110, false},
        {"overflowing damage saturates", 2147483647, "Head", std::numeric_limits<int>::min(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpponentScene s(2);
        dummyAi& d = s.dummy("Target", {0, kChest, 0});
        s.run(1);
        d.ApplyDamage(c.dmg, kPlayerName, c.col);
        EXPECT_EQ(d.health, c.health);
        EXPECT_EQ(d.ragDollSpawned, c.dead);
        EXPECT_EQ(d.killer, kPlayerName);
    }
}

TEST(OpponentHealth, SeveralHitsInOneFrameKillOnceTellTheSpawnerOnceAndCreditOneKill) {
    OpponentScene s(0);
    s.addController();
    Dressing dressing;
    dummyAi& d = s.dummy("Grunt", {0, kChest, 0}, false, dressing.ragdoll());
    s.run(1);
    ASSERT_EQ(s.spawner->activeBots.size(), 1u);  // registered at creation in survival

    // Health goes 100, 60, 20, -20, so the third pellet kills; if the other five counted too, it
    // would end at -220.
    for (int pellet = 0; pellet < 8; ++pellet) d.ApplyDamage(40, kPlayerName, "Body");
    EXPECT_EQ(d.health, -20);  // the hits after the fatal one are ignored
    EXPECT_EQ(s.gsm->killCounter, 1);
    EXPECT_EQ(s.stateText->text, "Grunt is killed by Hero");
    EXPECT_TRUE(s.spawner->activeBots.empty());
    EXPECT_TRUE(d.gameObject().destroyPending());

    s.runSeconds(1.0f);
    EXPECT_EQ(ragdollCount(s.world), 1);
    EXPECT_EQ(s.replacements(), 1);
    EXPECT_EQ(s.world.find("Grunt"), nullptr);
}

TEST(OpponentHealth, KillsAreCreditedByModeAndKiller) {
    struct Case {
        const char* what;
        int mode;
        bool byPlayer;
        int controllerKills;
        int playerTagKills;
        int botTagKills;
        const char* line;
    };
    // The player's kills go to the controller in survival and to the player's name tag in versus,
    // while a bot's go to its own tag in both. Mode 2 credits nobody and leaves the line empty.
    const Case cases[] = {
        {"survival, the player", 0, true, 1, 0, 0, "Victim is killed by Hero"},
        {"survival, a bot", 0, false, 0, 0, 1, "Victim is killed by Shooter"},
        {"versus, the player", 1, true, 0, 1, 0, "Victim is killed by Hero"},
        {"versus, a bot", 1, false, 0, 0, 1, "Victim is killed by Shooter"},
        {"neither mode", 2, true, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpponentScene s(c.mode);
        s.addController();
        Dressing dressing;
        characterControls& hero = s.player({0, kChest, -20}, true);
        SetName* heroTag = hero.getComponent<SetName>();
        botAi& shooter = s.bot("Shooter", {20, kChest, 0}, 8, true);
        dummyAi& victim = s.dummy("Victim", {0, kChest, 0}, false, dressing.ragdoll());
        s.run(2);
        SetName* botTag = shooter.getComponent<SetName>();
        ASSERT_NE(botTag, nullptr);

        // Only the bot's hit passes a name tag. The player's passes just the name, yet the versus
        // row still expects the hero's tag to gain the kill.
        if (c.byPlayer)
            victim.ApplyDamage(500, kPlayerName, "Body");
        else
            victim.ApplyDamage(500, "Shooter", "Body", botTag);

        EXPECT_EQ(s.gsm->killCounter, c.controllerKills);
        EXPECT_EQ(heroTag->kills, c.playerTagKills);
        EXPECT_EQ(botTag->kills, c.botTagKills);
        EXPECT_EQ(s.stateText->text, c.line);
        s.runSeconds(0.7f);
        EXPECT_EQ(ragdollCount(s.world), 1) << "the ragdoll is spawned in every mode";
        EXPECT_EQ(s.world.find("Victim"), nullptr);
        EXPECT_EQ(s.replacements(), c.mode == 2 ? 0 : 1);
    }
}

TEST(OpponentHealth, TheRagdollWearsTheDeadOpponentsCosmeticAndTexture) {
    OpponentScene s(2);
    Dressing dressing;
    dummyAi& d = s.dummy("Dressed", {0, kChest, 0}, false, dressing.ragdoll());
    dressing.dress(d, "blue", "Helmet");
    dummyAi& plain = s.dummy("Plain", {3, kChest, 0}, false, dressing.ragdoll());
    s.run(1);
    d.ApplyDamage(200, kPlayerName, "Body");
    plain.ApplyDamage(200, kPlayerName, "Body");
    s.run(1);
    const auto ragdolls = s.world.findObjectsOfType<randomTexture>();
    // The dressed opponent had a texture slot of its own, so a count of 2 also shows that it has
    // gone. The indexes below rely on the ragdolls being listed in the order of the deaths.
    ASSERT_EQ(ragdolls.size(), 2u);
    EXPECT_EQ(ragdolls[0]->activeTexture, "blue");
    EXPECT_EQ(ragdolls[0]->bodyMesh->material()->mainTexture, dressing.blue);
    const auto* worn = ragdolls[0]->getComponent<cosmeticMan>();
    EXPECT_EQ(worn->myItem, "Helmet");
    for (const auto& item : worn->cosmetics) EXPECT_EQ(item->activeSelf(), item->name() == "Helmet") << item->name();
    // The other ragdoll (its opponent has no texture slot) keeps the template's look, and so does the
    // material the template shares.
    EXPECT_EQ(ragdolls[1]->activeTexture, "");
    EXPECT_EQ(ragdolls[1]->bodyMesh->material()->mainTexture, nullptr);
    EXPECT_EQ(dressing.shared->mainTexture, nullptr);
}

TEST(OpponentHealth, MissingSpawnerControllerAndRagdollAreSkipped) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        OpponentScene s(mode);
        dummyAi& d = s.dummy("Loner", {0, kChest, 0});
        s.run(1);
        // Costs 120 of 100 health, so the first hit already kills; the second strikes a dead
        // opponent, with no ragdoll prefab, spawner or controller present.
        d.ApplyDamage(30, kPlayerName, "Head");
        d.ApplyDamage(30, kPlayerName, "Head");
        EXPECT_TRUE(d.ragDollSpawned);
        s.run(1);
        EXPECT_EQ(s.world.find("Loner"), nullptr);
    }
}

TEST(OpponentHealth, HurtingAnOpponentTurnsItOnTheAttacker) {
    OpponentScene s(2);
    // The player is 6 away and Other only 4, so the bot starts on Other and the later switch is
    // visible.
    s.player({0, kChest, -6});
    s.fighterRoot("Other", {0, kChest, 4}, true);
    botAi& bot = s.bot("Soldier", {0, kChest, 0});
    zombieAi& zombie = s.zombie({20, kChest, 20});
    s.run(2);
    ASSERT_TRUE(bot.target);
    EXPECT_EQ(bot.target->gameObject().name(), "Other");  // the nearest

    // One point of damage leaves both alive. No frame runs before the checks, so the change of
    // target has to happen within ApplyDamage, from the attacker's name alone, whether player or
    // bot.
    bot.getComponent<dummyAi>()->ApplyDamage(1, kPlayerName, "Body");
    zombie.getComponent<dummyAi>()->ApplyDamage(1, "Soldier", "Body");
    ASSERT_TRUE(bot.target);
    ASSERT_TRUE(zombie.target);
    EXPECT_EQ(bot.target->gameObject().name(), kPlayerName);
    EXPECT_EQ(zombie.target->gameObject().name(), "Soldier");
}
