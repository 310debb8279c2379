/*
 * Gives each test its own world, stepped by hand with scripted input and preferences kept in
 * memory. A test constructs WeaponsWorld first, asks it for a gun, a launcher or a whole rig,
 * feeds keys and buttons through the input device, then advances frames and inspects components,
 * recorded hits and marker counts. The rig reuses the gun and launcher builders by passing itself
 * as their parent. The preference store is shared static state that the destructor resets to null,
 * so two of these worlds must not overlap.
 */
#pragma once
// Small worlds for the weapon rules: guns, launchers and rigs built in code with short clips, stand-in
// opponents that record every hit they take, and markers that count the spawned effects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/combat/Damage.hpp"
#include "game/combat/SetName.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/gunScript.hpp"
#include "game/weapons/projectileLauncher.hpp"
#include "game/weapons/wepManager.hpp"

namespace zen::weapons_test {

constexpr float kFrame = 1.0f / 60.0f;

// Marks a zombie's behaviour object.
struct FakeZombie : Component {
protected:
    unsigned frameHooks() const override { return 0; }
};

// An opponent's body that records the hits it takes.
struct FakeOpponent : Damageable {
    struct Taken {
        int dmg;
        std::string name, col;
        SetName* sName;
        Ref<GameObject> attacker;
    };
    std::vector<Taken> hits;
    int total() const {
        int t = 0;
        for (const auto& h : hits) t += h.dmg;
        return t;
    }

    void takeHit(const Hit& hit) override {
        // Filled by position: name and col are both strings, so swapping them in Taken would still
        // compile and silently mix up attacker and zone.
        hits.push_back({hit.amount, hit.attackerName, hit.zone, hit.attackerTag.get(), hit.attacker});
    }
    Kind kind() const override { return Kind::Opponent; }
    // Looked up on each call, so a FakeZombie added after the body still counts.
    bool isZombie() const override { return getComponent<FakeZombie>() != nullptr; }

protected:
    unsigned frameHooks() const override { return 0; }
};

// Marks spawned effect copies so tests can count them by type.
template <int N>
struct Mark : Component {
protected:
    unsigned frameHooks() const override { return 0; }
};
using BloodMark = Mark<1>;
using GroundMark = Mark<2>;
using FlashMark = Mark<3>;
using RoundMark = Mark<4>;
using NadeMark = Mark<5>;

// M can't be deduced and must be spelled out. Each Mark number is a distinct type, so counting
// BloodMark leaves out GroundMark.
template <class M>
PrefabRef markerPrefab(const char* name) {
    return makePrefab(name, [](GameObject& root) { root.addComponent<M>(); });
}

struct GunSetup {
    int clipSize = 30;
    int magazines = 10;
    bool singleShot = false;
    // Seconds between shots while the trigger is held: 0.1 gives ten a second, so 30 rounds last
    // about three seconds.
    float rateOfFire = 0.1f;
    float accuracy = 0.0f;
    float shootLength = 0.05f;
    float reloadLength = 1.0f;
    // Firing waits for this clip, which is why tests run 0.3 s before pulling the trigger.
    float drawLength = 0.2f;
    int pellets = 0;
    // When false the gun gets no muzzle transform and turns its tracers off.
    bool muzzle = true;
};

struct WeaponsWorld {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    std::shared_ptr<ScriptedDevice> input = std::make_shared<ScriptedDevice>();

    WeaponsWorld() {
        PlayerPrefs::setStore(store);
        // Must follow setStore, or the name would go to whichever store was set before.
        PlayerPrefsManager::SetPlayerName("Hero");
        // A fixed seed makes spread and damage rolls repeat from run to run.
        world.random().setSeed(1234);
        world.input().addDevice(input);
        // Without gravity a thrown grenade keeps just the velocity its impulse gave it.
        Physics::of(world).setGravity(vec3{0});
    }
    ~WeaponsWorld() { PlayerPrefs::setStore(nullptr); }

    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
    // Adding 0.5 rounds to the nearest frame. As a float, 1/60 is slightly too large, so 0.3 s
    // comes to 17.999999 frames; plain truncation would run 17 instead of 18.
    void seconds(double s, float dt = kFrame) { frames(static_cast<int>(s / dt + 0.5), dt); }
    // A key pressed for one frame and released on the next, so its "up" edge falls on the second frame.
    void tapKey(Key k) {
        input->setKey(k, true);
        frames(1);
        input->setKey(k, false);
        frames(1);
    }

    // A static box; `opponent` gives it a recording health component.
    GameObject& box(const char* name, const vec3& at, const vec3& size, const char* tag = "Untagged",
                    bool opponent = false) {
        GameObject& g = world.createObject(name);
        g.setTag(tag);
        g.transform().setPosition(at);
        // Size is the full edge length: a box of size 4 centred at z = 10 has its near face at z =
        // 8, where impacts are expected.
        g.addComponent<BoxCollider>().setSize(size);
        if (opponent) g.addComponent<FakeOpponent>();
        return g;
    }

