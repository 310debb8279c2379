#include "content/templates/OpponentTemplates.hpp"

#include <array>

#include "content/templates/EffectTemplates.hpp"

#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/ragdoll.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/static_bake.hpp"
#include "game/combat/SetName.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/combat/cosmeticMan.hpp"
#include "game/misc/Humanoid.hpp"
#include "game/misc/PrimitiveKit.hpp"
#include "game/opponents/BodyshotDetector.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/idleVoice.hpp"
#include "game/opponents/randomTexture.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/combat/ragDoll.hpp"
#include "game/player/stepSounds.hpp"
#include "game/combat/tpEffect.hpp"

namespace zen {

namespace {

using kit::part;
using kit::rotX;
using kit::swing;
using synth::SoundId;

constexpr const char* kFighterTag = "Player";
constexpr float kHeadRadius = 0.18f;
constexpr float kHeadHeight = 0.78f;     // above the root, clear of the body capsule's top (0.6)
constexpr float kShoulderHeight = 0.45f;
constexpr float kShoulderX = 0.45f;      // arm zones hang just outside the body capsule
constexpr float kArmLength = 0.6f;
constexpr float kLimbRadius = 0.08f;
constexpr float kHipX = 0.13f, kHipY = -0.14f;
constexpr float kChestY = 0.1f;          // the chest bone the upper body bends about
constexpr float kSoldierSense = 3.0f;
constexpr float kZombieSense = 2.0f;

// ---- tuning ----
// A survival match keeps five opponents on the player. The figures below are set so that a player who
// stands in the open and never fires lasts about half a minute against five soldiers or five zombies
// (measured in the arena scenario, with the player's 150 health: 12 to 48 s against soldiers, who walk
// round cover to a line of fire, and about 35 s against zombies), so a player
// who fights, drops the nearest threat first and uses the reloads lasts minutes. The shop's guns kill
// either in three to five body hits or one head hit.
//
// Soldier: one aimed shot per shoot clip, 0.5 s apart, with a spread of about 7 degrees, so at the firing
// distance of 15 units most shots miss a body; 3 to 5 points a hit. A clip of 30 lasts 15 s and the reload
// takes 2.5 s of standing still: the window to go for that bot. Bots also fire at each other whenever
// another bot is nearer than the player, which is the versus fight and thins a survival crowd.
constexpr float kSoldierShotSeconds = 0.5f;
constexpr float kSoldierReloadSeconds = 2.5f;
constexpr int kSoldierLowDamage = 3;
constexpr int kSoldierMaxDamage = 6;  // exclusive
constexpr float kSoldierInaccuracy = 0.5f;
// Zombie: slower than a soldier walks and slow to strike, but every strike in reach lands: 1 to 3 points
// every 2 s, so a crowd at the player's back is felt at once and still leaves time to turn and fight.
constexpr float kZombieStrikeSeconds = 2.0f;
constexpr int kZombieLowDamage = 1;
constexpr int kZombieMaxDamage = 4;  // exclusive

// The body's colours are in its mesh and its pattern texture, so one white material draws every part.
// The first pattern is worn until a body picks its own.
MaterialRef bodyMaterial(const char* name, float roughness, const TextureRef& pattern) {
    auto m = Material::make(name, colors::white, pattern);
    m->roughness = roughness;
    return m;
}

struct Palette {
    MaterialRef skin = kit::skinMaterial();
    MaterialRef rotten = Material::make("ZombieSkin", {0.50f, 0.62f, 0.45f, 1});
    MaterialRef uniform = bodyMaterial("OpponentUniform", 0.85f, OpponentTemplates::soldierTextures().front());
    MaterialRef rags = bodyMaterial("ZombieRags", 0.95f, OpponentTemplates::zombieTextures().front());
    MaterialRef gun = kit::carriedGunMaterial();
};

const Palette& palette() {
    static const Palette p;
    return p;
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
        auto legs = [](float a) {
            return std::vector<PoseTrack>{
                swing("LeftHip", {{0, rotX(a)}, {0.4f, rotX(-a)}, {0.8f, rotX(a)}}),
                swing("RightHip", {{0, rotX(-a)}, {0.4f, rotX(a)}, {0.8f, rotX(-a)}}),
                swing("LeftShoulder", {{0, rotX(-a * 0.6f)}, {0.4f, rotX(a * 0.6f)}, {0.8f, rotX(-a * 0.6f)}}),
                swing("RightShoulder", {{0, rotX(kAim)}}),
            };
        };
        s.walk = makeClip("bot_walk", 0.8f, WrapMode::Loop, legs(25));
        s.idle = makeClip("bot_idle", 2.0f, WrapMode::Loop,
                          {swing("RightShoulder", {{0, rotX(kAim)}, {1, rotX(kAim + 3)}, {2, rotX(kAim)}}),
                           swing("LeftShoulder", {{0, rotX(0)}}), swing("LeftHip", {{0, rotX(0)}}),
                           swing("RightHip", {{0, rotX(0)}})});
        // The kick is over in a tenth of a second; the rest of the clip is the aim between shots.
        const float shot = kSoldierShotSeconds, rel = kSoldierReloadSeconds;
        s.shoot = makeClip("bot_shoot", shot, WrapMode::Once,
                           {swing("RightShoulder", {{0, rotX(kAim - 6)}, {0.12f, rotX(kAim)}, {shot, rotX(kAim)}})});
        s.reload = makeClip("bot_reload", rel, WrapMode::Once,
                            {swing("RightShoulder", {{0, rotX(kAim)}, {rel * 0.2f, rotX(-30)}, {rel * 0.8f, rotX(-30)},
                                                     {rel, rotX(kAim)}}),
                             swing("LeftShoulder", {{0, rotX(0)}, {rel * 0.3f, rotX(-50)}, {rel * 0.7f, rotX(-50)},
                                                    {rel, rotX(0)}})});
        return s;
    }();
    return c;
}

struct ZombieClips {
    AnimationClipRef walk, idle, attack;
};

constexpr float kReach = -85.0f;

const ZombieClips& zombieClips() {
    static const ZombieClips c = [] {
        ZombieClips z;
        // A limp: the stiff left leg barely swings and the right one drags it along; the chest rolls over
        // the bad leg and the head lolls with it.
        auto lean = [](float pitch, float roll) { return math::euler(pitch, 0, roll); };
        z.walk = makeClip("zombie_walk", 1.2f, WrapMode::Loop,
                          {swing("LeftHip", {{0, rotX(9)}, {0.45f, rotX(-9)}, {1.2f, rotX(9)}}),
                           swing("RightHip", {{0, rotX(-24)}, {0.45f, rotX(22)}, {1.2f, rotX(-24)}}),
                           swing("LeftShoulder", {{0, rotX(kReach)}, {0.6f, rotX(kReach + 8)}, {1.2f, rotX(kReach)}}),
                           swing("RightShoulder", {{0, rotX(kReach + 8)}, {0.6f, rotX(kReach)}, {1.2f, rotX(kReach + 8)}}),
                           swing("Chest", {{0, lean(6, 5)}, {0.45f, lean(3, -4)}, {1.2f, lean(6, 5)}}),
                           swing(OpponentTemplates::kHeadName,
                                 {{0, lean(16, 14)}, {0.5f, lean(22, -6)}, {0.8f, lean(12, -12)}, {1.2f, lean(16, 14)}})});
        z.idle = makeClip("zombie_idle", 2.0f, WrapMode::Loop,
                          {swing("LeftShoulder", {{0, rotX(kReach)}, {1, rotX(kReach + 5)}, {2, rotX(kReach)}}),
                           swing("RightShoulder", {{0, rotX(kReach)}, {1, rotX(kReach + 5)}, {2, rotX(kReach)}}),
                           swing("LeftHip", {{0, rotX(0)}}), swing("RightHip", {{0, rotX(0)}}),
                           swing("Chest", {{0, lean(5, 0)}}),
                           swing(OpponentTemplates::kHeadName, {{0, lean(14, 10)}, {1, lean(20, 4)}, {2, lean(14, 10)}})});
        // One strike: both arms up, then down onto the target. Its length is the strike cadence.
        const float strike = kZombieStrikeSeconds;
        z.attack = makeClip("zombie_attack", strike, WrapMode::Once,
                            {swing("LeftShoulder", {{0, rotX(kReach)}, {0.35f, rotX(-150)}, {0.55f, rotX(-40)},
                                                    {1.0f, rotX(kReach)}, {strike, rotX(kReach)}}),
                             swing("RightShoulder", {{0, rotX(kReach)}, {0.35f, rotX(-150)}, {0.55f, rotX(-40)},
                                                     {1.0f, rotX(kReach)}, {strike, rotX(kReach)}})});
        return z;
    }();
    return c;
}

// ---- bodies ----

struct BodyParts {
    Collider* head = nullptr;
    GameObject* headObj = nullptr;
    SkinnedMeshRenderer* torso = nullptr;
    Animation* anim = nullptr;
    Transform* rightHand = nullptr;
};

// The bones of a living body in the order of its skinned mesh: Body, Chest, Head, the shoulders, the hips.
enum LivingBone { kBodyBone, kChestBone, kHeadBone, kLeftShoulderBone, kRightShoulderBone, kLeftHipBone, kRightHipBone };

const humanoid::Binding& livingBinding() {
    static const humanoid::Binding b = [] {
        humanoid::Binding x;
        x.bones = {{0, 0, 0},
                   {0, kChestY, 0},
                   {0, kHeadHeight, 0},
                   {-kShoulderX, kShoulderHeight, 0},
                   {kShoulderX, kShoulderHeight, 0},
                   {-kHipX, kHipY, 0},
                   {kHipX, kHipY, 0}};
        x.pelvis = kBodyBone;
        x.chest = kChestBone;
        x.head = kHeadBone;
        for (int s = 0; s < 2; ++s) {
            x.upperArm[s] = x.lowerArm[s] = s == 0 ? kLeftShoulderBone : kRightShoulderBone;
            x.upperLeg[s] = x.lowerLeg[s] = s == 0 ? kLeftHipBone : kRightHipBone;
        }
        return x;
    }();
    return b;
}

humanoid::Look outfitLook(humanoid::Outfit outfit) {
    humanoid::Look look;
    look.outfit = outfit;
    look.skin = kit::skinMaterial()->color;
    switch (outfit) {
    case humanoid::Outfit::Zombie:
        look.skin = {0.55f, 0.62f, 0.50f, 1};
        look.hair = {0.22f, 0.20f, 0.17f, 1};
        look.boots = {0.22f, 0.18f, 0.15f, 1};
        look.bulk = 0.88f;
        look.hunch = 0.09f;
        look.seed = 5;
        break;
    case humanoid::Outfit::Gunman:
        look.top = {0.13f, 0.13f, 0.15f, 1};
        look.patternedTop = false;
        look.gloves = {0.08f, 0.08f, 0.08f, 1};
        break;
    default: break;
    }
    return look;
}

// Soldiers stand straight; a zombie slumps forward over the hips with its arms hanging long. The head
// stays in its zone, so the slump is the body falling back behind it: hips and back behind the line, the
// shoulders rolled forward and down and the neck reaching forward into the skull.
humanoid::Joints livingJoints(humanoid::Outfit outfit) {
    const bool zombie = outfit == humanoid::Outfit::Zombie;
    humanoid::Joints j =
        humanoid::standing(-OpponentTemplates::kBaseOffset, -0.11f, kHeadHeight, zombie ? 0.32f : 0.36f,
                           zombie ? 0.66f : 0.58f);
    if (zombie) {
        j.pelvis += vec3{0, 0, -0.07f};
        j.neck += vec3{0, -0.05f, -0.02f};
        for (int s = 0; s < 2; ++s) {
            j.shoulder[s] += vec3{0, -0.05f, 0.03f};
            j.elbow[s] += vec3{0, -0.03f, 0.06f};
            j.wrist[s] += vec3{0, -0.03f, 0.1f};
            j.hip[s] += vec3{0, 0, -0.07f};
            j.knee[s] += vec3{0, 0, 0.02f};
            j.toes[s] = glm::normalize(vec3{s == 0 ? -0.3f : 0.3f, 0, 1});
        }
    }
    return j;
}

const MeshRef& livingMesh(humanoid::Outfit outfit) {
    static const MeshRef soldier = humanoid::build(livingJoints(humanoid::Outfit::Soldier), livingBinding(),
                                                   outfitLook(humanoid::Outfit::Soldier), "SoldierBody");
    static const MeshRef zombie = humanoid::build(livingJoints(humanoid::Outfit::Zombie), livingBinding(),
                                                  outfitLook(humanoid::Outfit::Zombie), "ZombieBody");
    static const MeshRef gunman = humanoid::build(livingJoints(humanoid::Outfit::Gunman), livingBinding(),
                                                  outfitLook(humanoid::Outfit::Gunman), "GunmanBody");
    return outfit == humanoid::Outfit::Zombie ? zombie : outfit == humanoid::Outfit::Gunman ? gunman : soldier;
}

// The body seen across the map, where a finger or a pouch is under a pixel: a few hundred triangles.
constexpr float kFarBody = 14.0f;
const MeshRef& livingFar(humanoid::Outfit outfit) {
    static const MeshRef soldier = coarseCopy(*livingMesh(humanoid::Outfit::Soldier), 0.07f, "SoldierFar");
    static const MeshRef zombie = coarseCopy(*livingMesh(humanoid::Outfit::Zombie), 0.07f, "ZombieFar");
    static const MeshRef gunman = coarseCopy(*livingMesh(humanoid::Outfit::Gunman), 0.07f, "GunmanFar");
    return outfit == humanoid::Outfit::Zombie ? zombie : outfit == humanoid::Outfit::Gunman ? gunman : soldier;
}

// What casts a living body's shadow: the gunman is a soldier's shape, so two stand-ins serve all three.
const MeshRef& livingShadow(humanoid::Outfit outfit) {
    static const MeshRef soldier = humanoid::shadowProxy(livingJoints(humanoid::Outfit::Soldier), livingBinding(),
                                                         outfitLook(humanoid::Outfit::Soldier), "SoldierShadow");
    static const MeshRef zombie = humanoid::shadowProxy(livingJoints(humanoid::Outfit::Zombie), livingBinding(),
                                                        outfitLook(humanoid::Outfit::Zombie), "ZombieShadow");
    return outfit == humanoid::Outfit::Zombie ? zombie : soldier;
}

// The agent body and hit zones shared by soldiers and zombies. Zones hang on the root's kinematic body,
// so a hit reports the root's object and the zone's name. One skinned mesh draws the whole figure over the
// bones the clips move.
BodyParts buildBody(GameObject& root, humanoid::Outfit outfit, const MaterialRef& material, float senseRadius,
                    float armAngle) {
    root.setTag(kFighterTag);
    auto& rb = root.addComponent<Rigidbody>();
    rb.setIsKinematic(true);
    rb.setUseGravity(false);
    auto& capsule = root.addComponent<CapsuleCollider>();
    capsule.setRadius(OpponentTemplates::kBodyRadius);
    capsule.setHeight(OpponentTemplates::kBodyHeight);
    capsule.setCenter({0, OpponentTemplates::kBodyHeight * 0.5f - OpponentTemplates::kBaseOffset, 0});
    root.addComponent<BodyshotDetector>();

    GameObject& sense = root.addChild("Sense");
    auto& trigger = kit::sphereZone(sense, senseRadius);
    trigger.setIsTrigger(true);

    BodyParts out;
    GameObject& body = root.addChild("Body");
    GameObject& chest = part(body, "Chest", {0, kChestY, 0});

    GameObject& headObj = part(body, OpponentTemplates::kHeadName, {0, kHeadHeight, 0});
    out.head = &kit::sphereZone(headObj, kHeadRadius);
    out.headObj = &headObj;

    // The arm zones follow the arms' swing; the legs stand inside the body capsule, which is their zone.
    using kit::LimbZone;
    const vec3 leftShoulder{-kShoulderX, kShoulderHeight, 0}, rightShoulder{kShoulderX, kShoulderHeight, 0};
    kit::Limb left = kit::limb(body, "LeftShoulder", leftShoulder, kArmLength, kLimbRadius, nullptr, LimbZone::OnSegment, "LeftArm");
    kit::Limb right = kit::limb(body, "RightShoulder", rightShoulder, kArmLength, kLimbRadius, nullptr, LimbZone::OnSegment, "RightArm");
    kit::Limb leftLeg = kit::limb(body, "LeftHip", {-kHipX, kHipY, 0}, 0.5f, kLimbRadius, nullptr, LimbZone::None, "LeftLeg");
    kit::Limb rightLeg = kit::limb(body, "RightHip", {kHipX, kHipY, 0}, 0.5f, kLimbRadius, nullptr, LimbZone::None, "RightLeg");
    left.pivot->transform().setLocalRotation(rotX(armAngle));
    right.pivot->transform().setLocalRotation(rotX(armAngle));
    out.rightHand = &right.segment->transform();

    auto& skin = part(body, "Look", vec3{0}).addComponent<SkinnedMeshRenderer>();
    skin.mesh = livingMesh(outfit);
    skin.farMesh = livingFar(outfit);
    skin.farDistance = kFarBody;
    skin.shadowMesh = livingShadow(outfit);
    skin.setMaterial(material);
    skin.bones = {&body.transform(),         &chest.transform(),          &headObj.transform(),
                  &left.pivot->transform(),  &right.pivot->transform(),   &leftLeg.pivot->transform(),
                  &rightLeg.pivot->transform()};
    skin.boundsMargin = 0.55f;
    out.torso = &skin;

    out.anim = &body.addComponent<Animation>();
    return out;
}

// A name for a new bot that no living fighter wears, so a kill line never names two bots alike. The name
// tag adds a number to the name it picks; with every name of the list in use the whole list is offered and
// the number tells them apart.
std::vector<std::string> namesNotInUse(World& world, const std::vector<std::string>& all) {
    std::vector<std::string> free;
    const auto tags = world.findObjectsOfType<SetName>();
    for (const std::string& name : all) {
        bool taken = false;
        for (const SetName* tag : tags)
            if (tag && tag->myName.rfind(name, 0) == 0 &&
                tag->myName.find_first_not_of("0123456789", name.size()) == std::string::npos)
                taken = true;
        if (!taken) free.push_back(name);
    }
    return free.empty() ? all : free;
}

void addFootsteps(GameObject& root) {
    auto& steps = root.addComponent<stepSounds>();
    steps.steps = {synth::clip(SoundId::Footstep), synth::clip(SoundId::Footstep2)};
    steps.stride = 1.4f;
    steps.stepVolume = 0.5f;
}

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

randomTexture& addTextureSlot(GameObject& root, MeshRenderer& bodyMesh, const std::vector<TextureRef>& textures) {
    auto& slot = root.addComponent<randomTexture>();
    slot.bodyMesh = &bodyMesh;
    slot.possibleTextures = textures;
    return slot;
}

// Each copy draws its look when it is built; the ragdoll copies it at death.
void wearRandomTexture(GameObject& root, randomTexture& slot) {
    if (slot.possibleTextures.empty()) return;
    Random& rng = root.world().random();
    const auto& pick = slot.possibleTextures[static_cast<size_t>(rng.range(0, static_cast<int>(slot.possibleTextures.size())))];
    slot.applyNewTexture(pick->name());
}

// One piece of headgear or none, drawn when the soldier is built; its ragdoll wears the same at death.
void wearRandomHeadgear(GameObject& root, GameObject& head) {
    auto& worn = root.addComponent<cosmeticMan>();
    worn.cosmetics = WeaponTemplates::buildHeadgear(head, kHeadRadius);
    const auto& names = WeaponTemplates::kHeadgear;
    const int pick = root.world().random().range(0, static_cast<int>(names.size()) + 1);
    if (pick < static_cast<int>(names.size())) worn.setCosm(names[static_cast<size_t>(pick)]);
}

PrefabRef muzzleFlash() { return EffectTemplates::botMuzzleFlash(); }

PrefabRef bloodHitPrefab() { return EffectTemplates::botBloodHit(); }

void buildSoldier(GameObject& root) {
    const Palette& p = palette();
    BodyParts body = buildBody(root, humanoid::Outfit::Soldier, p.uniform, kSoldierSense, 0);
    const SoldierClips& clips = soldierClips();
    for (const auto& c : {clips.walk, clips.idle, clips.shoot, clips.reload}) body.anim->addClip(c);
    body.anim->defaultClip = clips.idle;
    body.rightHand->parent()->setLocalRotation(rotX(kAim));

    GameObject& rifle = part(body.rightHand->gameObject(), "tp_rifle", {0, -0.3f, 0.1f}, {-kAim, 0, 0});
    WeaponTemplates::buildCarriedRifle(rifle, rifle.layer(), ShadowCasting::On);
    GameObject& muzzle = part(rifle, "Muzzle", {0, 0.02f, 0.5f});

    auto& agent = addAgent(root, OpponentTemplates::kSoldierSpeed, OpponentTemplates::kSoldierStoppingDistance);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 1;

    auto& effects = root.addComponent<tpEffect>();
    effects.bot = true;
    effects.muzzle = &muzzle.transform();
    effects.muzzleFlash = muzzleFlash();
    effects.gunSFX = {synth::clip(SoundId::RifleShot)};
    effects.tpWeps = {&rifle};
    effects.am = body.anim;

    auto& tag = root.addComponent<SetName>();
    tag.names = namesNotInUse(root.world(), OpponentTemplates::botNames());

    auto& health = root.addComponent<dummyAi>();
    health.head = body.head;
    health.ragdoll = OpponentTemplates::soldierRagdoll();
    health.hurtSFX = {synth::clip(SoundId::Hurt1), synth::clip(SoundId::Hurt2)};

    auto& ai = root.addComponent<botAi>();
    ai.nma = &agent;
    ai.am = body.anim;
    ai.walk = clips.walk;
    ai.idle = clips.idle;
    ai.shoot = clips.shoot;
    ai.reload = clips.reload;
    ai.shootSFX = synth::clip(SoundId::RifleShot);
    ai.reloadSFX = synth::clip(SoundId::Reload);
    ai.blood = bloodHitPrefab();
    ai.lowDamage = kSoldierLowDamage;
    ai.maxDamage = kSoldierMaxDamage;
    ai.innaccuracy = kSoldierInaccuracy;

    addFootsteps(root);

    auto& slot = addTextureSlot(root, *body.torso, OpponentTemplates::soldierTextures());
    wearRandomTexture(root, slot);
    wearRandomHeadgear(root, *body.headObj);
}

void buildZombie(GameObject& root) {
    const Palette& p = palette();
    BodyParts body = buildBody(root, humanoid::Outfit::Zombie, p.rags, kZombieSense, kReach);
    const ZombieClips& clips = zombieClips();
    for (const auto& c : {clips.walk, clips.idle, clips.attack}) body.anim->addClip(c);
    body.anim->defaultClip = clips.idle;

    auto& agent = addAgent(root, OpponentTemplates::kZombieSpeed, OpponentTemplates::kZombieStoppingDistance);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 1;

    // Zombies are fighters too: in versus their tags put them on the board, and kill lines name them.
    auto& tag = root.addComponent<SetName>();
    tag.names = namesNotInUse(root.world(), OpponentTemplates::zombieNames());

    auto& health = root.addComponent<dummyAi>();
    health.head = body.head;
    health.ragdoll = OpponentTemplates::zombieRagdoll();
    health.hurtSFX = {synth::clip(SoundId::ZombieGrowl)};

    auto& ai = root.addComponent<zombieAi>();
    ai.nma = &agent;
    ai.am = body.anim;
    ai.walk = clips.walk;
    ai.idle = clips.idle;
    ai.shoot = clips.attack;
    ai.shootSFX = synth::clip(SoundId::ZombieAttack);
    ai.lowDamage = kZombieLowDamage;
    ai.maxDamage = kZombieMaxDamage;

    auto& voice = root.addComponent<idleVoice>();
    voice.clips = {synth::clip(SoundId::ZombieGrowl)};
    addFootsteps(root);

    auto& slot = addTextureSlot(root, *body.torso, OpponentTemplates::zombieTextures());
    wearRandomTexture(root, slot);
}

// ---- ragdolls ----

kit::RagdollShape opponentRagdollShape() {
    kit::RagdollShape shape;
    shape.pelvisY = -0.15f;
    shape.chestUp = 0.3f;
    shape.headUp = 0.48f;
    shape.shoulderUp = 0.3f;
    shape.legLength = 0.3f;
    shape.armRadius = kLimbRadius;
    shape.headRadius = kHeadRadius;
    shape.pelvisSize = {0.42f, 0.25f, 0.28f};
    shape.pelvisLookY = 0.1f;
    shape.chestSize = {0.5f, 0.45f, 0.3f};
    shape.chestLookY = 0.15f;
    shape.headLookY = 0.1f;
    return shape;
}

// The living figure laid over the ragdoll's bones, arms out as the ragdoll's rest pose holds them.
MeshRef ragdollMesh(humanoid::Outfit outfit) {
    const kit::RagdollShape shape = opponentRagdollShape();
    const std::vector<vec3> rest = kit::ragdollRest(shape);
    enum { kPelvis, kChest, kHead, kLeftUpperArm, kLeftLowerArm, kRightUpperArm, kRightLowerArm, kLeftUpperLeg,
           kLeftLowerLeg, kRightUpperLeg, kRightLowerLeg };
    humanoid::Binding bind;
    bind.bones = rest;
    bind.pelvis = kPelvis;
    bind.chest = kChest;
    bind.head = kHead;
    bind.upperArm[0] = kLeftUpperArm;
    bind.lowerArm[0] = kLeftLowerArm;
    bind.upperArm[1] = kRightUpperArm;
    bind.lowerArm[1] = kRightLowerArm;
    bind.upperLeg[0] = kLeftUpperLeg;
    bind.lowerLeg[0] = kLeftLowerLeg;
    bind.upperLeg[1] = kRightUpperLeg;
    bind.lowerLeg[1] = kRightLowerLeg;

    humanoid::Joints j;
    const float ankleY = rest[kLeftLowerLeg].y - shape.legLength;
    j.floorY = ankleY - 0.08f;
    j.pelvis = {0, rest[kLeftUpperLeg].y, 0};
    j.head = rest[kHead] + vec3{0, shape.headLookY, 0};
    j.neck = {0, rest[kLeftUpperArm].y + 0.02f, 0};
    for (int s = 0; s < 2; ++s) {
        const float x = s == 0 ? -1.0f : 1.0f;
        const vec3 shoulder = rest[s == 0 ? kLeftUpperArm : kRightUpperArm];
        j.shoulder[s] = shoulder + vec3{x * 0.1f, -0.03f, 0};
        j.elbow[s] = shoulder + vec3{x * shape.armLength, -0.02f, 0};
        j.wrist[s] = shoulder + vec3{x * (shape.armLength * 2 - 0.04f), -0.02f, 0};
        const vec3 hip = rest[s == 0 ? kLeftUpperLeg : kRightUpperLeg];
        j.hip[s] = hip;
        j.knee[s] = hip + vec3{0, -shape.legLength, 0.015f};
        j.ankle[s] = {hip.x, ankleY, -0.01f};
    }
    const char* name = outfit == humanoid::Outfit::Zombie   ? "ZombieRagdollBody"
                       : outfit == humanoid::Outfit::Gunman ? "GunmanRagdollBody"
                                                            : "SoldierRagdollBody";
    return humanoid::build(j, bind, outfitLook(outfit), name);
}

void buildRagdoll(GameObject& root, const MeshRef& mesh, const MaterialRef& material,
                  const std::vector<TextureRef>& textures, bool withHeadgear) {
    const kit::Ragdoll body = kit::ragdoll(root, opponentRagdollShape(), {material, material, material, material}, mesh);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 1;
    auto& rd = root.addComponent<ragDoll>();
    rd.grunts = {synth::clip(SoundId::Grunt1), synth::clip(SoundId::Grunt2), synth::clip(SoundId::Grunt3)};
    addTextureSlot(root, *body.chest, textures);
    if (withHeadgear && body.head) {
        // Headgear sits on the skull, which is drawn above the head bone.
        GameObject& skull = part(body.head->gameObject(), "Skull", {0, opponentRagdollShape().headLookY, 0});
        root.addComponent<cosmeticMan>().cosmetics = WeaponTemplates::buildHeadgear(skull, kHeadRadius);
    }
}

// Blotched camouflage for soldiers, stained and streaked cloth for zombies; each with the plain band the
// skin, boots and vest sample.
std::vector<TextureRef> makeTextures(const char* prefix, const std::vector<std::array<Color, 4>>& looks, bool rags) {
    std::vector<TextureRef> out;
    uint32_t seed = 11;
    for (size_t i = 0; i < looks.size(); ++i)
        out.push_back(humanoid::patternTexture(std::string(prefix) + std::to_string(i), looks[i].data(), seed++, rags));
    return out;
}

}  // namespace

