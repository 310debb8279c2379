/*
 * Builds throwaway worlds in which opponents can pick targets, take hits and die. Constructing an
 * OpponentScene installs a fresh in-memory preference store, writes the game mode and player name,
 * seeds the world and bakes the floor; the builder methods then add bodies and return references
 * to objects the world owns. Tests that need kills reported call addController() before adding
 * opponents, because in survival these register with the spawner at creation. Only run() and
 * runSeconds() advance time.
 */
#pragma once
// Small opponent scenes built in code: a floor with a baked nav mesh, fighters (the player's character
// and soldier bots), zombies, and the game state controller and spawners they report to.
#include <memory>
#include <string>

#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/combat/SetName.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/VSMode.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/randomTexture.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/player/characterControls.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen::test {

inline constexpr float kFrame = 1 / 60.f;
inline constexpr const char* kPlayerName = "Hero";
// Half the 1.8 capsule height, so a body placed at this height stands with the capsule's lower end
// on the floor at y = 0. The nav agents use the same value as their base offset.
inline constexpr float kChest = 0.9f;  // height of a body's origin above the floor

// A spawned replacement; the spawner's templates build only this marker.
class Replacement : public Component {
protected:
    unsigned frameHooks() const override { return 0; }
};

struct OpponentClips {
    AnimationClipRef walk = makeClip("t_walk", 1.0f, WrapMode::Loop);
    AnimationClipRef idle = makeClip("t_idle", 1.0f, WrapMode::Loop);
    AnimationClipRef shoot = makeClip("t_shoot", 0.1f, WrapMode::Once);
    AnimationClipRef reload = makeClip("t_reload", 1.0f, WrapMode::Once);
};

struct OpponentScene {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    // The controller, label and spawner pointers stay null until addController() fills them, and
    // spawner stays null in modes other than 0 and 1. The world owns what they point to.
    GameStateManager* gsm = nullptr;
    Text* stateText = nullptr;
    ArenaSpawner* spawner = nullptr;
    OpponentClips clips;
    AudioClipRef shotSound = synth::clip(synth::SoundId::RifleShot);

    explicit OpponentScene(int mode, uint64_t seed = 7) {
        // Comes first because the mode and name set next are preferences; set earlier, they would
        // go to whatever store was active before. The store is global, so two scenes alive at once
        // would share the later one's.
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetGameMode(mode);
        PlayerPrefsManager::SetPlayerName(kPlayerName);
        world.random().setSeed(seed);
        GameObject& floor = world.createObject("Floor");
        // The box is 1 thick and centred at -0.5, so its top face lies at y = 0, and it spans -30
        // to 30 on x and z. It has to exist before the bake.
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<BoxCollider>().setSize({60, 1, 60});
        world.ensureSystem<NavMeshSystem>().bake();
    }
    // The destructor body runs before the members are destroyed, so the store is already
    // uninstalled when the world is torn down, and the next test does not inherit its values.
    ~OpponentScene() { PlayerPrefs::setStore(nullptr); }

    // The game state controller with its kill line label, and the spawner of the mode (0 or 1).
    void addController(bool withSpawner = true) {
        GameObject& g = world.createObject("GameState");
        gsm = &g.addComponent<GameStateManager>();
        stateText = &world.createObject("StateText").addComponent<Text>();
        gsm->stateText = stateText;
        const int mode = PlayerPrefsManager::GetGameMode();
        if (!withSpawner || (mode != 0 && mode != 1)) return;
        GameObject& s = world.createObject("Spawner");
        World::ConstructionScope scope(world);
        if (mode == 0)
            spawner = &s.addComponent<SurvivalMode>();
        else
            spawner = &s.addComponent<VSMode>();
        // Without starting enemies, replacements() counts only what the spawner adds after a
        // death.
        spawner->enemiesInStart = 0;
        spawner->spawns = {&world.createObject("SpawnPoint").transform()};
        spawner->bots = {makePrefab("Replacement", [](GameObject& r) { r.addComponent<Replacement>(); })};
    }
    int replacements() const { return static_cast<int>(world.findObjectsOfType<Replacement>().size()); }

    // A fighter's root: tagged, a kinematic body with a capsule, tpEffect with an audio source.
    GameObject& fighterRoot(const std::string& name, const vec3& at, bool bot) {
        GameObject& g = world.createObject(name);
        g.setTag("Player");
        g.transform().setPosition(at);
        auto& rb = g.addComponent<Rigidbody>();
        rb.setIsKinematic(true);
        auto& capsule = g.addComponent<CapsuleCollider>();
        capsule.setRadius(0.4f);
        capsule.setHeight(1.8f);
        g.addComponent<AudioSource>();
        auto& fx = g.addComponent<tpEffect>();
        fx.bot = bot;
        fx.gunSFX = {shotSound};
        return g;
    }