    // A gun at (0, 1, 0) looking along +Z, with clips of the given lengths, wired before it wakes.
    gunScript& gun(const GunSetup& s = {}, GameObject* parent = nullptr, const char* name = "Gun") {
        // Waking waits for the scope to end, so startup code sees the clips, muzzle and prefabs
        // assigned below.
        World::ConstructionScope scope(world);
        GameObject& g = parent ? parent->addChild(name) : world.createObject(name);
        if (!parent) g.transform().setPosition({0, 1, 0});
        auto& anim = g.addComponent<Animation>();
        anim.playAutomatically = false;
        auto& gun = g.addComponent<gunScript>();
        gun.shoot = makeClip(std::string(name) + "_shoot", s.shootLength);
        gun.reload = makeClip(std::string(name) + "_reload", s.reloadLength);
        gun.draw = makeClip(std::string(name) + "_draw", s.drawLength);
        for (const auto& c : {gun.shoot, gun.reload, gun.draw}) anim.addClip(c);
        gun.anim = &anim;
        // Only the capacity is set here; tests that want a larger clip filled also assign
        // gun.ammo.
        gun.clipSize = s.clipSize;
        gun.magazines = s.magazines;
        gun.singleShot = s.singleShot;
        gun.rateOfFire = s.rateOfFire;
        gun.accuracy = s.accuracy;
        GameObject& forward = g.addChild("Forward");
        gun.forward = &forward.transform();
        if (s.muzzle) gun.muzzle = &g.addChild("Muzzle").transform();
        gun.bloodHit = markerPrefab<BloodMark>("Blood");
        gun.groundHit = markerPrefab<GroundMark>("Ground");
        gun.muzzleFlash = markerPrefab<FlashMark>("Flash");
        // Pellet spawns hang under Forward, so turning Forward turns the whole fan. With zero
        // pellets the list stays empty.
        for (int i = 0; i < s.pellets; ++i)
            gun.pelletSpawns.push_back(&forward.addChild("Pellet" + std::to_string(i)).transform());
        return gun;
    }

    projectileLauncher& launcher(GameObject* parent = nullptr, int* rounds = nullptr) {
        World::ConstructionScope scope(world);
        GameObject& g = parent ? parent->addChild("Launcher") : world.createObject("Launcher");
        auto& anim = g.addComponent<Animation>();
        anim.playAutomatically = false;
        auto& l = g.addComponent<projectileLauncher>();
        l.shoot = makeClip("launcher_shoot", 0.3f);
        l.reload = makeClip("launcher_reload", 1.0f);
        l.draw = makeClip("launcher_draw", 0.2f);
        for (const auto& c : {l.shoot, l.reload, l.draw}) anim.addClip(c);
        l.anim = &anim;
        l.forward = &g.addChild("Forward").transform();
        // The builder runs for each spawned round, not when the prefab is made, so the counter
        // stays at 0 until something is fired. The pointer is captured as is and must outlive the
        // launcher.
        l.projectile = makePrefab("Round", [rounds](GameObject& root) {
            root.addComponent<RoundMark>();
            if (rounds) ++*rounds;
        });
        return l;
    }

    // A rig with two primaries (guns "Aks", "Mp5"), a launcher primary and a pistol secondary, knife arms
    // with a 0.5 s swipe and a 0.8 s throw, and a grenade template.
    struct Rig {
        // Plain pointers to components the world owns, valid only while it and their objects live.
        wepManager* manager;
        gunScript *aks, *mp5, *pistol;
        projectileLauncher* launcher;
        Animation* arms;
    };
    Rig rig(int* rounds = nullptr) {
        // Covers the whole rig, because the manager picks its starting gun on creation and needs
        // its weapon list by then. A test that wants another gun stores that preference before
        // calling rig().
        World::ConstructionScope scope(world);
        GameObject& holder = world.createObject("Rig");
        holder.transform().setPosition({0, 1, 0});
        Rig r{};
        r.aks = &gun({}, &holder, "Aks");
        r.mp5 = &gun({}, &holder, "Mp5");
        r.launcher = &launcher(&holder, rounds);
        GunSetup pistol;
        pistol.clipSize = 12;
        pistol.singleShot = true;
        r.pistol = &gun(pistol, &holder, "Pistol");
        GameObject& arms = holder.addChild("Arms");
        r.arms = &arms.addComponent<Animation>();
        r.arms->playAutomatically = false;
        auto swipe = makeClip("knife_swipe", 0.5f);
        auto toss = makeClip("grenade_throw", 0.8f);
        r.arms->addClip(swipe);
        r.arms->addClip(toss);
        GameObject& throwPoint = holder.addChild("Throw");
        throwPoint.transform().setLocalPosition({0, 0, 1});
        auto& m = holder.addComponent<wepManager>();
        // Order matters: the stored gun index selects from this list, so 1 is "Mp5" and 2 the
        // launcher, while 7 or -1 falls back to 0.
        m.primaries = {&r.aks->gameObject(), &r.mp5->gameObject(), &r.launcher->gameObject()};
        m.secondary = &r.pistol->gameObject();
        m.knifeAm = r.arms;
        m.knifeSwipe = swipe;
        m.grenadeThrow = toss;
        m.throwPosition = &throwPoint.transform();
        m.grenade = makePrefab("Nade", [](GameObject& root) {
            root.addComponent<NadeMark>();
            auto& rb = root.addComponent<Rigidbody>();
            // The mass sets the throw speed: an impulse of 200 on 2 kg gives 100 units a second.
            rb.setMass(2);
            root.addComponent<SphereCollider>().setRadius(0.05f);
        });
        m.bloodHit = markerPrefab<BloodMark>("Blood");
        r.manager = &m;
        return r;
    }
};

}  // namespace zen::weapons_test
