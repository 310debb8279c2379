/*
 * Builds the soldier, the zombie and their ragdolls in code, from primitive meshes, key-framed
 * clips and generated textures. Each public getter holds its result in a function static, so
 * callers share one prefab or list. The two live builders start with buildBody, then add clips,
 * agent, health and AI, wiring in the pointers buildBody returned and the matching ragdoll prefab.
 * Much is tied together by name: clip tracks find pivots by name and textures are picked by name,
 * so a rename has to be made on both sides.
 */
#include "game/opponents/OpponentTemplates.hpp"

#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/synth.hpp"
#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/ragdoll.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "game/gameplay/SetName.hpp"
#include "game/opponents/BodyshotDetector.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/randomTexture.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/player/ragDoll.hpp"
#include "game/player/tpEffect.hpp"

namespace zen {

namespace {

constexpr const char* kFighterTag = "Player";
constexpr float kHeadRadius = 0.18f;
// The centre at 0.78 less the radius of 0.18 puts the lowest point of the head zone at 0.6, so a
// larger head radius needs a greater height as well.
constexpr float kHeadHeight = 0.78f;     // above the root, clear of the body capsule's top (0.6)
constexpr float kShoulderHeight = 0.45f;
// The inner side of a hanging arm is at 0.45 - 0.08 = 0.37; a body radius above that would swallow
// part of the arm zone.
constexpr float kShoulderX = 0.45f;      // arm zones hang just outside the body capsule
constexpr float kArmLength = 0.6f;
constexpr float kLimbRadius = 0.08f;
constexpr float kSoldierSense = 3.0f;
constexpr float kZombieSense = 2.0f;

// A body and its ragdoll take the same skin and cloth entries from here, so the fallen figure
// matches the living one.
struct Palette {
    MaterialRef skin = Material::make("OpponentSkin", {0.86f, 0.68f, 0.55f, 1});
    MaterialRef rotten = Material::make("ZombieSkin", {0.50f, 0.62f, 0.45f, 1});
    MaterialRef uniform = Material::make("OpponentUniform", {0.55f, 0.30f, 0.22f, 1});
    MaterialRef rags = Material::make("ZombieRags", {0.35f, 0.32f, 0.40f, 1});
    MaterialRef gun = Material::make("OpponentGun", {0.16f, 0.16f, 0.18f, 1}, textures::metal());
    MaterialRef flash = [] {
        auto m = Material::make("MuzzleFlash", {1.0f, 0.85f, 0.3f, 1});
        m->unlit = true;
        return m;
    }();
    MaterialRef blood = [] {
        auto m = Material::make("Blood", {0.55f, 0.02f, 0.02f, 1});
        m->unlit = true;
        return m;
    }();
};

const Palette& palette() {
    static const Palette p;
    return p;
}

// A copy of a generated texture under its own name: textures are picked by name.
TextureRef named(std::string name, const TextureRef& source) {
    auto t = std::make_shared<Texture>(std::move(name), source->width(), source->height());
    t->pixels() = source->pixels();
    t->touch();
    return t;
}

GameObject& part(GameObject& parent, const char* name, const vec3& local) {
    GameObject& g = parent.addChild(name);
    g.transform().setLocalPosition(local);
    return g;
}

// Returns the renderer so a caller can adjust it further, as the effects do with their shadows, or
// keep it as the mesh that wears the texture.
MeshRenderer& draw(GameObject& g, MeshRef mesh, const MaterialRef& material) {
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setMaterial(material);
    return r;
}

quat rotX(float degrees) { return math::euler(degrees, 0, 0); }

// The path is relative to the object that holds the Animation, which is Body, so it has to equal a
// pivot name given to limb in buildBody. A track for a name that is not there has nothing to turn.
PoseTrack swing(std::string path, std::vector<Keyframe<quat>> keys) {
    PoseTrack t;
    t.path = std::move(path);
    t.rotation = std::move(keys);
    return t;
}

// ---- clips ----

struct SoldierClips {
    AnimationClipRef walk, idle, shoot, reload;
};

// The rifle arm is held forward (-80 degrees about X); the clips move it from there.
constexpr float kAim = -80.0f;

const SoldierClips& soldierClips() {
    static const SoldierClips c = [] {
        SoldierClips s;
        // One walking stride for a hip swing of a degrees. With 25 the left hip goes 25, -25, 25
        // while the left arm goes -15, 15, -15, against its own leg. The first and last keys
        // agree, so the loop has no jump, and the single key on the right arm keeps the rifle
        // level.
        auto legs = [](float a) {
            return std::vector<PoseTrack>{
                swing("LeftHip", {{0, rotX(a)}, {0.4f, rotX(-a)}, {0.8f, rotX(a)}}),
                swing("RightHip", {{0, rotX(-a)}, {0.4f, rotX(a)}, {0.8f, rotX(-a)}}),
                swing("LeftShoulder", {{0, rotX(-a * 0.6f)}, {0.4f, rotX(a * 0.6f)}, {0.8f, rotX(-a * 0.6f)}}),
                swing("RightShoulder", {{0, rotX(kAim)}}),
            };
        };
        s.walk = makeClip("bot_walk", 0.8f, WrapMode::Loop, legs(25));
        // The rifle arm drifts from -80 to -77 degrees and back. The other limbs have one key at
        // 0, which brings them to rest when this clip takes over from the walk.
        s.idle = makeClip("bot_idle", 2.0f, WrapMode::Loop,
                          {swing("RightShoulder", {{0, rotX(kAim)}, {1, rotX(kAim + 3)}, {2, rotX(kAim)}}),
                           swing("LeftShoulder", {{0, rotX(0)}}), swing("LeftHip", {{0, rotX(0)}}),
                           swing("RightHip", {{0, rotX(0)}})});
        // The arm kicks up to -86 degrees and settles at -80. botAi::fire does nothing while this
        // clip plays, so its 0.12 seconds limit a bot to about eight shots a second; a longer clip
        // slows the gun.
        s.shoot = makeClip("bot_shoot", 0.12f, WrapMode::Once,
                           {swing("RightShoulder", {{0, rotX(kAim - 6)}, {0.12f, rotX(kAim)}})});
        // The rifle drops to -30 degrees, stays there from 0.4 to 1.6 seconds and is back on aim
        // at 2. botAi stops its agent while this plays, so the length is also how long a reloading
        // bot stands still.
        s.reload = makeClip("bot_reload", 2.0f, WrapMode::Once,
                            {swing("RightShoulder", {{0, rotX(kAim)}, {0.4f, rotX(-30)}, {1.6f, rotX(-30)},
                                                     {2.0f, rotX(kAim)}}),
                             swing("LeftShoulder", {{0, rotX(0)}, {0.6f, rotX(-50)}, {1.4f, rotX(-50)},
                                                    {2.0f, rotX(0)}})});
        return s;
    }();
    return c;
}

struct ZombieClips {
    AnimationClipRef walk, idle, attack;
};

// Both arms stretched out in front, 5 degrees short of level. It is the base of the zombie clips
// and the arm angle buildZombie gives to buildBody, so pose and clips agree.
constexpr float kReach = -85.0f;

const ZombieClips& zombieClips() {
    static const ZombieClips c = [] {
        ZombieClips z;
        // The arms bob out of step: while one is at -85 degrees the other is at -77. Every track
        // ends on its first key, so the loop closes smoothly.
        z.walk = makeClip("zombie_walk", 1.2f, WrapMode::Loop,
                          {swing("LeftHip", {{0, rotX(18)}, {0.6f, rotX(-18)}, {1.2f, rotX(18)}}),
                           swing("RightHip", {{0, rotX(-18)}, {0.6f, rotX(18)}, {1.2f, rotX(-18)}}),
                           swing("LeftShoulder", {{0, rotX(kReach)}, {0.6f, rotX(kReach + 8)}, {1.2f, rotX(kReach)}}),
                           swing("RightShoulder", {{0, rotX(kReach + 8)}, {0.6f, rotX(kReach)}, {1.2f, rotX(kReach + 8)}})});
        z.idle = makeClip("zombie_idle", 2.0f, WrapMode::Loop,
                          {swing("LeftShoulder", {{0, rotX(kReach)}, {1, rotX(kReach + 5)}, {2, rotX(kReach)}}),
                           swing("RightShoulder", {{0, rotX(kReach)}, {1, rotX(kReach + 5)}, {2, rotX(kReach)}}),
                           swing("LeftHip", {{0, rotX(0)}}), swing("RightHip", {{0, rotX(0)}})});
        // One strike: both arms up, then down onto the target. Its length is the strike cadence.
        z.attack = makeClip("zombie_attack", 1.0f, WrapMode::Once,
                            {swing("LeftShoulder", {{0, rotX(kReach)}, {0.35f, rotX(-150)}, {0.55f, rotX(-40)},
                                                    {1.0f, rotX(kReach)}}),
                             swing("RightShoulder", {{0, rotX(kReach)}, {0.35f, rotX(-150)}, {0.55f, rotX(-40)},
                                                     {1.0f, rotX(kReach)}})});
        return z;
    }();
    return c;
}

// ---- bodies ----

struct BodyParts {
    // These point into the object being built and own nothing; the builders hand them on to
    // components of that same object.
    Collider* head = nullptr;
    MeshRenderer* torso = nullptr;
    Animation* anim = nullptr;
    Transform* rightHand = nullptr;
};

// The agent body and hit zones shared by soldiers and zombies. Zones hang on the root's kinematic body,
// so a hit reports the root's object and the zone's name.
BodyParts buildBody(GameObject& root, const MaterialRef& skin, const MaterialRef& cloth, float senseRadius,
                    float armAngle) {
    // Soldiers and zombies both carry this tag, so the tag alone does not tell them apart.
    root.setTag(kFighterTag);
    auto& rb = root.addComponent<Rigidbody>();
    // The navigation agent moves the root. A body driven by forces or gravity would pull against
    // it.
    rb.setIsKinematic(true);
    rb.setUseGravity(false);
    auto& capsule = root.addComponent<CapsuleCollider>();
    capsule.setRadius(OpponentTemplates::kBodyRadius);
    capsule.setHeight(OpponentTemplates::kBodyHeight);
    // Puts the bottom of the capsule at minus kBaseOffset, whatever the height. addAgent gives the
    // agent the same offset, so the capsule's foot rests on the navigation mesh while the root
    // floats above it; change the offset in one place only and the body sinks or hovers.
    capsule.setCenter({0, OpponentTemplates::kBodyHeight * 0.5f - OpponentTemplates::kBaseOffset, 0});
    root.addComponent<BodyshotDetector>();

    GameObject& sense = root.addChild("Sense");
    auto& trigger = sense.addComponent<SphereCollider>();
    trigger.setRadius(senseRadius);
    // As a trigger the sphere reports who comes near without blocking them. botAi::onTriggerEnter
    // turns such a fighter into the bot's target.
    trigger.setIsTrigger(true);

    BodyParts out;
    GameObject& body = root.addChild("Body");
    GameObject& torso = part(body, "Torso", {0, 0.15f, 0});
    out.torso = &draw(torso, Mesh::box({0.5f, 0.7f, 0.3f}), cloth);
    draw(part(body, "Pelvis", {0, -0.3f, 0}), Mesh::box({0.42f, 0.25f, 0.28f}), cloth);

    // Zone and mesh sit on one object with one radius, so what is seen is what can be hit. The
    // collider is returned because dummyAi is given it as the head.
    GameObject& headObj = part(body, OpponentTemplates::kHeadName, {0, kHeadHeight, 0});
    auto& headZone = headObj.addComponent<SphereCollider>();
    headZone.setRadius(kHeadRadius);
    draw(headObj, Mesh::sphere(kHeadRadius, 12, 8), skin);
    out.head = &headZone;

    // The pivot is the joint and the segment hangs half a length below it, so turning the pivot
    // swings the limb from its upper end. For an arm of 0.6 the segment's centre is at -0.3 and
    // its tip at -0.6.
    auto limb = [&](const char* pivotName, const char* zoneName, const vec3& at, float length, bool zone,
                    const MaterialRef& m) -> GameObject& {
        GameObject& pivot = part(body, pivotName, at);
        GameObject& seg = part(pivot, zoneName, {0, -length * 0.5f, 0});
        if (zone) {
            auto& c = seg.addComponent<CapsuleCollider>();
            c.setRadius(kLimbRadius);
            c.setHeight(length);
        }
        draw(seg, Mesh::capsule(kLimbRadius, length, 10, 3), m);
        return seg;
    };
    limb("LeftShoulder", "LeftArm", {-kShoulderX, kShoulderHeight, 0}, kArmLength, true, skin);
    GameObject& rightArm = limb("RightShoulder", "RightArm", {kShoulderX, kShoulderHeight, 0}, kArmLength, true, skin);
    // Legs stand inside the body capsule; the capsule is their hit zone.
    limb("LeftHip", "LeftLeg", {-0.13f, -0.4f, 0}, 0.5f, false, cloth);
    limb("RightHip", "RightLeg", {0.13f, -0.4f, 0}, 0.5f, false, cloth);
    // The results of find are used unchecked, so the limbs have to exist under exactly these names
    // by now.
    body.transform().find("LeftShoulder")->setLocalRotation(rotX(armAngle));
    body.transform().find("RightShoulder")->setLocalRotation(rotX(armAngle));
    // This is the arm segment, not the joint: its origin is the middle of the arm, and its parent
    // is the RightShoulder pivot that buildSoldier turns.
    out.rightHand = &rightArm.transform();

    out.anim = &body.addComponent<Animation>();
    return out;
}

// The stopping distance is more than a walking limit: botAi::fire holds its fire beyond it, so a
// larger value also makes a soldier shoot from farther away.
NavMeshAgent& addAgent(GameObject& root, float speed, float stoppingDistance) {
    auto& agent = root.addComponent<NavMeshAgent>();
    agent.setRadius(0.4f);
    agent.setHeight(1.8f);
    agent.setBaseOffset(OpponentTemplates::kBaseOffset);
    agent.setSpeed(speed);
    agent.setAngularSpeed(360);
    agent.setStoppingDistance(stoppingDistance);
    return agent;
}

// Only fills the slot and applies nothing. Live bodies go on to wearRandomTexture, while a ragdoll
// leaves the builder with its plain material.
randomTexture& addTextureSlot(GameObject& root, MeshRenderer& bodyMesh, const std::vector<TextureRef>& textures) {
    auto& slot = root.addComponent<randomTexture>();
    slot.bodyMesh = &bodyMesh;
    slot.possibleTextures = textures;
    return slot;
}

// Each copy draws its look when it is built; the ragdoll copies it at death.
void wearRandomTexture(GameObject& root, randomTexture& slot) {
    // An empty list has no valid index to draw, so the body keeps its plain material.
    if (slot.possibleTextures.empty()) return;
    Random& rng = root.world().random();
    const auto& pick = slot.possibleTextures[static_cast<size_t>(rng.range(0, static_cast<int>(slot.possibleTextures.size())))];
    // The choice is passed on as a name, so names within one list have to differ; makeTextures
    // numbers them for that.
    slot.applyNewTexture(pick->name());
}

PrefabRef muzzleFlash() {
    static const PrefabRef prefab = makePrefab("BotMuzzleFlash", [](GameObject& root) {
        draw(root, Mesh::sphere(0.06f, 8, 6), palette().flash).shadowCastingMode = ShadowCasting::Off;
    });
    return prefab;
}

// Every bot holds this same prefab, so botAi::spawnBlood can draw its copies from one pool in
// scenes that have one.
PrefabRef bloodHit() {
    static const PrefabRef prefab = makePrefab("BotBloodHit", [](GameObject& root) {
        draw(root, Mesh::sphere(0.05f, 8, 6), palette().blood).shadowCastingMode = ShadowCasting::Off;
    });
    return prefab;
}

void buildSoldier(GameObject& root) {
    const Palette& p = palette();
    BodyParts body = buildBody(root, p.skin, p.uniform, kSoldierSense, 0);
    const SoldierClips& clips = soldierClips();
    // botAi plays clips by name through this Animation. If the shoot clip were not added, fire
    // would find no such clip and space its shots by a fixed interval instead.
    for (const auto& c : {clips.walk, clips.idle, clips.shoot, clips.reload}) body.anim->addClip(c);
    body.anim->defaultClip = clips.idle;
    // buildBody left both arms hanging at 0. Only the rifle arm is raised, to the angle the clips
    // work from.
    body.rightHand->parent()->setLocalRotation(rotX(kAim));

    // The segment's origin is 0.3 down the arm, so another 0.3 puts the rifle at the hand.
    GameObject& rifle = part(body.rightHand->gameObject(), "tp_rifle", {0, -0.3f, 0.1f});
    // Undoes the arm's pitch: -80 from the shoulder and +80 here leave the barrel pointing
    // straight ahead.
    rifle.transform().setLocalRotation(rotX(-kAim));
    draw(part(rifle, "Receiver", {0, 0, 0}), Mesh::box({0.07f, 0.1f, 0.45f}), p.gun);
    // The receiver ends 0.225 in front of the rifle's origin, so this point at 0.5 is clear of the
    // mesh. botAi starts its tracers here.
    GameObject& muzzle = part(rifle, "Muzzle", {0, 0.02f, 0.5f});

    auto& agent = addAgent(root, OpponentTemplates::kSoldierSpeed, OpponentTemplates::kSoldierStoppingDistance);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 1;

    auto& effects = root.addComponent<tpEffect>();
    // botAi::keepPlayerInMind takes the first fighter without this flag for the player, so a bot
    // that lacked it would be hunted as one. setTarget also needs it before it falls back to a new
    // search.
    effects.bot = true;
    effects.muzzle = &muzzle.transform();
    effects.muzzleFlash = muzzleFlash();
    effects.gunSFX = {synth::clip(synth::SoundId::RifleShot)};
    effects.tpWeps = {&rifle};
    effects.am = body.anim;

    auto& tag = root.addComponent<SetName>();
    tag.names = OpponentTemplates::botNames();

    auto& health = root.addComponent<dummyAi>();
    health.head = body.head;
    health.ragdoll = OpponentTemplates::soldierRagdoll();

    auto& ai = root.addComponent<botAi>();
    ai.nma = &agent;
    ai.am = body.anim;
    ai.walk = clips.walk;
    ai.idle = clips.idle;
    ai.shoot = clips.shoot;
    ai.reload = clips.reload;
    ai.shootSFX = synth::clip(synth::SoundId::RifleShot);
    ai.reloadSFX = synth::clip(synth::SoundId::Reload);
    ai.blood = bloodHit();

    // soldierRagdoll fills its slot from the same list, so the name worn here can be found there
    // too.
    auto& slot = addTextureSlot(root, *body.torso, OpponentTemplates::soldierTextures());
    wearRandomTexture(root, slot);
}

// Follows the order of buildSoldier but adds no tpEffect, so FighterRoster counts a zombie through
// zombieAi and does not list it among the fighters.
void buildZombie(GameObject& root) {
    const Palette& p = palette();
    BodyParts body = buildBody(root, p.rotten, p.rags, kZombieSense, kReach);
    const ZombieClips& clips = zombieClips();
    for (const auto& c : {clips.walk, clips.idle, clips.attack}) body.anim->addClip(c);
    body.anim->defaultClip = clips.idle;

    auto& agent = addAgent(root, OpponentTemplates::kZombieSpeed, OpponentTemplates::kZombieStoppingDistance);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 1;

    auto& health = root.addComponent<dummyAi>();
    health.head = body.head;
    health.ragdoll = OpponentTemplates::zombieRagdoll();

    auto& ai = root.addComponent<zombieAi>();
    ai.nma = &agent;
    ai.am = body.anim;
    ai.walk = clips.walk;
    ai.idle = clips.idle;
    // The strike goes into the field that holds the shot on a soldier.
    ai.shoot = clips.attack;
    ai.shootSFX = synth::clip(synth::SoundId::KnifeSwipe);

    auto& slot = addTextureSlot(root, *body.torso, OpponentTemplates::zombieTextures());
    wearRandomTexture(root, slot);
}

// ---- ragdolls ----

Transform& bone(Transform& parent, const char* name, const vec3& local) {
    return part(parent.gameObject(), name, local).transform();
}

void buildRagdoll(GameObject& root, const MaterialRef& skin, const MaterialRef& cloth,
                  const std::vector<TextureRef>& textures) {
    RagdollBones b;
    // Offsets are relative to the parent bone, so they add up: the chest is at -0.15 + 0.3 = 0.15
    // above the root and the head at 0.63. The arms lie straight out to the sides, with the left
    // elbow at x = -0.22 - 0.3 = -0.52, and the knees are at -0.5.
    b.pelvis = &bone(root.transform(), "Pelvis", {0, -0.15f, 0});
    b.chest = &bone(*b.pelvis, "Chest", {0, 0.3f, 0});
    b.head = &bone(*b.chest, "Head", {0, 0.48f, 0});
    b.leftUpperArm = &bone(*b.chest, "LeftUpperArm", {-0.22f, 0.3f, 0});
    b.leftLowerArm = &bone(*b.leftUpperArm, "LeftLowerArm", {-0.3f, 0, 0});
    b.rightUpperArm = &bone(*b.chest, "RightUpperArm", {0.22f, 0.3f, 0});
    b.rightLowerArm = &bone(*b.rightUpperArm, "RightLowerArm", {0.3f, 0, 0});
    b.leftUpperLeg = &bone(*b.pelvis, "LeftUpperLeg", {-0.12f, -0.05f, 0});
    b.leftLowerLeg = &bone(*b.leftUpperLeg, "LeftLowerLeg", {0, -0.3f, 0});
    b.rightUpperLeg = &bone(*b.pelvis, "RightUpperLeg", {0.12f, -0.05f, 0});
    b.rightLowerLeg = &bone(*b.rightUpperLeg, "RightLowerLeg", {0, -0.3f, 0});

    // The mesh goes on a child of the bone, so it can be shifted and turned without disturbing the
    // bone's own axes or the bones below it.
    auto look = [&](Transform& t, MeshRef mesh, const vec3& offset, const quat& rot,
                    const MaterialRef& m) -> MeshRenderer& {
        GameObject& g = part(t.gameObject(), "Look", offset);
        g.transform().setLocalRotation(rot);
        return draw(g, std::move(mesh), m);
    };
    look(*b.pelvis, Mesh::box({0.42f, 0.25f, 0.28f}), {0, 0.1f, 0}, math::identity, cloth);
    MeshRenderer& chest = look(*b.chest, Mesh::box({0.5f, 0.45f, 0.3f}), {0, 0.15f, 0}, math::identity, cloth);
    look(*b.head, Mesh::sphere(kHeadRadius, 12, 8), {0, 0.1f, 0}, math::identity, skin);
    // Capsule meshes are long in Y; a quarter turn about Z lays them along the outstretched arms.
    const quat sideways = math::euler(0, 0, 90);
    for (Transform* arm : {b.leftUpperArm, b.leftLowerArm, b.rightUpperArm, b.rightLowerArm}) {
        const bool left = arm == b.leftUpperArm || arm == b.leftLowerArm;
        // Half the length of 0.3, away from the chest, makes the capsule run from its own joint to
        // the next: towards negative X on the left, positive on the right.
        look(*arm, Mesh::capsule(kLimbRadius, 0.3f, 8, 2), {left ? -0.15f : 0.15f, 0, 0}, sideways, skin);
    }
    for (Transform* leg : {b.leftUpperLeg, b.leftLowerLeg, b.rightUpperLeg, b.rightLowerLeg})
        look(*leg, Mesh::capsule(kLimbRadius, 0.3f, 8, 2), {0, -0.15f, 0}, math::identity, cloth);

    // Needs the whole bone tree in place. A failure is logged and the rest is still added, so the
    // figure keeps its look and its grunts.
    if (!RagdollBuilder::build(b, 20.0f)) log::error("{}: the bones are incomplete; it will not fall", root.name());

    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 1;
    auto& rd = root.addComponent<ragDoll>();
    rd.grunts = {synth::clip(synth::SoundId::Grunt1), synth::clip(synth::SoundId::Grunt2),
                 synth::clip(synth::SoundId::Grunt3)};
    // The chest takes the part the torso has on the living body: it is the mesh that wears the
    // camouflage or rags.
    addTextureSlot(root, chest, textures);
}

std::vector<TextureRef> makeTextures(const char* prefix, const std::vector<Color>& bases) {
    std::vector<TextureRef> out;
    // Each texture gets the next seed, so the patterns within a list differ. Both lists begin at
    // 11, so camo_0 and rags_0 share a seed and differ in their base colour.
    uint32_t seed = 11;
    for (size_t i = 0; i < bases.size(); ++i)
        out.push_back(named(std::string(prefix) + std::to_string(i), textures::noise(64, seed++, bases[i], 0.2f)));
    return out;
}

}  // namespace

PrefabRef OpponentTemplates::soldierBot() {
    static const PrefabRef prefab = makePrefab(kSoldierName, buildSoldier);
    return prefab;
}

PrefabRef OpponentTemplates::zombie() {
    static const PrefabRef prefab = makePrefab(kZombieName, buildZombie);
    return prefab;
}

// The soldier builder calls this while its own prefab may still be under construction. The ragdoll
// builder must not ask for soldierBot in return, because entering a static's initialiser again
// while it runs is undefined.
PrefabRef OpponentTemplates::soldierRagdoll() {
    static const PrefabRef prefab = makePrefab(kSoldierRagdollName, [](GameObject& root) {
        buildRagdoll(root, palette().skin, palette().uniform, soldierTextures());
    });
    return prefab;
}

PrefabRef OpponentTemplates::zombieRagdoll() {
    static const PrefabRef prefab = makePrefab(kZombieRagdollName, [](GameObject& root) {
        buildRagdoll(root, palette().rotten, palette().rags, zombieTextures());
    });
    return prefab;
}

const std::vector<std::string>& OpponentTemplates::botNames() {
    static const std::vector<std::string> names = {"Viper", "Ghost", "Falcon", "Rook", "Nomad", "Blaze",
                                                   "Shade", "Talon", "Brick", "Echo", "Onyx", "Raven"};
    return names;
}

const std::vector<TextureRef>& OpponentTemplates::soldierTextures() {
    static const std::vector<TextureRef> list =
        makeTextures("camo_", {{0.40f, 0.45f, 0.30f, 1}, {0.62f, 0.55f, 0.40f, 1}, {0.30f, 0.32f, 0.38f, 1}});
    return list;
}

// Gives rags_0 and rags_1; the first has the same base colour as the plain rags material.
const std::vector<TextureRef>& OpponentTemplates::zombieTextures() {
    static const std::vector<TextureRef> list =
        makeTextures("rags_", {{0.35f, 0.32f, 0.40f, 1}, {0.45f, 0.38f, 0.30f, 1}});
    return list;
}

}  // namespace zen
