#include "content/templates/OpponentTemplates.hpp"

#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/ragdoll.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "game/combat/SetName.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/combat/cosmeticMan.hpp"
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

struct Palette {
    MaterialRef skin = kit::skinMaterial();
    MaterialRef rotten = Material::make("ZombieSkin", {0.50f, 0.62f, 0.45f, 1});
    MaterialRef uniform = Material::make("OpponentUniform", {0.55f, 0.30f, 0.22f, 1});
    MaterialRef rags = Material::make("ZombieRags", {0.35f, 0.32f, 0.40f, 1});
    MaterialRef gun = kit::carriedGunMaterial();
    MaterialRef flash = kit::unlit("MuzzleFlash", {1.0f, 0.85f, 0.3f, 1});
    MaterialRef blood = kit::unlit("Blood", {0.55f, 0.02f, 0.02f, 1});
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
    MeshRenderer* torso = nullptr;
    Animation* anim = nullptr;
    Transform* rightHand = nullptr;
};

// The agent body and hit zones shared by soldiers and zombies. Zones hang on the root's kinematic body,
// so a hit reports the root's object and the zone's name.
BodyParts buildBody(GameObject& root, const MaterialRef& skin, const MaterialRef& cloth, float senseRadius,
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
    out.torso = &kit::piece(body, "Torso", {0, 0.15f, 0}, Mesh::box({0.5f, 0.7f, 0.3f}), cloth);
    kit::piece(body, "Pelvis", {0, -0.3f, 0}, Mesh::box({0.42f, 0.25f, 0.28f}), cloth);

    GameObject& headObj = part(body, OpponentTemplates::kHeadName, {0, kHeadHeight, 0});
    out.head = &kit::sphereZone(headObj, kHeadRadius);
    out.headObj = &headObj;
    kit::draw(headObj, Mesh::sphere(kHeadRadius, 12, 8), skin);

    // The arm zones follow the arms' swing; the legs stand inside the body capsule, which is their zone.
    using kit::LimbZone;
    const vec3 leftShoulder{-kShoulderX, kShoulderHeight, 0}, rightShoulder{kShoulderX, kShoulderHeight, 0};
    kit::Limb left = kit::limb(body, "LeftShoulder", leftShoulder, kArmLength, kLimbRadius, skin, LimbZone::OnSegment, "LeftArm");
    kit::Limb right = kit::limb(body, "RightShoulder", rightShoulder, kArmLength, kLimbRadius, skin, LimbZone::OnSegment, "RightArm");
    kit::limb(body, "LeftHip", {-0.13f, -0.4f, 0}, 0.5f, kLimbRadius, cloth, LimbZone::None, "LeftLeg");
    kit::limb(body, "RightHip", {0.13f, -0.4f, 0}, 0.5f, kLimbRadius, cloth, LimbZone::None, "RightLeg");
    left.pivot->transform().setLocalRotation(rotX(armAngle));
    right.pivot->transform().setLocalRotation(rotX(armAngle));
    out.rightHand = &right.segment->transform();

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

PrefabRef muzzleFlash() {
    static const PrefabRef prefab = makePrefab("BotMuzzleFlash", [](GameObject& root) {
        kit::draw(root, Mesh::sphere(0.06f, 8, 6), palette().flash, ShadowCasting::Off);
    });
    return prefab;
}

PrefabRef bloodHitPrefab() {
    static const PrefabRef prefab = makePrefab("BotBloodHit", [](GameObject& root) {
        kit::draw(root, Mesh::sphere(0.05f, 8, 6), palette().blood, ShadowCasting::Off);
    });
    return prefab;
}

void buildSoldier(GameObject& root) {
    const Palette& p = palette();
    BodyParts body = buildBody(root, p.skin, p.uniform, kSoldierSense, 0);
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
    BodyParts body = buildBody(root, p.rotten, p.rags, kZombieSense, kReach);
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

void buildRagdoll(GameObject& root, const MaterialRef& skin, const MaterialRef& cloth,
                  const std::vector<TextureRef>& textures, bool withHeadgear) {
    const kit::Ragdoll body = kit::ragdoll(root, opponentRagdollShape(), {skin, cloth, cloth, skin});
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 1;
    auto& rd = root.addComponent<ragDoll>();
    rd.grunts = {synth::clip(SoundId::Grunt1), synth::clip(SoundId::Grunt2), synth::clip(SoundId::Grunt3)};
    addTextureSlot(root, *body.chest, textures);
    if (withHeadgear && body.head)
        root.addComponent<cosmeticMan>().cosmetics = WeaponTemplates::buildHeadgear(body.head->gameObject(), kHeadRadius);
}

std::vector<TextureRef> makeTextures(const char* prefix, const std::vector<Color>& bases) {
    std::vector<TextureRef> out;
    uint32_t seed = 11;
    for (size_t i = 0; i < bases.size(); ++i)
        out.push_back(kit::renamed(std::string(prefix) + std::to_string(i), textures::noise(64, seed++, bases[i], 0.2f)));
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
        buildRagdoll(root, palette().skin, palette().uniform, soldierTextures(), true);
    });
    return prefab;
}

PrefabRef OpponentTemplates::zombieRagdoll() {
    static const PrefabRef prefab = makePrefab(kZombieRagdollName, [](GameObject& root) {
        buildRagdoll(root, palette().rotten, palette().rags, zombieTextures(), false);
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
    static const std::vector<TextureRef> list =
        makeTextures("camo_", {{0.40f, 0.45f, 0.30f, 1}, {0.62f, 0.55f, 0.40f, 1}, {0.30f, 0.32f, 0.38f, 1}});
    return list;
}

const std::vector<TextureRef>& OpponentTemplates::zombieTextures() {
    static const std::vector<TextureRef> list =
        makeTextures("rags_", {{0.35f, 0.32f, 0.40f, 1}, {0.45f, 0.38f, 0.30f, 1}});
    return list;
}

}  // namespace zen
