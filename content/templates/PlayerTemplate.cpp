#include "content/templates/PlayerTemplate.hpp"

#include <map>

#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/ui/controls.hpp"
#include "game/combat/SetName.hpp"
#include "game/misc/PrimitiveKit.hpp"
#include "game/player/DamageIndicator.hpp"
#include "game/player/aimScript.hpp"
#include "game/combat/camRecoil.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/headBobber.hpp"
#include "game/player/mouseLook.hpp"
#include "game/player/moveAnim.hpp"
#include "game/combat/ragDoll.hpp"
#include "game/player/stepSounds.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/player/wepSway.hpp"
#include "game/weapons/GunSkins.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "content/templates/GunShapes.hpp"
#include "game/combat/cosmeticMan.hpp"
#include "game/weapons/gunScript.hpp"
#include "game/misc/RenderLayers.hpp"
#include "game/misc/GameTextures.hpp"

namespace zen {

namespace {

using kit::part;
using kit::rotX;
using kit::slide;
using kit::swing;
using synth::SoundId;

// Health. With the opponents' tuning (OpponentTemplates.cpp) a player who stands still and never fires
// lasts about a minute against five soldier bots and half a minute against five zombies; one who fights
// lasts minutes. 100 made the passive player's match a matter of seconds against bots that aim at all.
constexpr int kHealth = 150;

struct Palette {
    MaterialRef skin = kit::skinMaterial();
    MaterialRef uniform = Material::make("Uniform", {0.28f, 0.36f, 0.24f, 1});
    MaterialRef vest = Material::make("Vest", {0.18f, 0.20f, 0.17f, 1});
    MaterialRef helmet = Material::make("Helmet", {0.33f, 0.38f, 0.26f, 1});
};

const Palette& palette() {
    static const Palette p;
    return p;
}

// Third-person body clips: a breathing idle, a walk with swinging legs, and the two reloads that lower
// the rifle arm.
struct BodyClips {
    AnimationClipRef idle, walk, idleReload, walkingReload;
};

const BodyClips& bodyClips() {
    static const BodyClips c = [] {
        BodyClips b;
        b.idle = makeClip("tp_idle", 2.0f, WrapMode::Loop,
                          {slide("Torso/Vest", {{0, {0, 0.05f, 0}}, {1, {0, 0.065f, 0}}, {2, {0, 0.05f, 0}}})});
        auto legs = [](float amount) {
            return std::vector<PoseTrack>{
                swing("LeftLeg", {{0, rotX(-amount)}, {0.4f, rotX(amount)}, {0.8f, rotX(-amount)}}),
                swing("RightLeg", {{0, rotX(amount)}, {0.4f, rotX(-amount)}, {0.8f, rotX(amount)}})};
        };
        b.walk = makeClip("tp_walk", 0.8f, WrapMode::Loop, legs(25));
        const auto lowerRifle = swing("Torso/tp_rifle", {{0, math::identity}, {0.5f, rotX(40)}, {1.5f, math::identity}});
        b.idleReload = makeClip("tp_reload", 1.5f, WrapMode::Once, {lowerRifle});
        auto walking = legs(25);
        walking.push_back(lowerRifle);
        b.walkingReload = makeClip("tp_walking_reload", 1.5f, WrapMode::Once, walking);
        return b;
    }();
    return c;
}

// First-person view model clips, on the view model object itself.
struct ViewClips {
    AnimationClipRef idle, walk, sprint, crouch, crouchWalk;
};

const ViewClips& viewClips() {
    static const ViewClips c = [] {
        ViewClips v;
        const std::string rig = WeaponTemplates::kRigName;
        auto bob = [&rig](const char* name, float length, float dip, float side) {
            return makeClip(name, length, WrapMode::Loop,
                            {slide(rig, {{0, {0, 0, 0}},
                                         {length * 0.25f, {side, -dip, 0}},
                                         {length * 0.5f, {0, 0, 0}},
                                         {length * 0.75f, {-side, -dip, 0}},
                                         {length, {0, 0, 0}}})});
        };
        v.idle = bob("fp_idle", 3.0f, 0.004f, 0);
        v.walk = bob("fp_walk", 0.7f, 0.02f, 0.015f);
        v.sprint = makeClip("fp_sprint", 0.5f, WrapMode::Loop,
                            {swing(rig, {{0, math::euler(10, -35, 10)}, {0.25f, math::euler(14, -38, 12)},
                                         {0.5f, math::euler(10, -35, 10)}})});
        v.crouch = bob("fp_crouch", 3.0f, 0.002f, 0);
        v.crouchWalk = bob("fp_crouch_walk", 1.0f, 0.012f, 0.01f);
        return v;
    }();
    return c;
}

// Every shot and reload sound a gun of the rig may ask the body for, by name.
std::vector<AudioClipRef> gunSounds() {
    std::vector<AudioClipRef> out;
    for (SoundId id : {SoundId::PistolShot, SoundId::RifleShot, SoundId::ShotgunShot, SoundId::SniperShot,
                       SoundId::SmgShot, SoundId::MinigunShot, SoundId::SilencedShot, SoundId::LauncherThump,
                       SoundId::Reload, SoundId::MagOut, SoundId::MagIn})
        out.push_back(synth::clip(id));
    return out;
}

TextureRef bloodScreen(uint32_t seed) { return textures::bloodScreen(256, seed); }

// ---- first-person arms ----
// Sleeves and gloves for the view model: one mesh per arm (glove, cuff and sleeve told apart by vertex
// colour), hung from the marks where each weapon is held, so the hands ride every kick, reload and draw
// of the gun's own clips. Each forearm runs from its hand to an elbow just outside the view.

// Coyote-brown gloves read against black steel and polymer alike; the sleeves are the uniform's.
constexpr Color kGlove{0.52f, 0.41f, 0.28f, 1};
constexpr Color kGlovePad{0.38f, 0.3f, 0.2f, 1};
// Elbows in the rig's space: low on the right behind the grip, out to the lower left for the hand on the
// handguard, so that forearm crosses the picture from its corner instead of rising from the bottom edge.
constexpr vec3 kRightElbow{0.26f, -0.3f, -0.22f};
constexpr vec3 kLeftElbow{-0.4f, -0.3f, -0.14f};
// A swung hand's elbow, in the hand's own space: below and behind it.
constexpr vec3 kSwungElbow{0.05f, -0.16f, -0.3f};

enum class Grasp { Fist, Cradle };

// A finger (or a thumb) from its knuckle to its tip: a few sides are enough at this size, the normals
// round it off.
void finger(shapes::Builder& b, const vec3& from, const vec3& to, float radius, int sides, const Color& tint) {
    b.lathe(shapes::between(from, to), {{0, 0}, {0, radius}, {glm::length(to - from), radius * 0.8f}, {glm::length(to - from), 0}},
            sides, tint);
}

// `elbow` in the hand mark's space; the glove wraps the part held at the mark's origin.
MeshRef armMesh(const vec3& elbow, Grasp grasp, bool left, const Color& sleeve) {
    using shapes::at;
    shapes::Builder b;
    const float side = left ? -1.0f : 1.0f;  // towards the hand's own side of the gun
    vec3 wrist;
    if (grasp == Grasp::Fist) {
        // The back of the hand beside the grip, the fingers round its front and their tips on the far
        // side, the thumb over the back of the grip: seen from behind, a knuckled fist, not a block.
        b.box(at({side * 0.028f, 0.004f, -0.008f}, {0, side * -8.0f, 0}), {0.024f, 0.084f, 0.072f}, kGlove, 0.01f);
        for (int i = 0; i < 4; ++i) {
            const float y = 0.026f - 0.021f * static_cast<float>(i);
            finger(b, {side * 0.03f, y, 0.024f}, {-side * 0.026f, y - 0.004f, 0.016f}, 0.0095f, 4,
                   i % 2 ? kGlovePad : kGlove);
        }
        finger(b, {side * 0.012f, 0.036f, -0.04f}, {-side * 0.026f, 0.03f, 0.012f}, 0.0105f, 6, kGlove);
        wrist = {side * 0.018f, 0.012f, -0.045f};
    } else {
        // The palm on the lower corner of the handguard, the fingers up its far side and the thumb along
        // the near side's top, where the camera sees it.
        b.box(at({side * 0.038f, -0.04f, 0}, {0, 0, side * 40.0f}), {0.07f, 0.026f, 0.086f}, kGlove, 0.01f);
        for (int i = 0; i < 4; ++i) {
            const float z = 0.03f - 0.02f * static_cast<float>(i);
            finger(b, {side * 0.006f, -0.05f, z}, {-side * 0.044f, -0.004f + 0.003f * static_cast<float>(i), z - 0.004f},
                   0.009f, 4, i % 2 ? kGlovePad : kGlove);
        }
        finger(b, {side * 0.056f, -0.024f, -0.03f}, {side * 0.04f, 0.02f, 0.036f}, 0.0105f, 6, kGlove);
        wrist = {side * 0.058f, -0.05f, -0.04f};
    }
    const float length = glm::length(elbow - wrist);
    const mat4 along = shapes::between(wrist, elbow);
    // The glove's gauntlet round the wrist, then the sleeve: a cuff with a step that catches the light,
    // and the forearm narrowing from the elbow to it.
    b.lathe(along, {{0, 0}, {0, 0.026f}, {0.058f, 0.03f}, {0.058f, 0}}, 8, kGlove);
    b.lathe(along, {{0.052f, 0}, {0.052f, 0.037f}, {0.082f, 0.038f}, {0.088f, 0.033f}, {length, 0.05f}}, 8, sleeve);
    return b.build(left ? "LeftArm" : "RightArm");
}

// Hangs an arm from every hand mark of the rig's weapons.
void addArms(GameObject& rig, const Color& sleeve) {
    static const MaterialRef armsMaterial = [] {
        MaterialRef m = Material::make("FirstPersonArms", colors::white);
        m->roughness = 0.85f;
        return m;
    }();
    static std::map<std::string, MeshRef> meshes;
    const Transform& space = rig.transform();
    struct Mark {
        Grasp grasp;
        bool left;
        bool swung = false;  // the knife and the grenade: the whole arm swings with the hand
    };
    const std::string right = WeaponTemplates::kRightHand, leftHand = WeaponTemplates::kLeftHand,
                      leftGrip = WeaponTemplates::kLeftGrip;
    const std::vector<std::pair<std::string, Mark>> marks = {
        {"Model/" + right, {Grasp::Fist, false}},    {"Model/" + leftHand, {Grasp::Cradle, true}},
        {"Model/" + leftGrip, {Grasp::Fist, true}}, {"Model/Pump/" + leftHand, {Grasp::Cradle, true}},
        {"Knife/" + right, {Grasp::Fist, false, true}},    {"GrenadeHand/" + right, {Grasp::Fist, false, true}}};
    for (int i = 0; i < space.childCount(); ++i) {
        Transform& weapon = space.child(i);
        for (const auto& [path, mark] : marks) {
            Transform* at = weapon.find(path);
            if (!at) continue;
            const vec3 elbow = mark.swung ? kSwungElbow
                                          : at->inverseTransformPoint(space.transformPoint(mark.left ? kLeftElbow : kRightElbow));
            MeshRef& mesh = meshes[weapon.gameObject().name() + "/" + path];
            if (!mesh) mesh = armMesh(elbow, mark.grasp, mark.left, sleeve);
            GameObject& arm = part(at->gameObject(), mark.left ? "LeftArm" : "RightArm", {0, 0, 0});
            kit::draw(arm, mesh, armsMaterial, ShadowCasting::Off);
        }
    }
}

// ---- the player's own read-outs ----

struct Hud {
    Text* health = nullptr;
    Text* ammo = nullptr;
    Text* magazines = nullptr;
};

Text& label(GameObject& parent, const char* name, int size, bool bold, TextAnchor alignment) {
    GameObject& g = parent.addChild(name);
    auto& text = g.addComponent<Text>();
    text.fontSize = size;
    text.bold = bold;
    text.alignment = alignment;
    text.horizontalOverflow = Text::HorizontalOverflow::Overflow;
    return text;
}

GameObject& panel(GameObject& canvas, const char* name, vec2 anchor, vec2 position, vec2 size) {
    GameObject& g = canvas.addChild(name);
    g.addComponent<UiRect>().place(anchor, position, size);
    auto& backing = g.addComponent<Image>();
    backing.color = Color{0.05f, 0.06f, 0.05f, 0.5f};
    backing.raycastTarget = false;  // the look and fire touches pass through
    return g;
}

// Health at the bottom left, ammunition at the bottom right, in the corners below the touch stick and
// beside the jump button, large enough to read on a phone at arm's length. Drawn under the scene's own
// screens (pause, results), which come on top of play.
Hud buildHud(GameObject& fpsCam) {
    GameObject& hudObj = fpsCam.addChild("Hud");
    auto& canvas = hudObj.addComponent<Canvas>();
    canvas.sortOrder = -1;
    hudObj.addComponent<SafeArea>();  // hung from the bottom corners of the device's safe area
    Hud hud;
    GameObject& healthPanel = panel(hudObj, "HealthPanel", {0, 1}, {16, -14}, {200, 58});
    hud.health = &label(healthPanel, "Health", 38, true, TextAnchor::MiddleLeft);
    hud.health->gameObject().addComponent<UiRect>().stretch(16, 0, 8, 0);
    hud.health->text = "HP: " + std::to_string(kHealth);

    GameObject& ammoPanel = panel(hudObj, "AmmoPanel", {1, 1}, {-16, -14}, {200, 58});
    hud.ammo = &label(ammoPanel, "Ammo", 38, true, TextAnchor::MiddleRight);
    hud.ammo->gameObject().addComponent<UiRect>().stretch(8, 0, 62, 0);
    hud.magazines = &label(ammoPanel, "Magazines", 26, false, TextAnchor::MiddleLeft);
    hud.magazines->gameObject().addComponent<UiRect>().stretch(140, 0, 4, 0);
    hud.magazines->color = Color{0.85f, 0.85f, 0.8f, 1};
    return hud;
}

void buildPlayer(GameObject& root) {
    const Palette& p = palette();
    // Opponents sense fighters by this tag (on the character or the parent of the collider they touch).
    root.setTag("Player");
    auto& rb = root.addComponent<Rigidbody>();
    rb.setMass(PlayerTemplate::kMass);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 0;

    GameObject& capsuleObj = root.addChild("Capsule");
    capsuleObj.setLayer(PlayerTemplate::kCapsuleLayer);
    auto& capsule = kit::capsuleZone(capsuleObj, PlayerTemplate::kCapsuleRadius, PlayerTemplate::kCapsuleHeight);

    // ---- third-person body; the zones stay inside the capsule so they never touch the floor first ----
    GameObject& bodyObj = root.addChild("Body");
    auto& torso = part(bodyObj, "Torso", {0, 0.25f, 0});
    kit::boxZone(torso, {0.5f, 0.7f, 0.3f});
    auto& torsoMesh = kit::draw(torso, Mesh::box({0.5f, 0.7f, 0.3f}), p.uniform);
    auto& vestMesh = kit::piece(torso, "Vest", {0, 0.05f, 0}, Mesh::box({0.54f, 0.5f, 0.34f}), p.vest);
    auto& headObj = part(bodyObj, "Head", {0, 0.72f, 0});
    auto& headZone = kit::sphereZone(headObj, 0.16f);
    auto& headMesh = kit::draw(headObj, Mesh::sphere(0.16f, 12, 8), p.skin);
    auto& helmetMesh = kit::piece(headObj, "Helmet", {0, 0.06f, 0}, Mesh::sphere(0.18f, 12, 6), p.helmet);
    // A limb's zone sits apart from its drawn segment: the clips swing the segment, while the zones are
    // part of the body's shape and must not move under it.
    using kit::LimbZone;
    auto& leftArm = *kit::limb(bodyObj, "LeftArm", {-0.32f, 0.55f, 0}, 0.6f, 0.08f, p.uniform, LimbZone::Apart).look;
    auto& rightArm = *kit::limb(bodyObj, "RightArm", {0.32f, 0.55f, 0}, 0.6f, 0.08f, p.uniform, LimbZone::Apart).look;
    auto& leftLeg = *kit::limb(bodyObj, "LeftLeg", {-0.13f, -0.1f, 0}, 0.85f, 0.08f, p.uniform, LimbZone::Apart).look;
    auto& rightLeg = *kit::limb(bodyObj, "RightLeg", {0.13f, -0.1f, 0}, 0.85f, 0.08f, p.uniform, LimbZone::Apart).look;
    // Held at the chest rather than in a swung-out hand, so the zones stay symmetric about the axis the
    // character turns on.
    auto& tpRifle = part(torso, "tp_rifle", {0.12f, 0.1f, 0.3f});
    MeshRenderer& rifleLook = WeaponTemplates::buildCarriedRifle(tpRifle, 0, ShadowCasting::On);
    // The carried rifle wears the gun skin chosen in a showcase (index 0, its own look, until one is).
    rifleLook.gameObject().addComponent<ApplyGunTexture>().mats =
        WeaponTemplates::skinMaterials(WeaponTemplates::carriedRifleMaterial());
    // Headgear to wear one piece at a time; the player's stays off until something chooses one.
    root.addComponent<cosmeticMan>().cosmetics = WeaponTemplates::buildHeadgear(headObj, 0.16f);
    auto& muzzle = part(tpRifle, "Muzzle", {0, 0.02f, 0.52f});

    auto& bodyAnim = bodyObj.addComponent<Animation>();
    const BodyClips& bc = bodyClips();
    for (const auto& clip : {bc.idle, bc.walk, bc.idleReload, bc.walkingReload}) bodyAnim.addClip(clip);
    bodyAnim.defaultClip = bc.idle;

    auto& effects = root.addComponent<tpEffect>();
    effects.bot = false;
    effects.gunSFX = gunSounds();
    effects.tpWeps = {&tpRifle};
    effects.idleReload = bc.idleReload;
    effects.walkingReload = bc.walkingReload;
    effects.am = &bodyAnim;
    effects.muzzle = &muzzle.transform();

    auto& tag = root.addComponent<SetName>();
    tag.isPlayer = true;

    auto& steps = root.addComponent<stepSounds>();
    steps.steps = {synth::clip(SoundId::Footstep), synth::clip(SoundId::Footstep2)};
    steps.jumpSFX = synth::clip(SoundId::Jump);
    steps.landSFX = synth::clip(SoundId::Land);
    // The character walks on its spot at 10 units a second: a step every 0.45 s walking, 0.3 s sprinting.
    steps.stride = 4.5f;
    steps.stepVolume = 0.45f;

    // ---- first-person view ----
    GameObject& holder = part(root, "CameraHolder", {0, 0.6f, 0});
    holder.addComponent<headBobber>();
    GameObject& recoil = part(holder, "Recoil", {0, 0, 0});
    recoil.addComponent<camRecoil>();
    GameObject& fpsCam = part(recoil, "FpsCam", {0, 0, 0});
    fpsCam.setTag("MainCamera");
    auto& cam = fpsCam.addComponent<Camera>();
    cam.fieldOfView = 60;
    cam.nearClipPlane = 0.05f;
    cam.cullingMask = kEverythingMask & ~layerBit(kWeaponLayer);
    fpsCam.addComponent<AudioListener>();
    fpsCam.addComponent<mouseLook>().character = &root;
    // The read-outs live under the camera, so they show exactly while this character is the one played.
    const Hud hud = buildHud(fpsCam);

    GameObject& weaponCam = part(fpsCam, "WeaponCamera", {0, 0, 0});
    auto& wc = weaponCam.addComponent<Camera>();
    wc.fieldOfView = 60;
    wc.nearClipPlane = 0.01f;
    wc.clearFlags = CameraClear::DepthOnly;
    wc.cullingMask = layerBit(kWeaponLayer);
    wc.depth = 1;

    GameObject& weaponHolder = part(fpsCam, "WeaponHolder", {0, 0, 0});
    weaponHolder.setLayer(kWeaponLayer);
    weaponHolder.addComponent<wepSway>();
    // The weapon low on the right, its muzzle towards the crosshair, both hands in view.
    const vec3 hip{0.21f, -0.15f, 0.57f};
    GameObject& viewModel = part(weaponHolder, "ViewModel", hip);
    viewModel.setLayer(kWeaponLayer);
    auto& aim = viewModel.addComponent<aimScript>();
    aim.hipPosition = hip;
    aim.aimPosition = {0, -0.12f, 0.35f};
    aim.cam = &cam;
    aim.crossHair = textures::crosshair();
    WeaponTemplates::RigLinks links;
    links.aim = &fpsCam.transform();
    links.recoil = recoil.getComponent<camRecoil>();
    links.aiming = &aim;
    links.curAmmoUI = hud.ammo;
    links.magazinesUI = hud.magazines;
    GameObject& rig = WeaponTemplates::buildRig(viewModel, links);
    addArms(rig, p.uniform->color);
    rig.setLayerRecursively(kWeaponLayer);
    // The player's own guns confirm a hit by ear as well as with the marker.
    for (gunScript* gun : viewModel.getComponentsInChildren<gunScript>(true))
        gun->hitSFX = synth::clip(SoundId::HitTick);
    // The guns play their own draw, shoot and reload clips; the view model only bobs, leans and dips the rig.
    auto& fpAnim = viewModel.addComponent<Animation>();
    const ViewClips& vc = viewClips();
    for (const auto& clip : {vc.idle, vc.walk, vc.sprint, vc.crouch, vc.crouchWalk}) fpAnim.addClip(clip);
    fpAnim.defaultClip = vc.idle;
    auto& move = viewModel.addComponent<moveAnim>();
    move.rb = &rb;
    move.anim = &fpAnim;
    move.idle = vc.idle;
    move.walk = vc.walk;
    move.sprint = vc.sprint;
    move.crouch = vc.crouch;
    move.crouchWalk = vc.crouchWalk;
    fpsCam.setActive(false);

    // ---- the controller last, so its creation sees the finished tree ----
    auto& cc = root.addComponent<characterControls>();
    cc.setEnabled(false);
    cc.health = kHealth;
    cc.body = &capsule;
    cc.fpsCam = &fpsCam;
    cc.head = &headZone;
    cc.mesh = &torsoMesh;
    cc.accessories = {&vestMesh, &headMesh, &helmetMesh, &leftArm, &rightArm, &leftLeg, &rightLeg};
    // The rifle at the chest too: the first-person camera sits just behind it.
    for (MeshRenderer* r : tpRifle.getComponentsInChildren<MeshRenderer>(true)) cc.accessories.emplace_back(r);
    cc.ragdoll = PlayerTemplate::ragdoll();
    cc.bloodyScreens = {bloodScreen(5), bloodScreen(6), bloodScreen(7)};
    cc.healthUI = hud.health;
    cc.hurtSFX = {synth::clip(SoundId::Hurt1), synth::clip(SoundId::Hurt2)};
    for (int i = 0; i < WeaponTemplates::kGunCount; ++i)
        cc.wepDrops.push_back({WeaponTemplates::pickup(i), WeaponTemplates::kGunNames[static_cast<size_t>(i)]});
    cc.wepDrops.push_back({WeaponTemplates::pickup(WeaponTemplates::kGunCount), WeaponTemplates::kLauncherName});

    // Arcs towards where the hits come from; it shows only while the controller is on (the played copy).
    root.addComponent<DamageIndicator>().character = &cc;
}

void buildRagdoll(GameObject& root) {
    const Palette& p = palette();
    root.addComponent<AudioSource>();
    const kit::Ragdoll body = kit::ragdoll(root, kit::RagdollShape{}, {p.skin, p.uniform, p.vest, p.uniform});

    GameObject& cam = part(body.head->gameObject(), "DeathCam", {0, 1.2f, -1.6f}, {35, 0, 0});
    auto& c = cam.addComponent<Camera>();
    c.fieldOfView = 60;
    c.cullingMask = kEverythingMask & ~layerBit(kWeaponLayer);
    cam.addComponent<AudioListener>();
    cam.setActive(false);

    auto& rd = root.addComponent<ragDoll>();
    rd.fpCam = &cam;
    rd.grunts = {synth::clip(SoundId::Grunt1), synth::clip(SoundId::Grunt2), synth::clip(SoundId::Grunt3)};
}

}  // namespace

PrefabRef PlayerTemplate::player() {
    static const PrefabRef prefab = makePrefab(kName, buildPlayer);
    return prefab;
}

PrefabRef PlayerTemplate::ragdoll() {
    static const PrefabRef prefab = makePrefab(kRagdollName, buildRagdoll);
    return prefab;
}

}  // namespace zen
