#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/SetName.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/VSMode.hpp"
#include "game/opponents/OpponentTemplates.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/randomTexture.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/player/tpEffect.hpp"
#include "engine/audio/audio.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/ragDoll.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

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

    Arena(int mode, std::vector<PrefabRef> bots, int crowd) {
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetGameMode(mode);
        PlayerPrefsManager::SetPlayerName("Hero");
        world.random().setSeed(2026);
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

    void runSeconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kFrame); ++i) world.step(kFrame);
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
    EXPECT_LT(hero.health, 100000 - 5);
    EXPECT_EQ(hero.lastAttacker(), z.name());
}

TEST(OpponentArena, ThePlayersRaysReachTheTemplatesHeadAndBodyAndTheRagdollWearsItsLook) {
    Arena a(0, {}, 0);
    GameObject& bot = a.world.instantiate(*OpponentTemplates::soldierBot(), {0, OpponentTemplates::kBaseOffset, 5});
    a.runSeconds(0.1f);
    auto* health = bot.getComponent<dummyAi>();
    const std::string look = bot.getComponent<randomTexture>()->activeTexture;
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
}