    // The player's character, controls off (nothing reads input here), with plenty of health.
    characterControls& player(const vec3& at, bool withTag = false, int health = 100000,
                              const std::string& name = kPlayerName) {
        World::ConstructionScope scope(world);
        GameObject& g = fighterRoot(name, at, false);
        if (withTag) g.addComponent<SetName>().isPlayer = true;
        auto& cc = g.addComponent<characterControls>();
        cc.health = health;
        cc.setEnabled(false);
        return cc;
    }

    // A target dummy: an opponent's health without behaviour, optionally a fighter.
    dummyAi& dummy(const std::string& name, const vec3& at, bool fighter = false, PrefabRef ragdoll = nullptr) {
        World::ConstructionScope scope(world);
        GameObject& g = fighter ? fighterRoot(name, at, true) : world.createObject(name);
        // fighterRoot() has already tagged, placed and equipped a fighter; a plain target gets its
        // tag, body and capsule here, without the audio source and tpEffect.
        if (!fighter) {
            g.setTag("Player");
            g.transform().setPosition(at);
            auto& rb = g.addComponent<Rigidbody>();
            rb.setIsKinematic(true);
            g.addComponent<CapsuleCollider>().setRadius(0.4f);
        }
        // Head hits are recognised by collider name, so this child's name matters: the damage
        // tests pass "Head" to ApplyDamage.
        GameObject& head = g.addChild("Head");
        head.transform().setLocalPosition({0, 0.8f, 0});
        auto& headZone = head.addComponent<SphereCollider>();
        headZone.setRadius(0.15f);
        auto& d = g.addComponent<dummyAi>();
        d.head = &headZone;
        d.ragdoll = std::move(ragdoll);
        return d;
    }

    // A soldier bot built by hand so that its name, clips and reach are the test's. `withTag` adds the
    // name tag (which would rename the object at creation; the name is set back afterwards).
    botAi& bot(const std::string& name, const vec3& at, float stoppingDistance = 8, bool withTag = false) {
        // Declared outside the block because the construction scope has to end before setName() at
        // the bottom runs; otherwise the name tag could still rename the object afterwards.
        botAi* ai = nullptr;
        {
            World::ConstructionScope scope(world);
            GameObject& g = fighterRoot(name, at, true);
            auto& agent = g.addComponent<NavMeshAgent>();
            agent.setRadius(0.4f);
            agent.setHeight(1.8f);
            // Keeps the body's origin 0.9 above the surface the agent walks on, matching the
            // height at which the tests place bodies.
            agent.setBaseOffset(kChest);
            agent.setStoppingDistance(stoppingDistance);
            auto& anim = g.addComponent<Animation>();
            for (const auto& c : {clips.walk, clips.idle, clips.shoot, clips.reload}) anim.addClip(c);
            if (withTag) g.addComponent<SetName>().names = {"Tag"};
            GameObject& head = g.addChild("Head");
            head.transform().setLocalPosition({0, 0.8f, 0});
            auto& headZone = head.addComponent<SphereCollider>();
            headZone.setRadius(0.15f);
            g.addComponent<dummyAi>().head = &headZone;
            ai = &g.addComponent<botAi>();
            ai->nma = &agent;
            ai->am = &anim;
            ai->walk = clips.walk;
            ai->idle = clips.idle;
            ai->shoot = clips.shoot;
            ai->reload = clips.reload;
            ai->shootSFX = shotSound;
        }
        ai->setName(name);
        return *ai;
    }

    // Built without fighterRoot(), so it carries no tpEffect, and it gets no reload clip. The
    // default stopping distance of 1.6, against the bot's 8, lets it come much closer to its
    // target.
    zombieAi& zombie(const vec3& at, float stoppingDistance = 1.6f) {
        World::ConstructionScope scope(world);
        GameObject& g = world.createObject("ZombieBody");
        g.setTag("Player");
        g.transform().setPosition(at);
        g.addComponent<Rigidbody>().setIsKinematic(true);
        g.addComponent<CapsuleCollider>().setRadius(0.4f);
        auto& agent = g.addComponent<NavMeshAgent>();
        agent.setRadius(0.4f);
        agent.setHeight(1.8f);
        agent.setBaseOffset(kChest);
        agent.setStoppingDistance(stoppingDistance);
        auto& anim = g.addComponent<Animation>();
        for (const auto& c : {clips.walk, clips.idle, clips.shoot}) anim.addClip(c);
        g.addComponent<AudioSource>();
        GameObject& head = g.addChild("Head");
        head.transform().setLocalPosition({0, 0.8f, 0});
        auto& headZone = head.addComponent<SphereCollider>();
        headZone.setRadius(0.15f);
        g.addComponent<dummyAi>().head = &headZone;
        auto& z = g.addComponent<zombieAi>();
        z.am = &anim;
        z.walk = clips.walk;
        z.idle = clips.idle;
        z.shoot = clips.shoot;
        z.shootSFX = shotSound;
        return z;
    }

    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.step(kFrame);
    }
    // Rounds to the nearest frame: 0.7 s becomes 42 steps even if the float quotient falls
    // slightly short of 42.
    void runSeconds(float s) { run(static_cast<int>(s / kFrame + 0.5f)); }
};

}  // namespace zen::test
