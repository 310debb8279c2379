/*
 * Builds two prefabs in code: the player's character and the ragdoll that its controller is given.
 * Small helpers add child objects, meshes and animation tracks, and the two build functions use
 * them to assemble each tree from primitives and then link the components to one another. Clips
 * address objects by name, so the names in the trees and the paths in the tracks must agree.
 * Materials, clips and prefabs are each made on first use and kept in function statics. A player
 * starts with its view inactive and its controller disabled.
 */
#include "game/player/PlayerTemplate.hpp"

#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "engine/audio/synth.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/ragdoll.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "game/gameplay/SetName.hpp"
#include "game/player/aimScript.hpp"
#include "game/player/camRecoil.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/headBobber.hpp"
#include "game/player/mouseLook.hpp"
#include "game/player/moveAnim.hpp"
#include "game/player/ragDoll.hpp"
#include "game/player/tpEffect.hpp"
#include "game/player/wepSway.hpp"
#include "game/weapons/WeaponTemplates.hpp"

namespace zen {

namespace {

// palette() makes one set on its first call, and both build functions draw from it, so the ragdoll
// matches the body it stands in for.
struct Palette {
    MaterialRef skin = Material::make("Skin", {0.86f, 0.68f, 0.55f, 1});
    MaterialRef uniform = Material::make("Uniform", {0.28f, 0.36f, 0.24f, 1});
    MaterialRef vest = Material::make("Vest", {0.18f, 0.20f, 0.17f, 1});
    MaterialRef gun = Material::make("Gunmetal", {0.16f, 0.16f, 0.18f, 1}, textures::metal());
    MaterialRef helmet = Material::make("Helmet", {0.33f, 0.38f, 0.26f, 1});
};

const Palette& palette() {
    static const Palette p;
    return p;
}

// Places the child relative to its parent, so nested offsets add up: the helmet at 0.06 in a head
// at 0.72 sits 0.78 above the body's origin.
GameObject& part(GameObject& parent, const char* name, const vec3& local) {
    GameObject& g = parent.addChild(name);
    g.transform().setLocalPosition(local);
    return g;
}

// Returns the renderer so that callers can set its shadows or keep it for the controller's mesh
// lists.
MeshRenderer& draw(GameObject& g, MeshRef mesh, const MaterialRef& material) {
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setMaterial(material);
    return r;
}

quat rotX(float degrees) { return math::euler(degrees, 0, 0); }

// A track with rotation keys alone. The path starts below the object that carries the Animation,
// and a renamed part must be renamed here too.
PoseTrack swing(std::string path, std::vector<Keyframe<quat>> keys) {
    PoseTrack t;
    t.path = std::move(path);
    t.rotation = std::move(keys);
    return t;
}

// The keys are local positions, not offsets from where the part was built, so they have to include
// its resting place.
PoseTrack slide(std::string path, std::vector<Keyframe<vec3>> keys) {
    PoseTrack t;
    t.path = std::move(path);
    t.position = std::move(keys);
    return t;
}

// Third-person body clips: a breathing idle, a walk with swinging legs, and the two reloads that lower
// the rifle arm.
struct BodyClips {
    AnimationClipRef idle, walk, idleReload, walkingReload;
};

const BodyClips& bodyClips() {
    static const BodyClips c = [] {
        BodyClips b;
        // The vest is built at a height of 0.05, so the clip starts and ends there and rises by
        // 0.015 in between. If the vest moves in buildPlayer, these keys must follow.
        b.idle = makeClip("tp_idle", 2.0f, WrapMode::Loop,
                          {slide("Torso/Vest", {{0, {0, 0.05f, 0}}, {1, {0, 0.065f, 0}}, {2, {0, 0.05f, 0}}})});
        // The legs swing in opposite phase. The key at 0.8 repeats the one at 0, so the walk, 0.8
        // seconds long, loops without a jump.
        auto legs = [](float amount) {
            return std::vector<PoseTrack>{
                swing("LeftLeg", {{0, rotX(-amount)}, {0.4f, rotX(amount)}, {0.8f, rotX(-amount)}}),
                swing("RightLeg", {{0, rotX(amount)}, {0.4f, rotX(-amount)}, {0.8f, rotX(amount)}})};
        };
        b.walk = makeClip("tp_walk", 0.8f, WrapMode::Loop, legs(25));
        // The rifle tips down 40 degrees in half a second and takes a full second to come back up.
        // Both reloads share this track; the walking one adds it to the legs.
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
        // One cycle dips twice and sways once to each side. For fp_walk, 0.7 seconds long, the rig
        // is at x 0.015, y -0.02 after 0.175 seconds, centred at 0.35, and at x -0.015, y -0.02
        // after 0.525. With a side of 0, as in the idles, it just dips.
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
        // Sprinting turns the rig instead of sliding it: it stays swung about 35 degrees aside and
        // rocks a few degrees further at the middle key. The first and last keys match, for a
        // clean loop.
        v.sprint = makeClip("fp_sprint", 0.5f, WrapMode::Loop,
                            {swing(rig, {{0, math::euler(10, -35, 10)}, {0.25f, math::euler(14, -38, 12)},
                                         {0.5f, math::euler(10, -35, 10)}})});
        v.crouch = bob("fp_crouch", 3.0f, 0.002f, 0);
        v.crouchWalk = bob("fp_crouch_walk", 1.0f, 0.012f, 0.01f);
        return v;
    }();
    return c;
}

std::vector<AudioClipRef> gunSounds() {
    using synth::SoundId;
    std::vector<AudioClipRef> out;
    for (SoundId id : {SoundId::PistolShot, SoundId::RifleShot, SoundId::ShotgunShot, SoundId::SniperShot,
                       SoundId::SmgShot, SoundId::MinigunShot, SoundId::SilencedShot, SoundId::LauncherThump,
                       SoundId::Reload, SoundId::MagOut, SoundId::MagIn})
        out.push_back(synth::clip(id));
    return out;
}

TextureRef bloodScreen(uint32_t seed) { return textures::bloodSplats(256, seed); }

// A rifle from boxes and a cylinder, its barrel along +Z.
void buildRifle(GameObject& parent, int layer, ShadowCasting shadows) {
    const Palette& p = palette();
    auto piece = [&](const char* name, const vec3& at, MeshRef mesh) {
        GameObject& g = part(parent, name, at);
        g.setLayer(layer);
        draw(g, std::move(mesh), p.gun).shadowCastingMode = shadows;
    };
    piece("Receiver", {0, 0, 0}, Mesh::box({0.07f, 0.1f, 0.4f}));
    piece("Stock", {0, -0.02f, -0.28f}, Mesh::box({0.06f, 0.12f, 0.2f}));
    piece("Magazine", {0, -0.11f, 0.06f}, Mesh::box({0.05f, 0.14f, 0.07f}));
    GameObject& barrel = part(parent, "Barrel", {0, 0.02f, 0.35f});
    barrel.setLayer(layer);
    // The cylinder stands along Y, so a quarter turn about X lays it along the barrel's direction.
    barrel.transform().setLocalRotation(math::euler(90, 0, 0));
    draw(barrel, Mesh::cylinder(0.015f, 0.3f, 10), p.gun).shadowCastingMode = shadows;
}

// The order matters: parts come first, then the components that point at them. Links such as the
// muzzle, the cameras and the renderers refer to objects of this same tree.
void buildPlayer(GameObject& root) {
    const Palette& p = palette();
    auto& rb = root.addComponent<Rigidbody>();
    rb.setMass(PlayerTemplate::kMass);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 0;

    // The hull has a child of its own because a layer belongs to an object; this way the root and
    // the hit zones stay off the capsule's layer.
    GameObject& capsuleObj = root.addChild("Capsule");
    capsuleObj.setLayer(PlayerTemplate::kCapsuleLayer);
    auto& capsule = capsuleObj.addComponent<CapsuleCollider>();
    capsule.setRadius(PlayerTemplate::kCapsuleRadius);
    capsule.setHeight(PlayerTemplate::kCapsuleHeight);

    // ---- third-person body; the zones stay inside the capsule so they never touch the floor first ----
    GameObject& bodyObj = root.addChild("Body");
    auto& torso = part(bodyObj, "Torso", {0, 0.25f, 0});
    torso.addComponent<BoxCollider>().setSize({0.5f, 0.7f, 0.3f});
    auto& torsoMesh = draw(torso, Mesh::box({0.5f, 0.7f, 0.3f}), p.uniform);
    auto& vest = part(torso, "Vest", {0, 0.05f, 0});
    auto& vestMesh = draw(vest, Mesh::box({0.54f, 0.5f, 0.34f}), p.vest);
    auto& headObj = part(bodyObj, "Head", {0, 0.72f, 0});
    auto& headZone = headObj.addComponent<SphereCollider>();
    headZone.setRadius(0.16f);
    auto& headMesh = draw(headObj, Mesh::sphere(0.16f, 12, 8), p.skin);
    auto& helmet = part(headObj, "Helmet", {0, 0.06f, 0});
    auto& helmetMesh = draw(helmet, Mesh::sphere(0.18f, 12, 6), p.helmet);
    // A limb's hit zone sits apart from its drawn segment: the clips swing the segment, while the zones
    // are part of the body's shape and must not move under it.
    auto limb = [&](const char* name, const vec3& at, float length, const MaterialRef& m) -> MeshRenderer& {
        // The zone's centre lies half a length below the joint, as does the segment's under its
        // pivot. The left leg hangs from y -0.1 with a length of 0.85, so both centres are at
        // -0.525. Clips turn the pivot, which carries the segment along and leaves the zone alone.
        GameObject& zoneObj = part(bodyObj, (std::string(name) + "Zone").c_str(), at + vec3{0, -length * 0.5f, 0});
        auto& zone = zoneObj.addComponent<CapsuleCollider>();
        zone.setRadius(0.08f);
        zone.setHeight(length);
        GameObject& pivot = part(bodyObj, name, at);
        GameObject& seg = part(pivot, "Segment", {0, -length * 0.5f, 0});
        return draw(seg, Mesh::capsule(0.08f, length, 10, 3), m);
    };
    auto& leftArm = limb("LeftArm", {-0.32f, 0.55f, 0}, 0.6f, p.uniform);
    auto& rightArm = limb("RightArm", {0.32f, 0.55f, 0}, 0.6f, p.uniform);
    // The legs start at the torso's underside: its centre at 0.25 less half its height of 0.7
    // gives -0.1. The names LeftLeg and RightLeg are also the paths of the walk clip's tracks.
    auto& leftLeg = limb("LeftLeg", {-0.13f, -0.1f, 0}, 0.85f, p.uniform);
    auto& rightLeg = limb("RightLeg", {0.13f, -0.1f, 0}, 0.85f, p.uniform);
    // Held at the chest rather than in a swung-out hand, so the zones stay symmetric about the axis the
    // character turns on.
    auto& tpRifle = part(torso, "tp_rifle", {0.12f, 0.1f, 0.3f});
    buildRifle(tpRifle, 0, ShadowCasting::On);
    // Level with the barrel and just ahead of it: a barrel 0.3 long centred at 0.35 ends at 0.5.
    auto& muzzle = part(tpRifle, "Muzzle", {0, 0.02f, 0.52f});

    // The Animation sits on Body, not on the root, because the clip paths, such as Torso/Vest,
    // begin at Body's children.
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
    // The two cameras split the scene: this one leaves out the weapon layer and WeaponCamera draws
    // nothing else, so a gun is not drawn twice.
    cam.cullingMask = kEverythingMask & ~layerBit(kWeaponLayer);
    fpsCam.addComponent<AudioListener>();
    fpsCam.addComponent<mouseLook>().character = &root;

    GameObject& weaponCam = part(fpsCam, "WeaponCamera", {0, 0, 0});
    auto& wc = weaponCam.addComponent<Camera>();
    wc.fieldOfView = 60;
    wc.nearClipPlane = 0.01f;
    // Drawn after the main camera because of its higher depth, it keeps the picture and clears
    // just the depth buffer. Walls close to the player therefore can't cut into the gun.
    wc.clearFlags = CameraClear::DepthOnly;
    wc.cullingMask = layerBit(kWeaponLayer);
    wc.depth = 1;

    GameObject& weaponHolder = part(fpsCam, "WeaponHolder", {0, 0, 0});
    weaponHolder.setLayer(kWeaponLayer);
    weaponHolder.addComponent<wepSway>();
    // Used both as the view model's starting position and as aimScript's hip pose; were they to
    // differ, the gun would not start in its hip pose.
    const vec3 hip{0.22f, -0.2f, 0.45f};
    GameObject& viewModel = part(weaponHolder, "ViewModel", hip);
    viewModel.setLayer(kWeaponLayer);
    auto& aim = viewModel.addComponent<aimScript>();
    aim.hipPosition = hip;
    // Aiming brings the gun from 0.22 on the right to the middle, 0.08 up and 0.1 closer.
    aim.aimPosition = {0, -0.12f, 0.35f};
    aim.cam = &cam;
    aim.crossHair = textures::crosshair();
    WeaponTemplates::RigLinks links;
    links.aim = &fpsCam.transform();
    links.recoil = recoil.getComponent<camRecoil>();
    links.aiming = &aim;
    // The layer is set once the rig is complete, on every object in it. A piece left on another
    // layer would be drawn by the main camera instead of the weapon camera.
    WeaponTemplates::buildRig(viewModel, links).setLayerRecursively(kWeaponLayer);
    // The guns play their own draw, shoot and reload clips; the view model only bobs, leans and dips the rig.
    auto& fpAnim = viewModel.addComponent<Animation>();
    // The tracks name the rig below this object, so playing them moves the rig and leaves the view
    // model's own position to the hip and aim poses.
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
    // Switches off everything below it as well: both cameras, the listener and the view model. It
    // comes after the getComponent and buildRig calls, which thus work on an active tree.
    fpsCam.setActive(false);

    // ---- the controller last, so its creation sees the finished tree ----
    auto& cc = root.addComponent<characterControls>();
    // A copy of the prefab is not in play yet; the controller has to be enabled for the character
    // that is played.
    cc.setEnabled(false);
    cc.body = &capsule;
    cc.fpsCam = &fpsCam;
    cc.head = &headZone;
    cc.mesh = &torsoMesh;
    // The drawn body apart from the torso, which is in mesh. A new body part must be added here
    // for the controller to know of it; the rifle is listed in tpWeps instead.
    cc.accessories = {&vestMesh, &headMesh, &helmetMesh, &leftArm, &rightArm, &leftLeg, &rightLeg};
    cc.ragdoll = PlayerTemplate::ragdoll();
    cc.bloodyScreens = {bloodScreen(5), bloodScreen(6), bloodScreen(7)};
    // Guns keep their template index in this list, and the launcher follows at index kGunCount.
    // Each pickup is paired with its name, so the two must come from the same index.
    for (int i = 0; i < WeaponTemplates::kGunCount; ++i)
        cc.wepDrops.push_back({WeaponTemplates::pickup(i), WeaponTemplates::kGunNames[static_cast<size_t>(i)]});
    cc.wepDrops.push_back({WeaponTemplates::pickup(WeaponTemplates::kGunCount), WeaponTemplates::kLauncherName});
}

void buildRagdoll(GameObject& root) {
    const Palette& p = palette();
    root.addComponent<AudioSource>();
    auto bone = [&](Transform& parent, const char* name, const vec3& local) -> Transform& {
        return part(parent.gameObject(), name, local).transform();
    };
    // Each bone is made after its parent, as its offset is relative to it. The head ends up 0.35 +
    // 0.3 = 0.65 above the pelvis, and the left forearm starts 0.22 + 0.3 = 0.52 to the side.
    RagdollBones b;
    b.pelvis = &bone(root.transform(), "Pelvis", {0, 0, 0});
    b.chest = &bone(*b.pelvis, "Chest", {0, 0.35f, 0});
    b.head = &bone(*b.chest, "Head", {0, 0.3f, 0});
    b.leftUpperArm = &bone(*b.chest, "LeftUpperArm", {-0.22f, 0.22f, 0});
    b.leftLowerArm = &bone(*b.leftUpperArm, "LeftLowerArm", {-0.3f, 0, 0});
    b.rightUpperArm = &bone(*b.chest, "RightUpperArm", {0.22f, 0.22f, 0});
    b.rightLowerArm = &bone(*b.rightUpperArm, "RightLowerArm", {0.3f, 0, 0});
    b.leftUpperLeg = &bone(*b.pelvis, "LeftUpperLeg", {-0.12f, -0.05f, 0});
    b.leftLowerLeg = &bone(*b.leftUpperLeg, "LeftLowerLeg", {0, -0.45f, 0});
    b.rightUpperLeg = &bone(*b.pelvis, "RightUpperLeg", {0.12f, -0.05f, 0});
    b.rightLowerLeg = &bone(*b.rightUpperLeg, "RightLowerLeg", {0, -0.45f, 0});

    // Looks before physics: each bone carries a primitive that matches its shape.
    auto look = [&](Transform& t, MeshRef mesh, const vec3& offset, const quat& rot, const MaterialRef& m) {
        GameObject& g = part(t.gameObject(), "Look", offset);
        g.transform().setLocalRotation(rot);
        draw(g, std::move(mesh), m);
    };
    look(*b.pelvis, Mesh::box({0.4f, 0.3f, 0.25f}), {0, 0.12f, 0}, math::identity, p.uniform);
    look(*b.chest, Mesh::box({0.5f, 0.35f, 0.3f}), {0, 0.12f, 0}, math::identity, p.vest);
    look(*b.head, Mesh::sphere(0.16f, 12, 8), {0, 0.15f, 0}, math::identity, p.skin);
    // The arms are built stretched out to the sides, so their capsules, upright by default, are
    // turned to lie along X.
    const quat sideways = math::euler(0, 0, 90);
    for (Transform* arm : {b.leftUpperArm, b.leftLowerArm, b.rightUpperArm, b.rightLowerArm}) {
        // Points away from the body: left arm bones have a negative local x. The capsule is then
        // centred 0.15 out from its joint, halfway to the next one at 0.3.
        const float dir = arm->localPosition().x < 0 || arm == b.leftLowerArm ? -1.0f : 1.0f;
        look(*arm, Mesh::capsule(0.07f, 0.3f, 8, 2), {dir * 0.15f, 0, 0}, sideways, p.uniform);
    }
    for (Transform* leg : {b.leftUpperLeg, b.leftLowerLeg, b.rightUpperLeg, b.rightLowerLeg})
        look(*leg, Mesh::capsule(0.08f, 0.45f, 8, 2), {0, -0.22f, 0}, math::identity, p.uniform);

    // A failure is logged and the build goes on, so the death camera and the ragDoll component
    // exist either way.
    if (!RagdollBuilder::build(b, 20.0f)) log::error("PlayerRagdoll: the bones are incomplete; it will not fall");

    // As a child of the head it follows the fall. From 1.2 above and 1.6 behind, the head lies
    // about 37 degrees down, so a pitch of 35 keeps it near the middle of the view.
    GameObject& cam = part(b.head->gameObject(), "DeathCam", {0, 1.2f, -1.6f});
    cam.transform().setLocalRotation(math::euler(35, 0, 0));
    auto& c = cam.addComponent<Camera>();
    c.fieldOfView = 60;
    c.cullingMask = kEverythingMask & ~layerBit(kWeaponLayer);
    cam.addComponent<AudioListener>();
    // Starts inactive so that its camera and listener don't compete with the ones in use; ragDoll
    // holds it as fpCam.
    cam.setActive(false);

    auto& rd = root.addComponent<ragDoll>();
    rd.fpCam = &cam;
    rd.grunts = {synth::clip(synth::SoundId::Grunt1), synth::clip(synth::SoundId::Grunt2),
                 synth::clip(synth::SoundId::Grunt3)};
}

}  // namespace

// The prefab is made on the first call, and later calls return that same one.
PrefabRef PlayerTemplate::player() {
    static const PrefabRef prefab = makePrefab(kName, buildPlayer);
    return prefab;
}

PrefabRef PlayerTemplate::ragdoll() {
    static const PrefabRef prefab = makePrefab(kRagdollName, buildRagdoll);
    return prefab;
}

}  // namespace zen
