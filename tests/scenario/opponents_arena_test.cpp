#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/combat/SetName.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/VSMode.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/randomTexture.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/combat/tpEffect.hpp"
#include "engine/audio/audio.hpp"
#include "game/opponents/idleVoice.hpp"
#include "content/templates/PlayerTemplate.hpp"
#include "game/player/characterControls.hpp"
#include "game/combat/ragDoll.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/combat/cosmeticMan.hpp"

using namespace zen;

namespace {

constexpr float kFrame = 1 / 60.f;

// An open arena with a few crates, its controller, and the spawner of the mode with spawn points on a ring.
struct Arena {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    GameStateManager* gsm = nullptr;
    Text* stateText = nullptr;
    ArenaSpawner* spawner = nullptr;

    Arena(int mode, std::vector<PrefabRef> bots, int crowd, uint64_t seed = 2026) {
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetGameMode(mode);
        PlayerPrefsManager::SetPlayerName("Hero");
        world.random().setSeed(seed);
        box("Floor", {0, -0.5f, 0}, {60, 1, 60});
        box("Crate", {6, 0.75f, 0}, {1.5f, 1.5f, 1.5f});
        box("Crate", {-5, 0.75f, 4}, {1.5f, 1.5f, 1.5f});
        world.ensureSystem<NavMeshSystem>().bake();

        GameObject& g = world.createObject("GameState");
        gsm = &g.addComponent<GameStateManager>();
        stateText = &world.createObject("StateText").addComponent<Text>();
        gsm->stateText = stateText;

        World::ConstructionScope scope(world);
        GameObject& s = world.createObject("Spawner");
        if (mode == 0)
            spawner = &s.addComponent<SurvivalMode>();
        else
            spawner = &s.addComponent<VSMode>();
        spawner->enemiesInStart = crowd;
        spawner->bots = std::move(bots);
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * 0.785f;
            GameObject& p = world.createObject("Spawn" + std::to_string(i));
            p.transform().setPosition({std::cos(a) * 14, OpponentTemplates::kBaseOffset, std::sin(a) * 14});
            spawner->spawns.emplace_back(&p.transform());
        }
    }
    ~Arena() { PlayerPrefs::setStore(nullptr); }

    void box(const char* name, const vec3& at, const vec3& size) {
        GameObject& g = world.createObject(name);
        g.transform().setPosition(at);
        g.addComponent<BoxCollider>().setSize(size);
    }

    // The player's character as the opponents see it: a capsule body with tpEffect and the controller
    // (left off: nothing drives it here).
    characterControls& player(const vec3& at) {
        World::ConstructionScope scope(world);
        GameObject& g = world.createObject("Hero");
        g.transform().setPosition(at);
        g.addComponent<Rigidbody>().setIsKinematic(true);
        auto& capsule = g.addComponent<CapsuleCollider>();
        capsule.setRadius(0.4f);
        capsule.setHeight(2.0f);
        g.addComponent<AudioSource>();
        g.addComponent<tpEffect>().bot = false;
        auto& cc = g.addComponent<characterControls>();
        cc.setEnabled(false);
        return cc;
    }

    // The player's real character, spawned and made the local player as the mode's spawner does.
    characterControls& spawnPlayer(const vec3& at) {
        GameObject& copy = world.instantiate(*PlayerTemplate::player(), at, math::identity);
        auto& cc = *copy.getComponent<characterControls>();
        cc.MakeLocalPlayer();
        return cc;
    }

    void runSeconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kFrame); ++i) world.step(kFrame);
    }

    // Seconds a player who stands in the open and never fires lasts against the crowd the spawner keeps
    // up; `limit` if it outlives that.
    float passiveSurvival(float limit) {
        const Ref<characterControls> hero = &spawnPlayer({0, 1, 0});
        float t = 0;
        while (hero && !hero->isDead() && t < limit) {
            world.step(kFrame);
            t += kFrame;
        }
        return t;
    }
};

}  // namespace