PrefabRef OpponentTemplates::bloodHit() { return bloodHitPrefab(); }
PrefabRef OpponentTemplates::muzzleFlash() { return ::zen::muzzleFlash(); }

PrefabRef OpponentTemplates::soldierBot() {
    static const PrefabRef prefab = makePrefab(kSoldierName, buildSoldier);
    return prefab;
}

PrefabRef OpponentTemplates::zombie() {
    static const PrefabRef prefab = makePrefab(kZombieName, buildZombie);
    return prefab;
}

PrefabRef OpponentTemplates::soldierRagdoll() {
    static const PrefabRef prefab = makePrefab(kSoldierRagdollName, [](GameObject& root) {
        static const MeshRef mesh = ragdollMesh(humanoid::Outfit::Soldier);
        buildRagdoll(root, mesh, palette().uniform, soldierTextures(), true);
    });
    return prefab;
}

PrefabRef OpponentTemplates::gunmanRagdoll() {
    static const PrefabRef prefab = makePrefab("GunmanRagdoll", [](GameObject& root) {
        static const MeshRef mesh = ragdollMesh(humanoid::Outfit::Gunman);
        buildRagdoll(root, mesh, palette().uniform, soldierTextures(), false);
    });
    return prefab;
}

void OpponentTemplates::dressAsGunman(GameObject& soldier) {
    if (Transform* look = soldier.transform().find("Body/Look"))
        if (auto* skin = look->gameObject().getComponent<SkinnedMeshRenderer>()) {
            skin->mesh = livingMesh(humanoid::Outfit::Gunman);
            skin->farMesh = livingFar(humanoid::Outfit::Gunman);
        }
    if (auto* worn = soldier.getComponent<cosmeticMan>()) worn->setCosm("None");
    if (auto* health = soldier.getComponent<dummyAi>()) health->ragdoll = gunmanRagdoll();
}

