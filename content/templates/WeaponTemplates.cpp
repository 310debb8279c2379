#include "content/templates/WeaponTemplates.hpp"

#include "content/templates/EffectTemplates.hpp"

#include <map>
#include <string>
#include <vector>

#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "game/misc/Humanoid.hpp"
#include "game/misc/PrimitiveKit.hpp"
#include "game/misc/RotateAround.hpp"
#include "game/player/aimScript.hpp"
#include "game/combat/camRecoil.hpp"
#include "game/weapons/GunSkins.hpp"
#include "game/weapons/SniperTexture.hpp"
#include "game/weapons/attachMan.hpp"
#include "game/weapons/skinMan.hpp"
#include "game/weapons/scopeScript.hpp"
#include "game/weapons/silencerScript.hpp"
#include "game/weapons/explosionDmg.hpp"
#include "game/weapons/gunScript.hpp"
#include "game/weapons/projectile.hpp"
#include "game/weapons/projectileLauncher.hpp"
#include "game/weapons/wepItems.hpp"
#include "game/weapons/wepManager.hpp"
#include "game/weapons/wepPickup.hpp"
#include "game/misc/GameTextures.hpp"

namespace zen {

namespace {

using kit::part;
using synth::SoundId;
constexpr int kLayer = 9;

struct Looks {
    MaterialRef metal = Material::make("GunMetal", {0.17f, 0.17f, 0.19f, 1}, textures::metal(128, 11));
    MaterialRef wood = Material::make("GunWood", {0.45f, 0.28f, 0.15f, 1}, textures::noise(64, 12, {0.45f, 0.28f, 0.15f, 1}));
    MaterialRef olive = Material::make("GunOlive", {0.30f, 0.34f, 0.22f, 1});
    MaterialRef tan = Material::make("GunTan", {0.62f, 0.52f, 0.36f, 1});
    MaterialRef lens = Material::make("Lens", {0.2f, 0.5f, 0.7f, 1});
    MaterialRef blade = Material::make("Blade", {0.8f, 0.82f, 0.85f, 1});
    MaterialRef pickupBase = Material::make("PickupBase", {0.62f, 0.42f, 0.12f, 1});
};

const Looks& looks() {
    static const Looks l;
    return l;
}

// Weapons and effects cast no shadow: the view model is drawn by its own camera, and a flash or a puff of
// dust would only darken the floor under it.
constexpr ShadowCasting kNoShadow = ShadowCasting::Off;

MeshRenderer& draw(GameObject& g, MeshRef mesh, const MaterialRef& material) {
    return kit::draw(g, std::move(mesh), material, kNoShadow);
}

void piece(GameObject& model, const char* name, const vec3& at, MeshRef mesh, const MaterialRef& m,
           const vec3& euler = vec3{0}) {
    kit::piece(model, name, at, std::move(mesh), m, euler, kNoShadow);
}

void barrel(GameObject& model, const char* name, const vec3& at, float radius, float length, const MaterialRef& m) {
    kit::tube(model, name, at, radius, length, m, kNoShadow);
}

// The gun clips move the model, not the gun's root, so the rays and the muzzle stay where the view looks.
PoseTrack slide(std::vector<Keyframe<vec3>> keys) { return kit::slide("Model", std::move(keys)); }
PoseTrack swing(std::vector<Keyframe<quat>> keys) { return kit::swing("Model", std::move(keys)); }

struct Timing {
    float shoot, reload, draw;
};

// Shot: a kick back and up that settles within the clip; reload: the gun tips over and back; draw: it
// rises from below the view.
void addClips(GameObject& root, const std::string& prefix, const Timing& t, Animation& anim,
              AnimationClipRef& shoot, AnimationClipRef& reload, AnimationClipRef& drawClip, float kick) {
    shoot = makeClip(prefix + "_shoot", t.shoot, WrapMode::Once,
                     {slide({{0, {0, 0, 0}}, {t.shoot * 0.3f, {0, 0.01f * kick, -0.04f * kick}}, {t.shoot, {0, 0, 0}}}),
                      swing({{0, math::identity}, {t.shoot * 0.3f, math::euler(-6 * kick, 0, 0)}, {t.shoot, math::identity}})});
    reload = makeClip(prefix + "_reload", t.reload, WrapMode::Once,
                      {swing({{0, math::identity},
                              {t.reload * 0.2f, math::euler(25, 0, -35)},
                              {t.reload * 0.8f, math::euler(25, 0, -35)},
                              {t.reload, math::identity}}),
                       slide({{0, {0, 0, 0}}, {t.reload * 0.5f, {0, -0.06f, 0}}, {t.reload, {0, 0, 0}}})});
    drawClip = makeClip(prefix + "_draw", t.draw, WrapMode::Once,
                        {slide({{0, {0, -0.3f, 0}}, {t.draw, {0, 0, 0}}}),
                         swing({{0, math::euler(40, 0, 0)}, {t.draw, math::identity}})});
    for (const auto& c : {shoot, reload, drawClip}) anim.addClip(c);
    (void)root;
}

struct GunTuning {
    const char* name;
    const char* displayName;
    int clipSize, magazines, lowDamage, maxDamage;
    bool singleShot;
    float rateOfFire, accuracy;
    int pellets;
    Timing timing;
    SoundId sound;
    float kick;
    int price;
};

// The shop's guns, in the gun selection order, then the secondary.
const std::array<GunTuning, WeaponTemplates::kGunCount + 1>& tunings() {
    static const std::array<GunTuning, WeaponTemplates::kGunCount + 1> s = {{
        {"Aks", "Aks-74u", 30, 6, 25, 40, false, 0.1f, 0.3f, 0, {0.08f, 2.0f, 0.45f}, SoundId::RifleShot, 1.0f, 0},
        {"Mp5", "MP-5", 32, 6, 18, 30, false, 0.07f, 0.4f, 0, {0.06f, 1.6f, 0.4f}, SoundId::SmgShot, 0.7f, 300},
        {"Shotgun", "Pump Shotgun", 8, 5, 15, 25, true, 0.8f, 0.0f, WeaponTemplates::kShotgunPellets,
         {0.8f, 2.4f, 0.5f}, SoundId::ShotgunShot, 2.0f, 600},
        {"Sniper", "Marksman Rifle", 5, 5, 90, 120, true, 1.2f, 0.0f, 0, {1.2f, 2.8f, 0.6f}, SoundId::SniperShot, 2.5f,
         1000},
        {"Minigun", "Minigun", 100, 3, 15, 25, false, 0.05f, 0.6f, 0, {0.045f, 3.5f, 0.8f}, SoundId::MinigunShot, 0.4f,
         1500},
        {"Pistol", "Pistol", 12, 8, 20, 35, true, 0.25f, 0.1f, 0, {0.2f, 1.4f, 0.35f}, SoundId::PistolShot, 1.2f, 0},
    }};
    return s;
}

int checkedIndex(int index, int count, const char* what) {
    if (index >= 0 && index < count) return index;
    log::warn("WeaponTemplates: {} {} does not exist; using 0", what, index);
    return 0;
}

// Each gun gets its own silhouette so the player tells them apart at a glance.
void buildModel(GameObject& model, int index) {
    const Looks& l = looks();
    switch (index) {
        case 0:  // a short rifle with a wooden stock and a curved magazine
            piece(model, "Receiver", {0, 0, 0}, Mesh::box({0.07f, 0.1f, 0.38f}), l.metal);
            piece(model, "Stock", {0, -0.03f, -0.28f}, Mesh::box({0.06f, 0.11f, 0.22f}), l.wood);
            piece(model, "Handguard", {0, -0.01f, 0.22f}, Mesh::box({0.075f, 0.07f, 0.14f}), l.wood);
            piece(model, "Magazine", {0, -0.12f, 0.07f}, Mesh::box({0.05f, 0.15f, 0.07f}), l.metal, {-15, 0, 0});
            barrel(model, "Barrel", {0, 0.02f, 0.38f}, 0.014f, 0.22f, l.metal);
            break;
        case 1:  // compact, olive, a straight magazine ahead of the grip
            piece(model, "Receiver", {0, 0, 0}, Mesh::box({0.06f, 0.09f, 0.3f}), l.olive);
            piece(model, "Stock", {0, 0, -0.2f}, Mesh::box({0.02f, 0.07f, 0.14f}), l.metal);
            piece(model, "Magazine", {0, -0.12f, 0.05f}, Mesh::box({0.035f, 0.16f, 0.05f}), l.metal);
            barrel(model, "Barrel", {0, 0.01f, 0.22f}, 0.02f, 0.14f, l.metal);
            break;
        case 2:  // long tube magazine under the barrel, pump grip
            piece(model, "Receiver", {0, 0, 0}, Mesh::box({0.07f, 0.1f, 0.28f}), l.metal);
            piece(model, "Stock", {0, -0.03f, -0.28f}, Mesh::box({0.06f, 0.12f, 0.28f}), l.wood);
            barrel(model, "Barrel", {0, 0.03f, 0.4f}, 0.02f, 0.55f, l.metal);
            barrel(model, "Tube", {0, -0.02f, 0.33f}, 0.017f, 0.42f, l.metal);
            piece(model, "Pump", {0, -0.02f, 0.3f}, Mesh::box({0.065f, 0.06f, 0.14f}), l.wood);
            break;
        case 3:  // tan marksman rifle with a scope
            piece(model, "Receiver", {0, 0, 0}, Mesh::box({0.06f, 0.09f, 0.45f}), l.tan);
            piece(model, "Stock", {0, -0.02f, -0.35f}, Mesh::box({0.06f, 0.13f, 0.28f}), l.tan);
            barrel(model, "Barrel", {0, 0.02f, 0.55f}, 0.012f, 0.6f, l.metal);
            piece(model, "Magazine", {0, -0.09f, 0.05f}, Mesh::box({0.045f, 0.08f, 0.08f}), l.metal);
            break;
        default:  // six barrels around a drum and a big box magazine
            piece(model, "Housing", {0, 0, 0}, Mesh::box({0.14f, 0.14f, 0.3f}), l.olive);
            piece(model, "Ammo box", {0.1f, -0.1f, -0.05f}, Mesh::box({0.1f, 0.12f, 0.16f}), l.metal);
            for (int i = 0; i < 6; ++i) {
                const float a = static_cast<float>(i) * math::pi / 3.0f;
                piece(model, ("Barrel" + std::to_string(i)).c_str(), {std::cos(a) * 0.04f, std::sin(a) * 0.04f, 0.35f},
                      Mesh::cylinder(0.012f, 0.45f, 8), l.metal, {90, 0, 0});
            }
            break;
    }
}

float muzzleZ(int index) {
    static constexpr float z[] = {0.5f, 0.3f, 0.68f, 0.86f, 0.58f, 0.22f};
    return z[index];
}

// The gun's catalogue record with the skins it can wear, and the skin painter over its model. Nothing in
// the game writes a skin choice yet, so the gun keeps its own look until one is stored.
void addSkins(GameObject& root, GameObject& model, const std::string& name, const std::string& displayName) {
    auto& item = root.addComponent<wepItem>();
    item.prefabName = name;
    item.displayName = displayName;
    GameObject& skins = part(root, "Skins", {0, 0, 0});
    for (size_t i = 0; i < WeaponTemplates::kSkinNames.size(); ++i) {
        auto& skin = part(skins, WeaponTemplates::kSkinNames[i], {0, 0, 0}).addComponent<skinItem>();
        skin.textureToApply = WeaponTemplates::skinTextures()[i];
        skin.tileSize = {4, 4};
        item.customSkins.emplace_back(&skin);
    }
    auto& painter = root.addComponent<skinMan>();
    painter.myItem = &item;
    for (MeshRenderer* r : model.getComponentsInChildren<MeshRenderer>(true)) painter.meshesToPaint.emplace_back(r);
}

void buildGunFrom(GameObject& root, int index) {
    const GunTuning& s = tunings()[static_cast<size_t>(index)];
    root.setName(s.name);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 0;
    GameObject& model = part(root, "Model", {0, 0, 0});
    buildModel(model, index);
    if (index == 5) {  // the pistol
        piece(model, "Slide", {0, 0.02f, 0.05f}, Mesh::box({0.04f, 0.04f, 0.2f}), looks().metal);
        piece(model, "Grip", {0, -0.06f, -0.02f}, Mesh::box({0.035f, 0.1f, 0.05f}), looks().olive, {-12, 0, 0});
    }
    GameObject& muzzle = part(model, "Muzzle", {0, 0.02f, muzzleZ(index)});
    GameObject& forward = part(root, "Forward", {0, 0, 0});
    addSkins(root, model, s.name, s.displayName);

    auto& anim = root.addComponent<Animation>();
    anim.playAutomatically = false;
    auto& gun = root.addComponent<gunScript>();
    addClips(root, s.name, s.timing, anim, gun.shoot, gun.reload, gun.draw, s.kick);
    gun.anim = &anim;
    gun.clipSize = s.clipSize;
    gun.ammo = s.clipSize;
    gun.magazines = s.magazines;
    gun.lowDamage = s.lowDamage;
    gun.maxDamage = s.maxDamage;
    gun.singleShot = s.singleShot;
    gun.rateOfFire = s.rateOfFire;
    gun.accuracy = s.accuracy;
    gun.recoilAmnt = 0.1f * s.kick;
    gun.recoilShake = 2.0f + 2.0f * s.kick;
    gun.forward = &forward.transform();
    gun.muzzle = &muzzle.transform();
    gun.muzzleFlash = WeaponTemplates::muzzleFlash();
    gun.groundHit = WeaponTemplates::groundHit();
    gun.bloodHit = WeaponTemplates::bloodHit();
    gun.hitMarker = textures::hitMarker();
    gun.shootSFX = synth::clip(s.sound);
    gun.reloadSFX = synth::clip(SoundId::Reload);
    gun.drawSFX = synth::clip(SoundId::WeaponDraw);
    gun.emptySFX = synth::clip(SoundId::EmptyClick);
    for (int i = 0; i < s.pellets; ++i) {
        // A fixed cone: a ring of seven around one straight down the barrel.
        GameObject& p = part(forward, "Pellet" + std::to_string(i), {0, 0, 0});
        if (i > 0) {
            const float a = static_cast<float>(i - 1) * 2.0f * math::pi / 7.0f;
            p.transform().setLocalEulerAngles({std::sin(a) * 3.0f, std::cos(a) * 3.0f, 0});
        }
        gun.pelletSpawns.push_back(&p.transform());
    }
    if (index == 3) {  // the sniper's sight is an attachment with its own aiming
        GameObject& scope = part(model, "Scope", {0, 0.08f, 0.05f});
        barrel(scope, "Tube", {0, 0, 0}, 0.022f, 0.28f, looks().metal);
        piece(scope, "Lens", {0, 0, 0.141f}, Mesh::box({0.04f, 0.04f, 0.002f}), looks().lens);
        auto& sight = scope.addComponent<scopeScript>();
        sight.newAimPos = {0, -0.16f, 0.3f};
        sight.newFOV = 20;
        sight.scopeTexOptional = textures::scopeOverlay();
        sight.objectsToDisable = {&model};
        GameObject& suppressor = part(model, "Suppressor", {0, 0.02f, 0.95f});
        barrel(suppressor, "Can", {0, 0, 0}, 0.022f, 0.18f, looks().metal);
        auto& silencer = suppressor.addComponent<silencerScript>();
        silencer.weapon = &gun;
        silencer.silencedGunshot = synth::clip(SoundId::SilencedShot);
        silencer.silencedMuzzleFlash = EffectTemplates::silencedFlash();
        auto& attach = root.addComponent<attachMan>();
        attach.defaultSight = &scope;
        attach.sightAttachments = {&scope};
        attach.barrelAttachments = {&suppressor};
    }
}

PrefabRef gunPrefab(int index) {
    static std::array<PrefabRef, WeaponTemplates::kGunCount + 1> cache;
    auto& p = cache[static_cast<size_t>(index)];
    if (!p) p = makePrefab(tunings()[static_cast<size_t>(index)].name, [index](GameObject& root) { buildGunFrom(root, index); });
    return p;
}

void buildLauncherFrom(GameObject& root) {
    const Looks& l = looks();
    root.setName(WeaponTemplates::kLauncherName);
    root.addComponent<AudioSource>().spatialBlend = 0;
    GameObject& model = part(root, "Model", {0, 0, 0});
    barrel(model, "Tube", {0, 0, 0.1f}, 0.05f, 0.8f, l.olive);
    piece(model, "Grip", {0, -0.08f, 0}, Mesh::box({0.04f, 0.1f, 0.05f}), l.metal);
    piece(model, "Sight", {-0.06f, 0.05f, 0.1f}, Mesh::box({0.02f, 0.05f, 0.05f}), l.metal);
    GameObject& muzzle = part(model, "Muzzle", {0, 0, 0.52f});
    // Rounds leave ahead of the character's capsule so they never touch their own shooter.
    GameObject& forward = part(root, "Forward", {0, 0, 0.9f});

    auto& anim = root.addComponent<Animation>();
    anim.playAutomatically = false;
    auto& launcher = root.addComponent<projectileLauncher>();
    addClips(root, "Launcher", {1.0f, 2.5f, 0.6f}, anim, launcher.shoot, launcher.reload, launcher.draw, 2.0f);
    launcher.anim = &anim;
    launcher.projectile = WeaponTemplates::rocket();
    launcher.forward = &forward.transform();
    launcher.muzzle = &muzzle.transform();
    launcher.muzzleFlash = WeaponTemplates::muzzleFlash();
    launcher.shootSFX = synth::clip(SoundId::LauncherThump);
    launcher.reloadSFX = synth::clip(SoundId::Reload);
    launcher.drawSFX = synth::clip(SoundId::WeaponDraw);
    launcher.emptySFX = synth::clip(SoundId::EmptyClick);
}

}  // namespace

PrefabRef WeaponTemplates::gun(int index) { return gunPrefab(checkedIndex(index, kGunCount, "shop gun")); }
PrefabRef WeaponTemplates::pistol() { return gunPrefab(kGunCount); }

void WeaponTemplates::buildGun(GameObject& root, int index) { buildGunFrom(root, checkedIndex(index, kGunCount, "shop gun")); }
void WeaponTemplates::buildPistol(GameObject& root) { buildGunFrom(root, kGunCount); }
void WeaponTemplates::buildLauncher(GameObject& root) { buildLauncherFrom(root); }

PrefabRef WeaponTemplates::launcher() {
    static const PrefabRef p = makePrefab(kLauncherName, buildLauncherFrom);
    return p;
}

PrefabRef WeaponTemplates::explosion() {
    static const PrefabRef p = makePrefab("Explosion", [](GameObject& root) {
        auto& source = root.addComponent<AudioSource>();
        source.clip = synth::clip(SoundId::Explosion);
        source.spatialBlend = 1;
        source.minDistance = 5;
        source.playOnAwake = true;
        auto& blast = root.addComponent<explosionDmg>();
        blast.look = EffectTemplates::explosion();
        blast.lookSeconds = EffectTemplates::kExplosionSeconds;
    });
    return p;
}

namespace {
void buildRound(GameObject& root, MeshRef mesh, const MaterialRef& m, float radius, float mass, bool gravity,
                float launchForce) {
    draw(part(root, "Body", {0, 0, 0}), std::move(mesh), m);
    auto& rb = root.addComponent<Rigidbody>();
    rb.setMass(mass);
    rb.setUseGravity(gravity);
    root.addComponent<SphereCollider>().setRadius(radius);
    auto& round = root.addComponent<projectile>();
    round.impactPrefab = WeaponTemplates::explosion();
    round.launchForce = launchForce;
}
}  // namespace

PrefabRef WeaponTemplates::rocket() {
    // One physics step of this force sends the round off at about 40 units a second.
    static const PrefabRef p = makePrefab("Rocket", [](GameObject& root) {
        buildRound(root, Mesh::capsule(0.05f, 0.3f, 8, 2), looks().olive, 0.06f, 1.0f, false, 2000.0f);
        root.transform().find("Body")->setLocalEulerAngles({90, 0, 0});
    });
    return p;
}

PrefabRef WeaponTemplates::grenade() {
    // Heavy enough that the rig's throw impulse makes a lob of about 16 units a second.
    static const PrefabRef p = makePrefab("Grenade", [](GameObject& root) {
        buildRound(root, Mesh::sphere(0.07f, 10, 6), looks().olive, 0.07f, 12.0f, true, 0.0f);
    });
    return p;
}

PrefabRef WeaponTemplates::muzzleFlash() { return EffectTemplates::muzzleFlash(); }

PrefabRef WeaponTemplates::groundHit() { return EffectTemplates::impact(); }

PrefabRef WeaponTemplates::bloodHit() { return EffectTemplates::bloodHit(); }

PrefabRef WeaponTemplates::knifeArms() {
    static const PrefabRef p = makePrefab("KnifeArms", [](GameObject& root) {
        GameObject& knife = part(root, "Knife", {0.15f, -0.6f, 0.3f});
        piece(knife, "Blade", {0, 0, 0.1f}, Mesh::box({0.01f, 0.03f, 0.18f}), looks().blade);
        piece(knife, "Handle", {0, 0, -0.03f}, Mesh::box({0.025f, 0.035f, 0.09f}), looks().wood);
        GameObject& nade = part(root, "GrenadeHand", {0.15f, -0.6f, 0.3f});
        draw(nade, Mesh::sphere(0.05f, 10, 6), looks().olive);
        for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) r->gameObject().setLayer(kLayer);
        auto& anim = root.addComponent<Animation>();
        anim.playAutomatically = false;
        PoseTrack swipeMove{"Knife", {{0, {0.15f, -0.6f, 0.3f}}, {0.1f, {0.25f, -0.05f, 0.35f}},
                                      {0.3f, {-0.15f, -0.12f, 0.45f}}, {0.5f, {0.15f, -0.6f, 0.3f}}}, {}, {}};
        PoseTrack swipeTurn{"Knife", {}, {{0, math::identity}, {0.1f, math::euler(0, 40, -20)},
                                          {0.3f, math::euler(0, -50, 30)}, {0.5f, math::identity}}, {}};
        PoseTrack throwMove{"GrenadeHand", {{0, {0.15f, -0.6f, 0.3f}}, {0.3f, {0.2f, 0.05f, 0.1f}},
                                            {0.5f, {0.05f, 0.0f, 0.6f}}, {0.8f, {0.15f, -0.6f, 0.3f}}}, {}, {}};
        anim.addClip(makeClip("knife_swipe", 0.5f, WrapMode::Once, {swipeMove, swipeTurn}));
        anim.addClip(makeClip("grenade_throw", 0.8f, WrapMode::Once, {throwMove}));
    });
    return p;
}

