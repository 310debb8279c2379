#pragma once
// What the player tests share: a world with a fresh profile store, a scripted input device, a floor, and
// a character built in code the way the character template lays it out.
#include <functional>
#include <memory>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/combat/camRecoil.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/mouseLook.hpp"
#include "game/combat/ragDoll.hpp"
#include "game/combat/tpEffect.hpp"
#include "support/probe.hpp"

namespace zen::test {

// Runs a function in every fixed step, after the components added before it on the same object.
class FixedProbe : public Component {
public:
    std::function<void()> fn;

protected:
    void fixedUpdate() override {
        if (fn) fn();
    }
    unsigned frameHooks() const override { return kFixedUpdate; }
};

struct PlayerWorld {
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    std::shared_ptr<ScriptedDevice> pad = std::make_shared<ScriptedDevice>();
    World world;

    PlayerWorld() {
        PlayerPrefs::setStore(store);
        world.input().addDevice(pad);
        world.random().setSeed(2024);
    }
    ~PlayerWorld() { PlayerPrefs::setStore(nullptr); }

    GameObject& floor() {
        GameObject& g = world.createObject("Floor");
        g.transform().setPosition({0, -0.5f, 0});
        g.addComponent<BoxCollider>().setSize({40, 1, 40});
        return g;
    }
    void frames(int n) { run(world, n); }
    void seconds(float s) { run(world, static_cast<int>(s * 60.0f + 0.5f)); }
};

struct Hero {
    GameObject* root = nullptr;
    characterControls* cc = nullptr;
    Rigidbody* rb = nullptr;
    CapsuleCollider* capsule = nullptr;
    SphereCollider* head = nullptr;
    GameObject* fpsCam = nullptr;
    camRecoil* kick = nullptr;
    mouseLook* look = nullptr;
    tpEffect* effects = nullptr;
    Text* hp = nullptr;
};

struct HeroOptions {
    vec3 position{0, 1, 0};
    bool bot = false;
    PrefabRef ragdoll;
    std::function<void(characterControls&)> tune;
};

inline HeroOptions at(const vec3& position) {
    HeroOptions o;
    o.position = position;
    return o;
}

// The ragdoll template in its smallest form: a root with a sound source, the death camera and two
// bodies joined by a cone joint.
inline PrefabRef smallRagdoll() {
    return makePrefab("Ragdoll", [](GameObject& root) {
        root.addComponent<AudioSource>();
        GameObject& cam = root.addChild("DeathCam");
        cam.addComponent<AudioListener>();
        cam.setActive(false);
        auto& rd = root.addComponent<ragDoll>();
        rd.fpCam = &cam;
    });
}

inline Hero makeHero(World& world, const HeroOptions& o = {}) {
    Hero h;
    World::ConstructionScope scope(world);
    GameObject& root = world.createObject("Hero");
    root.transform().setPosition(o.position);
    h.root = &root;
    h.rb = &root.addComponent<Rigidbody>();
    h.rb->setMass(70);
    h.capsule = &root.addComponent<CapsuleCollider>();
    h.capsule->setRadius(0.4f);
    h.capsule->setHeight(2);
    root.addComponent<AudioSource>();
    h.effects = &root.addComponent<tpEffect>();
    h.effects->bot = o.bot;
    GameObject& headObj = root.addChild("Head");
    headObj.transform().setLocalPosition({0, 0.7f, 0});
    h.head = &headObj.addComponent<SphereCollider>();
    h.head->setRadius(0.15f);
    GameObject& recoil = root.addChild("Recoil");
    h.kick = &recoil.addComponent<camRecoil>();
    h.fpsCam = &recoil.addChild("FpsCam");
    h.look = &h.fpsCam->addComponent<mouseLook>();
    h.look->character = &root;
    h.hp = &world.createObject("HealthUI").addComponent<Text>();
    h.cc = &root.addComponent<characterControls>();
    h.cc->body = h.capsule;
    h.cc->head = h.head;
    h.cc->fpsCam = h.fpsCam;
    h.cc->healthUI = h.hp;
    h.cc->ragdoll = o.ragdoll ? o.ragdoll : smallRagdoll();
    if (o.tune) o.tune(*h.cc);
    return h;
}

// Whether this frame's GUI drew the texture, and where its first quad starts.
inline const UiDrawCommand* drawnCommand(const UiSystem& ui, const TextureRef& t) {
    for (const auto& c : ui.drawList().commands)
        if (c.texture == t) return &c;
    return nullptr;
}

inline vec2 commandTopLeft(const UiSystem& ui, const UiDrawCommand& c) {
    vec2 lo{1e9f};
    for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i)
        lo = glm::min(lo, ui.drawList().vertices[ui.drawList().indices[i]].position);
    return lo;
}

}  // namespace zen::test