PrefabRef OpponentTemplates::zombieRagdoll() {
    static const PrefabRef prefab = makePrefab(kZombieRagdollName, [](GameObject& root) {
        static const MeshRef mesh = ragdollMesh(humanoid::Outfit::Zombie);
        buildRagdoll(root, mesh, palette().rags, zombieTextures(), false);
    });
    return prefab;
}

const std::vector<std::string>& OpponentTemplates::botNames() {
    static const std::vector<std::string> names = {"Viper", "Ghost", "Falcon", "Rook", "Nomad", "Blaze",
                                                   "Shade", "Talon", "Brick", "Echo", "Onyx", "Raven"};
    return names;
}

const std::vector<std::string>& OpponentTemplates::zombieNames() {
    static const std::vector<std::string> names = {"Walker", "Rotter", "Ghoul", "Shambler", "Biter", "Husk",
                                                   "Lurker", "Moaner", "Creeper", "Gnasher", "Stray", "Wretch"};
    return names;
}

const std::vector<TextureRef>& OpponentTemplates::soldierTextures() {
    // Woodland, desert and urban.
    static const std::vector<TextureRef> list = makeTextures(
        "camo_",
        {{Color{0.36f, 0.40f, 0.26f, 1}, Color{0.26f, 0.31f, 0.18f, 1}, Color{0.45f, 0.36f, 0.24f, 1}, Color{0.13f, 0.13f, 0.11f, 1}},
         {Color{0.70f, 0.61f, 0.45f, 1}, Color{0.58f, 0.47f, 0.32f, 1}, Color{0.78f, 0.71f, 0.56f, 1}, Color{0.40f, 0.32f, 0.23f, 1}},
         {Color{0.48f, 0.50f, 0.54f, 1}, Color{0.33f, 0.35f, 0.40f, 1}, Color{0.66f, 0.67f, 0.70f, 1}, Color{0.18f, 0.19f, 0.22f, 1}}},
        false);
    return list;
}

const std::vector<TextureRef>& OpponentTemplates::zombieTextures() {
    static const std::vector<TextureRef> list = makeTextures(
        "rags_",
        {{Color{0.42f, 0.40f, 0.48f, 1}, Color{0.34f, 0.32f, 0.40f, 1}, Color{0.28f, 0.24f, 0.20f, 1}, Color{0.30f, 0.10f, 0.08f, 1}},
         {Color{0.52f, 0.44f, 0.33f, 1}, Color{0.42f, 0.36f, 0.28f, 1}, Color{0.26f, 0.23f, 0.18f, 1}, Color{0.32f, 0.11f, 0.08f, 1}}},
        true);
    return list;
}

}  // namespace zen