PrefabRef WeaponTemplates::pickup(int index) {
    static std::array<PrefabRef, kGunCount + 1> cache;
    if (index != kGunCount) index = checkedIndex(index, kGunCount, "pickup gun");
    auto& p = cache[static_cast<size_t>(index)];
    if (p) return p;
    const bool isLauncher = index == kGunCount;
    const std::string name = isLauncher ? kLauncherName : tunings()[static_cast<size_t>(index)].name;
    p = makePrefab(name + "Pickup", [index, isLauncher, name](GameObject& root) {
        auto& trigger = root.addComponent<SphereCollider>();
        trigger.setRadius(kPickupRadius);
        trigger.setIsTrigger(true);
        auto& source = root.addComponent<AudioSource>();
        source.spatialBlend = 1;
        auto& item = root.addComponent<wepItem>();
        item.prefabName = name;
        item.displayName = isLauncher ? "Rocket Launcher" : tunings()[static_cast<size_t>(index)].displayName;
        if (isLauncher) {
            item.clipSize = 6;
            item.maxDamage = 120;
            item.cost = kLauncherPrice;
        } else {
            const GunTuning& s = tunings()[static_cast<size_t>(index)];
            item.clipSize = s.clipSize;
            item.maxDamage = s.maxDamage;
            item.cost = s.price;
        }
        // A matt amber disc under the weapon marks it as something to take, on a dark floor and a pale
        // one alike, without shining; the weapon turns slowly above it.
        GameObject& base = part(root, "Base", {0, 0.02f, 0});
        kit::draw(base, Mesh::cylinder(0.45f, 0.03f, 20), looks().pickupBase, ShadowCasting::Off);
        GameObject& turntable = part(root, "Turntable", {0, 0.3f, 0});
        turntable.addComponent<RotateAround>().speed = 45;
        GameObject& model = part(turntable, "Model", {0, 0, 0});
        model.transform().setLocalEulerAngles({0, 0, 90});
        if (isLauncher) {
            barrel(model, "Tube", {0, 0, 0}, 0.05f, 0.8f, looks().olive);
            piece(model, "Grip", {0.08f, 0, 0}, Mesh::box({0.1f, 0.04f, 0.05f}), looks().metal);
        } else {
            buildModel(model, index);
        }
        for (MeshRenderer* r : model.getComponentsInChildren<MeshRenderer>(true))
            r->shadowCastingMode = ShadowCasting::On;
        auto& pick = root.addComponent<wepPickup>();
        pick.wepInfo = &item;
        pick.pickSFX = synth::clip(SoundId::MagIn);
        pick.buySFX = synth::clip(SoundId::UiClick);
    });
    return p;
}