TEST(OpponentArena, SoldierBotsFromTheTemplateFightAndAreReplacedInVersus) {
    Arena a(1, {OpponentTemplates::soldierBot()}, 4);
    int kills = 0;
    std::string lastLine;
    for (int second = 0; second < 60 && kills < 3; ++second) {
        a.runSeconds(1);
        if (a.stateText->text != lastLine && !a.stateText->text.empty()) {
            lastLine = a.stateText->text;
            ++kills;
        }
    }
    EXPECT_GE(kills, 1) << "bots within reach of each other shoot until one dies";
    EXPECT_NE(lastLine.find(" is killed by "), std::string::npos);
    // Every death brings one newcomer after the spawner's short delay (the fight goes on meanwhile, so a
    // death can fall just before the count), and every dead bot left a ragdoll.
    a.runSeconds(1);
    for (int i = 0; i < 40 && a.world.findObjectsOfType<botAi>().size() != 4u; ++i) a.runSeconds(0.1f);
    EXPECT_EQ(a.world.findObjectsOfType<botAi>().size(), 4u);
    EXPECT_GE(a.world.findObjectsOfType<ragDoll>().size(), 1u);
    int credited = 0;
    for (SetName* tag : a.world.findObjectsOfType<SetName>()) credited += tag->kills;
    EXPECT_GE(credited, 1);
    EXPECT_EQ(a.gsm->killCounter, 0);
}

TEST(OpponentArena, AZombieWalksToThePlayerAndStrikesIt) {
    Arena a(0, {OpponentTemplates::zombie()}, 0);
    characterControls& hero = a.player({0, 1, 0});
    hero.health = 100000;  // it should be hurt, not killed, in the time the test watches
    GameObject& z = a.world.instantiate(*OpponentTemplates::zombie(), {12, OpponentTemplates::kBaseOffset, 0});
    auto* ai = z.getComponent<zombieAi>();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(a.spawner->activeBots.size(), 1u);
    a.runSeconds(12);
    ASSERT_TRUE(ai->target);
    EXPECT_EQ(ai->target->gameObject().name(), "Hero");
    EXPECT_LT(glm::distance(z.transform().position(), hero.transform().position()),
              OpponentTemplates::kZombieStoppingDistance + 0.5f);
    EXPECT_LE(hero.health, 100000 - 2);  // struck more than once (1 to 3 a strike at the template's tuning)
    EXPECT_EQ(hero.lastAttacker(), z.name());
}

TEST(OpponentArena, ThePlayersRaysReachTheTemplatesHeadAndBodyAndTheRagdollWearsItsLook) {
    Arena a(0, {}, 0);
    GameObject& bot = a.world.instantiate(*OpponentTemplates::soldierBot(), {0, OpponentTemplates::kBaseOffset, 5});
    a.runSeconds(0.1f);
    auto* health = bot.getComponent<dummyAi>();
    const std::string look = bot.getComponent<randomTexture>()->activeTexture;
    // The headgear it was dressed in, or none: whatever it is, the ragdoll wears it too.
    bot.getComponent<cosmeticMan>()->setCosm("Beret");
    ASSERT_FALSE(look.empty());

    const vec3 eye{0, 1.6f, 0};
    auto body = Physics::raycast(a.world, eye, bot.transform().position() - eye, 100);
    ASSERT_TRUE(body && body->gameObject == &bot);
    health->ApplyDamage(30, "Hero", body->collider->name());
    EXPECT_EQ(health->health, 70);

    const vec3 headAt = bot.transform().find("Body/Head")->position();
    auto head = Physics::raycast(a.world, eye, headAt - eye, 100);
    ASSERT_TRUE(head && head->gameObject == &bot);
    EXPECT_EQ(head->collider->name(), OpponentTemplates::kHeadName);
    health->ApplyDamage(30, "Hero", head->collider->name());
    EXPECT_TRUE(health->ragDollSpawned);
    EXPECT_EQ(a.gsm->killCounter, 1);

    a.runSeconds(0.1f);
    const auto ragdolls = a.world.findObjectsOfType<ragDoll>();
    ASSERT_EQ(ragdolls.size(), 1u);
    auto* worn = ragdolls[0]->getComponent<randomTexture>();
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->activeTexture, look);
    EXPECT_EQ(worn->bodyMesh->material()->mainTexture->name(), look);
    auto* headgear = ragdolls[0]->getComponent<cosmeticMan>();
    ASSERT_NE(headgear, nullptr);
    EXPECT_EQ(headgear->myItem, "Beret");
    for (const auto& c : headgear->cosmetics) EXPECT_EQ(c->activeSelf(), c->name() == "Beret");
}