const std::vector<TextureRef>& WeaponTemplates::skinTextures() {
    static const std::vector<TextureRef> list = [] {
        const Color bases[] = {{0.66f, 0.56f, 0.40f, 1}, {0.30f, 0.38f, 0.24f, 1}, {0.42f, 0.44f, 0.48f, 1}};
        std::vector<TextureRef> out;
        for (size_t i = 0; i < kSkinNames.size(); ++i)
            out.push_back(kit::renamed(kSkinNames[i], textures::noise(64, 40 + static_cast<uint32_t>(i), bases[i], 0.35f)));
        return out;
    }();
    return list;
}

const std::vector<MaterialRef>& WeaponTemplates::skinMaterials(const MaterialRef& own) {
    static std::map<const Material*, std::vector<MaterialRef>> cache;
    auto& list = cache[own.get()];
    if (list.empty()) {
        list.push_back(own);
        for (const TextureRef& t : skinTextures()) {
            MaterialRef m = own ? own->clone() : Material::make(t->name(), colors::white);
            m->mainTexture = t;
            m->color = colors::white;
            m->textureScale = vec2{4};
            list.push_back(std::move(m));
        }
    }
    return list;
}

std::vector<Ref<GameObject>> WeaponTemplates::buildHeadgear(GameObject& head, float r) {
    auto make = [](const char* name, Color color, float roughness) {
        auto m = Material::make(name, color);
        m->roughness = roughness;
        return m;
    };
    static const MaterialRef cap = make("Cap", {0.30f, 0.34f, 0.24f, 1}, 0.9f);
    static const MaterialRef beret = make("Beret", {0.46f, 0.10f, 0.12f, 1}, 0.95f);
    static const MaterialRef helmet = make("Helmet", {0.34f, 0.37f, 0.27f, 1}, 0.7f);
    static const MeshRef capMesh = humanoid::patrolCap(r), beretMesh = humanoid::beret(r), helmetMesh = humanoid::helmet(r);
    std::vector<Ref<GameObject>> items;
    GameObject& c = part(head, kHeadgear[0], {0, 0, 0});
    kit::piece(c, "Crown", {0, 0, 0}, capMesh, cap, vec3{0}, ShadowCasting::On);
    GameObject& b = part(head, kHeadgear[1], {0, 0, 0});
    kit::piece(b, "Felt", {0, 0, 0}, beretMesh, beret, vec3{0}, ShadowCasting::On);
    GameObject& h = part(head, kHeadgear[2], {0, 0, 0});
    kit::piece(h, "Shell", {0, 0, 0}, helmetMesh, helmet, vec3{0}, ShadowCasting::On);
    for (GameObject* g : {&c, &b, &h}) {
        g->setActive(false);
        items.emplace_back(g);
    }
    return items;
}

PrefabRef WeaponTemplates::skinShowcase() {
    static const PrefabRef p = makePrefab("GunSkinShowcase", [](GameObject& root) {
        auto& row = root.addComponent<GunSkins>();
        // The rifle in its own look, then once per skin, in one place: the row shows the chosen one.
        for (size_t i = 0; i <= kSkinNames.size(); ++i) {
            GameObject& gun = part(root, i == 0 ? "Standard" : kSkinNames[i - 1], {0, 0, 0});
            gun.transform().setLocalEulerAngles({0, 90, 0});
            buildModel(gun, 0);
            if (i > 0)
                for (MeshRenderer* r : gun.getComponentsInChildren<MeshRenderer>(true))
                    r->setMaterial(skinMaterials(r->material())[i]);
            row.guns.emplace_back(&gun);
        }
        // The marksman rifle beside the row; Space gives it the winter finish.
        GameObject& sniper = part(root, "Marksman", {0, 0, -0.35f});
        sniper.transform().setLocalEulerAngles({0, 90, 0});
        buildModel(sniper, 3);
        auto& swap = root.addComponent<SniperTexture>();
        GunSkin record;
        const TextureRef winter = kit::renamed("Winter", textures::noise(64, 47, {0.86f, 0.88f, 0.90f, 1}, 0.2f));
        for (MeshRenderer* r : sniper.getComponentsInChildren<MeshRenderer>(true)) {
            // Its own materials: the swap changes textures in place and must not repaint every gun.
            if (r->material()) r->setMaterial(r->material()->clone());
            record.mesh.emplace_back(r);
            record.mat.push_back(winter);
        }
        swap.attributes.push_back(std::move(record));
    });
    return p;
}