TEST(OpponentArena, SoldierBotsAndZombiesGoForThePlayersSpawnedCharacter) {
    Arena a(0, {}, 0);
    SilentAudioBackend& heard = *a.world.ensureSystem<AudioSystem>().silentBackend();
    characterControls& hero = a.spawnPlayer({0, 1, 0});
    EXPECT_TRUE(hero.gameObject().compareTag("Player"));
    hero.health = 100000;  // hurt, not killed, while the test watches
    GameObject& bot = a.world.instantiate(*OpponentTemplates::soldierBot(), {0, OpponentTemplates::kBaseOffset, 12});
    GameObject& zombie = a.world.instantiate(*OpponentTemplates::zombie(), {-12, OpponentTemplates::kBaseOffset, 0});
    a.runSeconds(0.5f);
    auto* soldier = bot.getComponent<botAi>();
    ASSERT_TRUE(soldier->target);
    EXPECT_EQ(soldier->target->gameObject().name(), "Hero");

    a.runSeconds(12);
    EXPECT_LT(hero.health, 100000);
    auto* walker = zombie.getComponent<zombieAi>();
    ASSERT_TRUE(walker->target);
    EXPECT_EQ(walker->target->gameObject().name(), "Hero");
    EXPECT_LT(glm::distance(zombie.transform().position(), hero.transform().position()),
              OpponentTemplates::kZombieStoppingDistance + 0.5f);
    // Heard: the bot's shots and steps, the zombie's steps, groans and strikes, the player's cries.
    EXPECT_GE(heard.playCount("rifle_shot"), 5);
    EXPECT_GE(heard.playCount("zombie_attack"), 2);
    EXPECT_GE(zombie.getComponent<idleVoice>()->played(), 1);
    EXPECT_GE(heard.playCount("footstep") + heard.playCount("footstep2"), 6);
    EXPECT_GE(heard.playCount("hurt1") + heard.playCount("hurt2"), 2);

}

TEST(OpponentArena, APassivePlayerLastsHalfAMinuteAgainstFiveOfEither) {
    // Figures measured at the templates' tuning: the player stands still in the open and never fires
    // while the survival spawner keeps five opponents on the floor. One fight varies a lot with the dice
    // (against soldiers from about 12 to 48 s), so the figure is the mean of a few.
    struct Case {
        const char* what;
        PrefabRef opponent;
    };
    for (const Case& c : {Case{"soldier bots", OpponentTemplates::soldierBot()}, Case{"zombies", OpponentTemplates::zombie()}}) {
        SCOPED_TRACE(c.what);
        float sum = 0;
        const uint64_t seeds[] = {2026, 7, 99};
        for (const uint64_t seed : seeds) {
            Arena a(0, {c.opponent}, 5, seed);
            sum += a.passiveSurvival(180);
        }
        const float lasted = sum / static_cast<float>(std::size(seeds));
        std::printf("passive player against five %s: %.1f s on average\n", c.what, static_cast<double>(lasted));
        EXPECT_GE(lasted, 20.0f);
        EXPECT_LE(lasted, 120.0f);
    }
}

TEST(OpponentArena, ACrowdOfBotsNeverWearsTheSameNameTwice) {
    Arena a(1, {}, 0);
    std::set<std::string> bases;
    const auto& names = OpponentTemplates::botNames();
    for (size_t i = 0; i < names.size(); ++i) {
        GameObject& bot = a.world.instantiate(*OpponentTemplates::soldierBot(),
                                              {static_cast<float>(i) * 2 - 12, OpponentTemplates::kBaseOffset, 20});
        const std::string name = bot.name();
        const std::string base = name.substr(0, name.find_first_of("0123456789"));
        EXPECT_TRUE(bases.insert(base).second) << name << " repeats a living bot's name";
    }
    EXPECT_EQ(bases.size(), names.size());
}