GameObject& WeaponTemplates::buildRig(GameObject& parent, const RigLinks& links) {
    // The rig is a fresh child made inside a construction scope, so nothing wakes before it is wired even
    // when the parent is already live.
    World::ConstructionScope scope(parent.world());
    GameObject& holder = parent.addChild(kRigName);
    auto& manager = holder.addComponent<wepManager>();
    auto aimAt = [&](GameObject& weapon) {
        if (!links.aim) return;
        if (auto* gun = weapon.getComponent<gunScript>()) gun->forward = links.aim;
    };
    for (int i = 0; i < kGunCount; ++i) {
        GameObject& g = holder.addChild(tunings()[static_cast<size_t>(i)].name);
        buildGunFrom(g, i);
        aimAt(g);
        if (auto* gun = g.getComponent<gunScript>()) gun->recoilScript = links.recoil;
        if (auto* sight = g.getComponentInChildren<scopeScript>(true)) sight->wepAim = links.aiming;
        g.setActive(false);
        manager.primaries.push_back(&g);
    }
    GameObject& launcherObj = holder.addChild(kLauncherName);
    buildLauncherFrom(launcherObj);
    launcherObj.getComponent<projectileLauncher>()->recoilScript = links.recoil;
    launcherObj.setActive(false);
    manager.primaries.push_back(&launcherObj);

    GameObject& pistolObj = holder.addChild(kPistolName);
    buildGunFrom(pistolObj, kGunCount);
    aimAt(pistolObj);
    pistolObj.getComponent<gunScript>()->recoilScript = links.recoil;
    pistolObj.setActive(false);
    manager.secondary = &pistolObj;

    GameObject& arms = holder.addChild("KnifeArms");
    knifeArms()->build(arms);
    auto* armsAnim = arms.getComponent<Animation>();
    manager.knifeAm = armsAnim;
    manager.knifeSwipe = armsAnim->state("knife_swipe")->clip;
    manager.grenadeThrow = armsAnim->state("grenade_throw")->clip;
    GameObject& throwPoint = part(holder, "ThrowPosition", {0.1f, 0.0f, 0.9f});
    manager.throwPosition = &throwPoint.transform();
    manager.grenade = grenade();
    manager.bloodHit = bloodHit();
    manager.knifeSound = synth::clip(SoundId::KnifeHit);
    manager.swingSFX = synth::clip(SoundId::KnifeSwipe);
    manager.throwSFX = synth::clip(SoundId::KnifeSwipe);
    // One pair of read-outs for every weapon: only the drawn one updates, so the pair shows what is held.
    for (auto* gun : holder.getComponentsInChildren<gunScript>(true)) {
        gun->curAmmoUI = links.curAmmoUI;
        gun->magazinesUI = links.magazinesUI;
    }
    for (auto* launcher : holder.getComponentsInChildren<projectileLauncher>(true)) {
        launcher->curAmmoUI = links.curAmmoUI;
        launcher->magazinesUI = links.magazinesUI;
    }
    manager.recoilScript = links.recoil;
    return holder;
}

}  // namespace zen
