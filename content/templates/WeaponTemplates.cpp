/*
 * Builds the guns, launcher, knife, grenade, rounds, pickups, skins and headgear from generated
 * meshes, materials and pose clips, and wires them to the components that run them. One gun index
 * selects a row of tunings(), a shape from gunModel(), a muzzle distance and a place in the rig,
 * so those tables must keep the same order. buildGunFrom() turns an index into a finished gun,
 * either inside a cached prefab or straight into the child objects that buildRig() makes. Meshes,
 * materials and prefabs live in function-local statics, made on first use and shared afterwards,
 * so changing one in place shows on whatever uses it. Links to the player, such as recoil, aim and
 * ammunition read-outs, are filled in by buildRig() alone.
 */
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
#include "content/templates/GunShapes.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/static_bake.hpp"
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
// knifeArms() moves its own renderers to this layer. The gun and launcher builders set no layer,
// so whoever places those weapons has to do it.
constexpr int kLayer = 9;

// Weapons and effects cast no shadow: the view model is drawn by its own camera, and a flash or a puff of
// dust would only darken the floor under it.
constexpr ShadowCasting kNoShadow = ShadowCasting::Off;

// Fixes the shadow mode to off for weapon parts. A caller that wants shadows must switch them on
// again afterwards, as pickup() does for its model.
MeshRenderer& draw(GameObject& g, MeshRef mesh, const MaterialRef& material) {
    return kit::draw(g, std::move(mesh), material, kNoShadow);
}

void piece(GameObject& model, const char* name, const vec3& at, MeshRef mesh, const MaterialRef& m,
           const vec3& euler = vec3{0}) {
    kit::piece(model, name, at, std::move(mesh), m, euler, kNoShadow);
}

// The gun clips move the model, not the gun's root, so the rays and the muzzle stay where the view looks.
PoseTrack slide(std::vector<Keyframe<vec3>> keys) { return kit::slide("Model", std::move(keys)); }
// The track path is relative to the object that holds the Animation, so the object named "Model"
// has to be its direct child. Both builders that call addClips() set it up that way.
PoseTrack swing(std::vector<Keyframe<quat>> keys) { return kit::swing("Model", std::move(keys)); }

// Lengths of the three clips. In each row of tunings() the shoot length is no longer than
// rateOfFire, for example 0.08 against 0.1 for the Aks and 0.8 against 0.8 for the shotgun; keep
// it so when retuning.
struct Timing {
    float shoot, reload, draw;
};

// Shot: a kick back and up that settles within the clip; reload: the gun tips over and back; draw: it
// rises from below the view.
// `parts` moves the gun's own moving parts within the same clips: the slide or pump with each shot, the
// magazine out and back in during a reload.
struct PartTracks {
    // Extra tracks that addClips() appends to its own. Their key times must lie within the
    // matching clip's length, and their paths must name a child below Model, because Model itself
    // already has its tracks there.
    std::vector<PoseTrack> shoot, reload;
};

// Makes the three clips, hands them back through the reference arguments and registers the same
// clips with `anim`. The keys are absolute local poses that settle at zero, so Model must rest at
// its parent's origin; an offset for a gun belongs on the gun's root, where buildRig() puts it.
// `kick` scales only the shot.
void addClips(GameObject& root, const std::string& prefix, const Timing& t, Animation& anim,
              AnimationClipRef& shoot, AnimationClipRef& reload, AnimationClipRef& drawClip, float kick,
              const PartTracks& parts = {}) {
    // The kick peaks at 30% of the clip. For the Aks (shoot 0.08, kick 1) that is at 0.024, with
    // the model 0.01 up, 0.04 back and tipped 6 degrees; the shotgun's kick of 2 doubles those to
    // 0.02, 0.08 and 12.
    std::vector<PoseTrack> shootTracks = {
        slide({{0, {0, 0, 0}}, {t.shoot * 0.3f, {0, 0.01f * kick, -0.04f * kick}}, {t.shoot, {0, 0, 0}}}),
        swing({{0, math::identity}, {t.shoot * 0.3f, math::euler(-6 * kick, 0, 0)}, {t.shoot, math::identity}})};
    shootTracks.insert(shootTracks.end(), parts.shoot.begin(), parts.shoot.end());
    shoot = makeClip(prefix + "_shoot", t.shoot, WrapMode::Once, std::move(shootTracks));
    // The tilt is held from 20% to 80% of the clip, which frames the magazine's trip in
    // partTracks() from 25% to 75%. With a reload of 2.0 the gun is tipped from 0.4 to 1.6 and the
    // magazine moves between 0.5 and 1.5.
    std::vector<PoseTrack> reloadTracks = {swing({{0, math::identity},
                                                  {t.reload * 0.2f, math::euler(25, 0, -35)},
                                                  {t.reload * 0.8f, math::euler(25, 0, -35)},
                                                  {t.reload, math::identity}}),
                                           slide({{0, {0, 0, 0}}, {t.reload * 0.5f, {0, -0.06f, 0}}, {t.reload, {0, 0, 0}}})};
    reloadTracks.insert(reloadTracks.end(), parts.reload.begin(), parts.reload.end());
    reload = makeClip(prefix + "_reload", t.reload, WrapMode::Once, std::move(reloadTracks));
    // The draw takes no part tracks: slide, pump, magazine and barrels come up with the model as
    // one piece.
    drawClip = makeClip(prefix + "_draw", t.draw, WrapMode::Once,
                        {slide({{0, {0, -0.3f, 0}}, {t.draw, {0, 0, 0}}}),
                         swing({{0, math::euler(40, 0, 0)}, {t.draw, math::identity}})});
    // This has to follow the three assignments above, since the loop copies the references as they
    // stand at this point.
    for (const auto& c : {shoot, reload, drawClip}) anim.addClip(c);
    (void)root;
}

// One gun's numbers. `kick` feeds both the shot clip and the two recoil values in buildGunFrom(),
// `price` is read only by pickup(), and `pellets` of 0 means the gun gets no pellet spawn points.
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
    // The row order is a contract. gunModel(), muzzleZ() and heldAt() list their entries in the
    // same order, buildGunFrom() treats row 3 as the scoped rifle, and skinShowcase() asks for
    // rows 0 and 3 by number. The pistol sits last, at kGunCount. Inserting or moving a row means
    // changing all of those together.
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

// A bad index costs a warning and yields entry 0 rather than an out-of-range read. `count` itself
// is refused too, so gun(kGunCount) gives the Aks and not the pistol, which has its own entry
// points.
int checkedIndex(int index, int count, const char* what) {
    if (index >= 0 && index < count) return index;
    log::warn("WeaponTemplates: {} {} does not exist; using 0", what, index);
    return 0;
}

// ---- the models ----
// Each gun is built from its real parts (receiver, barrel, handguard, magazine, stock, grip, sights) in
// two or three finishes, gathered into a few meshes: "Receiver" (the steel), the furniture (wood, polymer
// or tan, which a skin repaints), and each part that moves on its own (magazine, slide, pump, barrels).
// Gun space: +Z along the barrel, the bore 0.02 above the origin.

namespace paint {
constexpr Color steel{0.27f, 0.28f, 0.30f, 1};
constexpr Color blued{0.16f, 0.165f, 0.18f, 1};
constexpr Color bright{0.5f, 0.51f, 0.53f, 1};  // worn edges, bolts, the blade
constexpr Color orange{0.95f, 0.42f, 0.06f, 1};  // the accent: sight beads and the grenade's ring
// On furniture the vertex colour only shades the material's colour: white leaves it as it is, and
// `panel` takes it down to 78%, so a wood red of 0.50 becomes 0.39. That keeps the inlays visible
// under a skin as well.
constexpr Color white{1, 1, 1, 1};
constexpr Color panel{0.78f, 0.78f, 0.78f, 1};    // darker inlays on furniture
constexpr Color rubber{0.28f, 0.28f, 0.28f, 1};
}  // namespace paint

// Takes the texture last and defaults it to none; most finishes here are a plain colour with their
// own roughness and metallic values.
MaterialRef finish(const char* name, Color color, float roughness, float metallic, TextureRef texture = nullptr) {
    MaterialRef m = Material::make(name, color, std::move(texture));
    m->roughness = roughness;
    m->metallic = metallic;
    return m;
}

// The one set of finishes that the weapons share. Assigning to a field of one of these materials
// would alter every gun wearing it, which is why skinMaterials() and skinShowcase() clone before
// they change anything.
struct Looks {
    // Steel takes its tones from the vertex colours; the furniture's colour is the material's, so a skin
    // that replaces it shows its own camo over the same shapes.
    MaterialRef metal = finish("GunMetal", colors::white, 0.35f, 0.7f);
    MaterialRef wood = finish("GunWood", {0.50f, 0.30f, 0.16f, 1}, 0.55f, 0.0f, textures::noise(64, 12, colors::white, 0.12f));
    MaterialRef polymer = finish("GunPolymer", {0.15f, 0.15f, 0.16f, 1}, 0.7f, 0.0f);
    MaterialRef olive = finish("GunOlive", {0.33f, 0.37f, 0.24f, 1}, 0.7f, 0.0f);
    MaterialRef tan = finish("GunTan", {0.66f, 0.56f, 0.40f, 1}, 0.75f, 0.0f);
    MaterialRef lens = finish("Lens", {0.16f, 0.36f, 0.50f, 1}, 0.1f, 0.3f);
    MaterialRef blade = finish("Blade", colors::white, 0.25f, 0.9f);
    MaterialRef painted = finish("GunPainted", colors::white, 0.65f, 0.1f);  // vertex-coloured rounds
    MaterialRef pickupBase = Material::make("PickupBase", {0.62f, 0.42f, 0.12f, 1});
};

// Built at the first call and kept until the program ends, so the addresses of its members that
// the gun models store stay valid.
const Looks& looks() {
    static const Looks l;
    return l;
}

using shapes::at;
using Pair = shapes::Builder::Pair;

// A part that moves on its own; it rests at the model's origin, its shape placed in gun space, so its
// clip tracks are offsets from zero. `painted`: made of the furniture, so a skin repaints it.
struct Moving {
    // Serves as the child's name under Model and as the key by which partTracks() picks the
    // motion. A name that partTracks() does not know is still drawn but gets no track.
    const char* name = nullptr;
    MeshRef mesh;
    // Points at a member of the static looks(). It must be set, because buildModel() dereferences
    // it without a test.
    const MaterialRef* material = nullptr;
    bool painted = false;
};

// Everything buildModel() needs to put one gun together. The steel and the furniture stay still
// within the model, while each entry of `moving` becomes a child of its own so that a clip can
// shift it.
struct GunModel {
    MeshRef steel;                  // "Receiver"
    MeshRef furniture;
    const char* furnitureName = "Furniture";
    // Required for every gun: buildModel() dereferences it unchecked, and null is only the value
    // before the model function fills it in.
    const MaterialRef* furnitureMaterial = nullptr;
    std::vector<Moving> moving;     // magazine, slide, pump, barrels
    // Positions in gun space. They are typed in by hand and do not follow the shapes, so a grip or
    // handguard that moves needs its hand mark moved too.
    vec3 rightHand{0}, leftHand{0};
    // A gun has a left mark under one name, either this default or kLeftGrip, which the minigun
    // and the pistol choose. Code that looks for the left hand has to allow for both.
    const char* leftHold = WeaponTemplates::kLeftHand;
    const char* leftParent = nullptr;  // the moving part the left hand rides on (the pump), if any
};

// Sights on a short rail: a rear notch and a front post with an orange bead.
void ironSights(shapes::Builder& s, float rearZ, float frontZ, float y) {
    s.box(at({0, y, rearZ}), {0.03f, 0.016f, 0.035f}, paint::blued);
    s.box(at({-0.01f, y + 0.012f, rearZ}), {0.008f, 0.012f, 0.02f}, paint::blued, 0.002f);
    s.box(at({0.01f, y + 0.012f, rearZ}), {0.008f, 0.012f, 0.02f}, paint::blued, 0.002f);
    s.box(at({0, y + 0.008f, frontZ}), {0.008f, 0.03f, 0.012f}, paint::blued, 0.002f);
    // The bead's centre lies 0.025 above the base height `y`, and the rear notch posts' centres
    // 0.012 above it, so the bead stands clear of the notch. The rifle passes 0.06, which puts its
    // bead at 0.085.
    s.box(at({0, y + 0.025f, frontZ}), {0.007f, 0.007f, 0.007f}, paint::orange, 0.0015f);
}

// `z` and `y` give the trigger's place and the underside the guard hangs from. It has a bottom bar
// and a front upright only; the gun's grip closes the back, so place it just ahead of one.
void triggerGuard(shapes::Builder& s, float z, float y) {
    s.box(at({0, y - 0.035f, z}), {0.01f, 0.008f, 0.075f}, paint::blued, 0.002f);
    s.box(at({0, y - 0.018f, z + 0.036f}), {0.01f, 0.035f, 0.008f}, paint::blued, 0.002f);
    s.box(at({0, y - 0.015f, z - 0.005f}, {12, 0, 0}), {0.006f, 0.026f, 0.008f}, paint::bright, 0.002f);
}

GunModel rifleModel() {  // a short rifle: wooden furniture, a gas tube over the barrel, a curved magazine
    GunModel g;
    // One builder for each mesh: `s` is steel that no skin touches, `f` is the furniture a skin
    // repaints, and `mag` stands apart because the reload clip moves it. Putting a shape in the
    // wrong builder changes what gets repainted or what moves. The other gun models split their
    // shapes on the same principle.
    shapes::Builder s, f, mag;
    s.box(at({0, 0, 0}), {0.062f, 0.085f, 0.36f}, paint::steel, 0.006f);
    s.box(at({0, 0.046f, -0.01f}), {0.054f, 0.02f, 0.32f}, paint::blued, 0.008f);  // dust cover
    s.box(at({0.033f, 0.012f, 0.06f}), {0.006f, 0.012f, 0.09f}, paint::bright, 0.002f);  // bolt carrier
    s.tube(at({0, 0.02f, 0.18f}), 0.011f, 0.28f, 12, paint::blued);
    // A tube starts at its given point and runs forward by its length, so this one ends at 0.44 +
    // 0.06 = 0.5, the distance muzzleZ() holds for the rifle.
    s.tube(at({0, 0.02f, 0.44f}), 0.016f, 0.06f, 12, paint::steel);  // muzzle brake
    s.tube(at({0, 0.056f, 0.17f}), 0.011f, 0.2f, 10, paint::steel);  // gas tube
    s.box(at({0, 0.038f, 0.385f}), {0.024f, 0.045f, 0.02f}, paint::steel);  // gas block
    ironSights(s, 0.14f, 0.42f, 0.06f);
    triggerGuard(s, -0.02f, -0.04f);
    s.box(at({0, -0.005f, -0.19f}), {0.05f, 0.07f, 0.03f}, paint::steel);  // stock trunnion
    // Furniture: handguard in two halves, a pistol grip, a stock that drops to the shoulder.
    f.box(at({0, 0.0f, 0.27f}), {0.068f, 0.058f, 0.17f}, paint::white, 0.012f);
    f.box(at({0, 0.058f, 0.25f}), {0.046f, 0.026f, 0.13f}, paint::white, 0.008f);
    for (int i = 0; i < 3; ++i)  // finger grooves
        f.box(at({0, -0.028f, 0.215f + 0.045f * static_cast<float>(i)}), {0.06f, 0.006f, 0.02f}, paint::panel, 0.002f);
    // The points of a slab read as (y, z) in gun space, given as pairs of opposite edges. Here the
    // grip runs from y -0.04 down to -0.15 while its front edge moves back from z -0.025 to
    // -0.055, which gives it its rake.
    f.slab(at({0, 0, 0}), {{{-0.04f, -0.025f}, {-0.04f, -0.085f}}, {{-0.15f, -0.055f}, {-0.15f, -0.12f}}}, 0.036f,
           paint::white, 0.006f);
    f.slab(at({0, 0, 0}), {{{0.032f, -0.205f}, {-0.04f, -0.205f}}, {{0.02f, -0.33f}, {-0.075f, -0.33f}},
                            {{0.006f, -0.47f}, {-0.118f, -0.47f}}},
           0.046f, paint::white, 0.006f);
    f.box(at({0, -0.056f, -0.478f}, {-10, 0, 0}), {0.05f, 0.13f, 0.016f}, paint::rubber, 0.004f);  // butt plate
    mag.slab(at({0, 0, 0}), {{{-0.04f, 0.10f}, {-0.04f, 0.04f}}, {{-0.11f, 0.125f}, {-0.11f, 0.058f}},
                              {{-0.17f, 0.165f}, {-0.168f, 0.09f}}, {{-0.215f, 0.21f}, {-0.205f, 0.13f}}},
             0.03f, paint::steel, 0.004f);
    // The ribs follow the magazine's curve by shifting forward as they go down: at y -0.08 the
    // centre is z 0.08 + 0.028 = 0.108, and at y -0.14 it is 0.129.
    for (float y : {-0.08f, -0.14f}) mag.box(at({0, y, 0.08f - y * 0.35f}, {-18, 0, 0}), {0.034f, 0.008f, 0.02f}, paint::blued, 0.002f);
    g.steel = s.build("RifleSteel");
    g.furniture = f.build("RifleWood");
    g.furnitureName = "Woodwork";
    g.furnitureMaterial = &looks().wood;
    g.moving.push_back({"Magazine", mag.build("RifleMagazine"), &looks().metal});
    // The right mark falls inside the pistol grip's slab, and the left one near the middle of the
    // handguard, whose lower half is centred at z 0.27.
    g.rightHand = {0, -0.085f, -0.072f};
    g.leftHand = {0, 0.0f, 0.275f};
    return g;
}

GunModel smgModel() {  // compact: a round upper receiver, slim handguard, a straight magazine, wire stock
    GunModel g;
    shapes::Builder s, f, mag;
    s.box(at({0, 0.012f, -0.01f}), {0.048f, 0.062f, 0.28f}, paint::steel, 0.012f);
    s.tube(at({0, 0.02f, 0.15f}), 0.012f, 0.15f, 12, paint::blued);
    // The barrel's tip ends at 0.265 + 0.035 = 0.3, matching muzzleZ(). A longer barrel needs that
    // table changed as well, or the flash appears inside the metal.
    s.tube(at({0, 0.02f, 0.265f}), 0.016f, 0.035f, 12, paint::steel);
    s.tube(at({0, 0.052f, 0.1f}), 0.009f, 0.15f, 10, paint::steel);  // cocking tube
    s.box(at({0.0f, 0.07f, 0.215f}), {0.032f, 0.038f, 0.02f}, paint::steel);  // front sight hood
    s.box(at({0, 0.086f, 0.215f}), {0.006f, 0.006f, 0.006f}, paint::orange, 0.0015f);
    s.box(at({0, 0.052f, -0.1f}), {0.026f, 0.022f, 0.024f}, paint::blued, 0.004f);  // rear drum
    s.box(at({-0.022f, 0.0f, -0.26f}), {0.008f, 0.012f, 0.22f}, paint::blued, 0.002f);  // stock struts
    s.box(at({0.022f, 0.0f, -0.26f}), {0.008f, 0.012f, 0.22f}, paint::blued, 0.002f);
    s.box(at({0, -0.03f, -0.37f}), {0.05f, 0.1f, 0.02f}, paint::blued, 0.004f);
    f.box(at({0, 0.0f, 0.175f}), {0.06f, 0.058f, 0.13f}, paint::white, 0.014f);
    f.box(at({0, -0.045f, -0.04f}), {0.044f, 0.03f, 0.13f}, paint::white, 0.006f);
    f.slab(at({0, 0, 0}), {{{-0.05f, -0.03f}, {-0.05f, -0.085f}}, {{-0.155f, -0.055f}, {-0.155f, -0.115f}}}, 0.036f,
           paint::white, 0.006f);
    triggerGuard(s, -0.01f, -0.05f);
    mag.slab(at({0, 0, 0}), {{{-0.02f, 0.09f}, {-0.02f, 0.052f}}, {{-0.12f, 0.1f}, {-0.12f, 0.062f}},
                              {{-0.22f, 0.118f}, {-0.22f, 0.078f}}},
             0.024f, paint::blued, 0.003f);
    g.steel = s.build("SmgSteel");
    g.furniture = f.build("SmgPolymer");
    g.furnitureName = "Polymer";
    g.furnitureMaterial = &looks().polymer;
    g.moving.push_back({"Magazine", mag.build("SmgMagazine"), &looks().metal});
    g.rightHand = {0, -0.1f, -0.07f};
    g.leftHand = {0, 0.0f, 0.18f};
    return g;
}

GunModel shotgunModel() {  // long barrel over a tube magazine, a wooden pump and stock
    GunModel g;
    // There is no magazine builder, as the tube under the barrel is fixed steel. The reload clip
    // therefore moves only the whole gun, and the pump is the one part with a track of its own.
    shapes::Builder s, f, pump;
    s.box(at({0, 0.0f, -0.02f}), {0.06f, 0.085f, 0.26f}, paint::steel, 0.006f);
    s.box(at({0.031f, 0.01f, -0.0f}), {0.004f, 0.03f, 0.08f}, paint::blued, 0.001f);  // ejection port
    s.tube(at({0, 0.02f, 0.11f}), 0.015f, 0.57f, 14, paint::blued);
    s.tube(at({0, -0.016f, 0.11f}), 0.013f, 0.5f, 12, paint::steel);
    s.tube(at({0, -0.016f, 0.6f}), 0.016f, 0.03f, 12, paint::bright);
    s.box(at({0, 0.0f, 0.61f}), {0.02f, 0.05f, 0.02f}, paint::steel);  // barrel clamp
    s.box(at({0, 0.04f, 0.66f}), {0.008f, 0.008f, 0.008f}, paint::orange, 0.002f);  // bead
    s.box(at({0, 0.046f, -0.02f}), {0.018f, 0.008f, 0.22f}, paint::blued, 0.002f);  // sighting rib
    triggerGuard(s, -0.04f, -0.04f);
    f.slab(at({0, 0, 0}), {{{0.03f, -0.15f}, {-0.045f, -0.15f}}, {{0.012f, -0.25f}, {-0.06f, -0.25f}},
                            {{0.0f, -0.33f}, {-0.085f, -0.33f}}, {{-0.005f, -0.5f}, {-0.13f, -0.5f}}},
           0.046f, paint::white, 0.007f);
    f.box(at({0, -0.068f, -0.508f}, {-8, 0, 0}), {0.05f, 0.135f, 0.02f}, paint::rubber, 0.005f);
    pump.box(at({0, -0.012f, 0.3f}), {0.058f, 0.052f, 0.17f}, paint::white, 0.014f);
    // Five ribs from z 0.24 to 0.36, evenly spaced about the pump's centre at 0.3. They are
    // slightly wider and taller than the pump body, so they stand out from it.
    for (int i = 0; i < 5; ++i)
        pump.box(at({0, -0.012f, 0.24f + 0.03f * static_cast<float>(i)}), {0.062f, 0.056f, 0.012f}, paint::panel, 0.004f);
    g.steel = s.build("ShotgunSteel");
    g.furniture = f.build("ShotgunWood");
    g.furnitureName = "Woodwork";
    g.furnitureMaterial = &looks().wood;
    // Marked as painted, so a skin covers the pump together with the stock; without the flag a
    // skinned shotgun would keep a plain wooden pump.
    g.moving.push_back({"Pump", pump.build("ShotgunPump"), &looks().wood, true});
    g.rightHand = {0, -0.035f, -0.2f};
    g.leftHand = {0, -0.012f, 0.3f};
    // Puts the left mark under the pump, so it travels with each stroke. The coordinates above can
    // stay in gun space because the pump rests at the model's origin.
    g.leftParent = "Pump";
    return g;
}

GunModel sniperModel() {  // a bolt-action rifle in a tan chassis, a rail for its scope, a fluted barrel
    GunModel g;
    shapes::Builder s, f, mag;
    s.tube(at({0, 0.02f, -0.13f}), 0.022f, 0.3f, 14, paint::steel, 0.005f);
    // Lathe points read as (distance along the axis, radius), and a radius of 0 at either end
    // closes the shape. The barrel narrows from 0.017 to 0.012 and ends at 0.17 + 0.63 = 0.8, a
    // little inside the muzzle brake that starts at 0.79, so no gap shows.
    s.lathe(at({0, 0.02f, 0.17f}), {{0, 0.0f}, {0, 0.017f}, {0.5f, 0.013f}, {0.63f, 0.012f}, {0.63f, 0.0f}}, 12,
            paint::blued);
    s.tube(at({0, 0.02f, 0.79f}), 0.017f, 0.07f, 12, paint::steel);  // muzzle brake
    // This gun has a bare rail and no iron sights. The scope is added by buildGunFrom(), so copies
    // made by buildModel() alone, on a pickup or in the showcase, come without one.
    s.box(at({0, 0.048f, 0.02f}), {0.024f, 0.012f, 0.26f}, paint::blued, 0.003f);  // rail
    for (int i = 0; i < 8; ++i)
        s.box(at({0, 0.055f, -0.085f + 0.03f * static_cast<float>(i)}), {0.026f, 0.004f, 0.012f}, paint::steel, 0.001f);
    s.box(at({0.04f, 0.015f, -0.06f}), {0.05f, 0.01f, 0.01f}, paint::bright, 0.002f);  // bolt handle
    s.tube(at({0.066f, 0.015f, -0.06f}, {0, 90, 0}), 0.009f, 0.014f, 8, paint::bright);
    triggerGuard(s, -0.08f, -0.02f);
    f.box(at({0, -0.01f, 0.17f}), {0.062f, 0.055f, 0.5f}, paint::white, 0.012f);  // fore-end
    f.box(at({0, -0.015f, -0.03f}), {0.066f, 0.06f, 0.2f}, paint::white, 0.008f);  // action bed
    f.slab(at({0, 0, 0}), {{{-0.04f, -0.1f}, {-0.04f, -0.15f}}, {{-0.14f, -0.125f}, {-0.14f, -0.185f}}}, 0.038f,
           paint::white, 0.006f);
    f.slab(at({0, 0, 0}), {{{0.012f, -0.13f}, {-0.045f, -0.13f}}, {{0.01f, -0.22f}, {-0.03f, -0.22f}},
                            {{0.035f, -0.32f}, {-0.1f, -0.32f}}, {{0.035f, -0.52f}, {-0.12f, -0.52f}}},
           0.05f, paint::white, 0.008f);
    f.box(at({0, -0.045f, -0.528f}), {0.054f, 0.16f, 0.02f}, paint::rubber, 0.005f);
    mag.box(at({0, -0.062f, 0.03f}), {0.04f, 0.07f, 0.085f}, paint::blued, 0.004f);
    g.steel = s.build("SniperSteel");
    g.furniture = f.build("SniperChassis");
    g.furnitureName = "Chassis";
    g.furnitureMaterial = &looks().tan;
    g.moving.push_back({"Magazine", mag.build("SniperMagazine"), &looks().metal});
    g.rightHand = {0, -0.085f, -0.15f};
    g.leftHand = {0, -0.01f, 0.26f};
    return g;
}

GunModel minigunModel() {  // six barrels that turn as it fires, a motor housing, an ammunition box
    GunModel g;
    shapes::Builder s, f, barrels;
    s.tube(at({0, 0.0f, -0.22f}), 0.054f, 0.27f, 16, paint::steel, 0.008f);
    s.tube(at({0, 0.0f, 0.05f}), 0.066f, 0.06f, 16, paint::blued, 0.006f);
    s.box(at({0.075f, -0.05f, -0.02f}, {0, 0, -30}), {0.025f, 0.03f, 0.12f}, paint::blued, 0.004f);  // feed chute
    triggerGuard(s, -0.12f, -0.06f);
    // The barrels sit 60 degrees apart on a circle of 0.036: the first at (0.036, 0), the second
    // at about (0.018, 0.031). The circle must stay centred on x = 0, y = 0, because the clip
    // turns the part about the model's origin and an off-centre cluster would swing round it. The
    // spacing also has to match the 60-degree step in partTracks().
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * math::pi / 3.0f;
        barrels.tube(at({std::cos(a) * 0.036f, std::sin(a) * 0.036f, 0.1f}), 0.012f, 0.48f, 8, paint::blued, 0.002f);
    }
    barrels.tube(at({0, 0, 0.1f}), 0.02f, 0.46f, 10, paint::steel);
    for (float z : {0.3f, 0.52f}) barrels.tube(at({0, 0, z}), 0.054f, 0.025f, 16, paint::steel, 0.004f);
    f.box(at({0, 0.086f, -0.08f}), {0.02f, 0.02f, 0.22f}, paint::white, 0.006f);  // carry handle
    f.box(at({0, 0.07f, 0.02f}), {0.02f, 0.03f, 0.02f}, paint::white, 0.005f);
    f.box(at({0, 0.07f, -0.17f}), {0.02f, 0.03f, 0.02f}, paint::white, 0.005f);
    f.slab(at({0, 0, 0}), {{{-0.055f, -0.09f}, {-0.055f, -0.145f}}, {{-0.165f, -0.115f}, {-0.165f, -0.175f}}},
           0.038f, paint::white, 0.006f);
    f.box(at({-0.03f, -0.11f, 0.02f}, {8, 0, 0}), {0.032f, 0.11f, 0.034f}, paint::white, 0.008f);  // fore grip
    f.box(at({0.12f, -0.1f, -0.08f}), {0.1f, 0.12f, 0.17f}, paint::white, 0.01f);  // ammunition box
    f.box(at({0.12f, -0.038f, -0.08f}), {0.06f, 0.012f, 0.04f}, paint::panel, 0.004f);
    g.steel = s.build("MinigunSteel");
    g.furniture = f.build("MinigunBody");
    g.furnitureName = "Housing";
    g.furnitureMaterial = &looks().olive;
    g.moving.push_back({"Barrels", barrels.build("MinigunBarrels"), &looks().metal});
    g.rightHand = {0, -0.12f, -0.125f};
    // The mark lies at the centre of the fore grip, which is set to the left so that it clears the
    // ammunition box on the right.
    g.leftHand = {-0.03f, -0.11f, 0.02f};
    g.leftHold = WeaponTemplates::kLeftGrip;
    return g;
}

GunModel pistolModel() {  // a polymer frame under a steel slide that kicks back with each shot
    GunModel g;
    shapes::Builder s, f, slideMesh, mag;
    // Just the short end of the barrel is steel that stays put. The sights are built into the
    // slide instead of by ironSights(), so they travel back with it on each shot.
    s.tube(at({0, 0.02f, 0.17f}), 0.008f, 0.05f, 10, paint::blued);
    slideMesh.box(at({0, 0.024f, 0.09f}), {0.03f, 0.034f, 0.2f}, paint::steel, 0.005f);
    for (int i = 0; i < 5; ++i)  // serrations
        slideMesh.box(at({0, 0.026f, 0.01f + 0.008f * static_cast<float>(i)}), {0.032f, 0.026f, 0.003f}, paint::blued, 0.001f);
    slideMesh.box(at({0.0155f, 0.03f, 0.095f}), {0.002f, 0.01f, 0.04f}, paint::blued, 0.0005f);  // ejection port
    slideMesh.box(at({0, 0.046f, 0.0f}), {0.022f, 0.01f, 0.012f}, paint::blued, 0.002f);
    slideMesh.box(at({0, 0.046f, 0.18f}), {0.006f, 0.01f, 0.008f}, paint::blued, 0.0015f);
    slideMesh.box(at({0, 0.052f, 0.18f}), {0.005f, 0.004f, 0.005f}, paint::orange, 0.001f);
    f.box(at({0, -0.0f, 0.09f}), {0.028f, 0.022f, 0.17f}, paint::white, 0.005f);
    f.slab(at({0, 0, 0}), {{{-0.005f, 0.04f}, {-0.005f, -0.012f}}, {{-0.11f, 0.018f}, {-0.11f, -0.04f}}}, 0.032f,
           paint::white, 0.006f);
    // The guard goes into the frame's builder, unlike on the longer guns, so a skin repaints it
    // along with the frame.
    triggerGuard(f, 0.06f, 0.0f);
    mag.box(at({0, -0.112f, -0.012f}, {-12, 0, 0}), {0.03f, 0.012f, 0.05f}, paint::blued, 0.003f);
    g.steel = s.build("PistolBarrel");
    g.furniture = f.build("PistolFrame");
    g.furnitureName = "Frame";
    g.furnitureMaterial = &looks().polymer;
    g.moving.push_back({"Slide", slideMesh.build("PistolSlide"), &looks().metal});
    g.moving.push_back({"Magazine", mag.build("PistolMagazine"), &looks().metal});
    g.rightHand = {0, -0.05f, 0.0f};
    g.leftHand = {-0.012f, -0.065f, 0.012f};
    g.leftHold = WeaponTemplates::kLeftGrip;
    return g;
}

// The first call builds the whole set of models, whichever index is asked for. The index is not
// checked here: callers pass a constant or one that went through checkedIndex().
const GunModel& gunModel(int index) {
    static const std::array<GunModel, WeaponTemplates::kGunCount + 1> models = {
        rifleModel(), smgModel(), shotgunModel(), sniperModel(), minigunModel(), pistolModel()};
    return models[static_cast<size_t>(index)];
}

// The model's parts as children of `model`; with `holds`, the empty marks where the hands go.
void buildModel(GameObject& model, int index, bool holds = false) {
    // Adds the same shared meshes to any parent, so a gun in the hand, on a pickup and in the
    // showcase look alike. The names given to the children matter: clips find moving parts by them
    // and paintable() picks renderers by them.
    const GunModel& g = gunModel(index);
    piece(model, "Receiver", {0, 0, 0}, g.steel, looks().metal);
    piece(model, g.furnitureName, {0, 0, 0}, g.furniture, *g.furnitureMaterial);
    for (const Moving& m : g.moving) piece(model, m.name, {0, 0, 0}, m.mesh, *m.material);
    if (!holds) return;
    part(model, WeaponTemplates::kRightHand, g.rightHand);
    GameObject* leftOn = &model;
    // The moving parts must already be children at this point, or the search finds nothing. When
    // the named part is absent the mark stays on the model.
    if (g.leftParent)
        if (Transform* t = model.transform().find(g.leftParent)) leftOn = &t->gameObject();
    part(*leftOn, g.leftHold, g.leftHand);
}

// The renderers a skin repaints: the furniture and the parts made of it, never the steel.
std::vector<MeshRenderer*> paintable(GameObject& model, int index) {
    // Goes by object names, so it works only on a model put together by buildModel() with the same
    // index. For the rifle it returns the Woodwork renderer; for the shotgun Woodwork and Pump,
    // because the pump is marked as painted.
    const GunModel& g = gunModel(index);
    std::vector<MeshRenderer*> out;
    for (MeshRenderer* r : model.getComponentsInChildren<MeshRenderer>(true)) {
        const std::string& n = r->gameObject().name();
        bool paint = n == g.furnitureName;
        for (const Moving& m : g.moving) paint = paint || (m.painted && n == m.name);
        if (paint) out.push_back(r);
    }
    return out;
}

// The marksman's scope: a tube with its bells, turrets and two rings down to the rail, and its glass.
MeshRef scopeMesh() {
    static const MeshRef m = [] {
        shapes::Builder s;
        // The tube is 0.3 long and centred on its own origin, from z -0.15 to 0.15. Its front bell
        // has a radius of 0.028, which leaves room for the lens of radius 0.024 that
        // buildGunFrom() sets at z 0.148.
        s.lathe(at({0, 0, -0.15f}), {{0, 0}, {0, 0.022f}, {0.035f, 0.025f}, {0.06f, 0.016f}, {0.2f, 0.016f},
                                      {0.24f, 0.027f}, {0.3f, 0.028f}, {0.3f, 0}},
                14, paint::blued);
        s.lathe(at({0, 0.014f, 0.0f}, {-90, 0, 0}), {{0, 0.012f}, {0.012f, 0.012f}, {0.014f, 0.0f}}, 10, paint::steel);
        s.lathe(at({0.014f, 0, 0.0f}, {0, 90, 0}), {{0, 0.011f}, {0.011f, 0.011f}, {0.013f, 0.0f}}, 10, paint::steel);
        // Each ring is a foot reaching down to the rail and a band around the tube. The band
        // starts 0.009 behind `z` and is 0.018 long, so it is centred over its foot.
        for (float z : {-0.07f, 0.08f}) {
            s.box(at({0, -0.018f, z}), {0.014f, 0.02f, 0.018f}, paint::steel, 0.002f);
            s.tube(at({0, 0, z - 0.009f}), 0.019f, 0.018f, 14, paint::steel, 0.002f);
        }
        return s.build("Scope");
    }();
    return m;
}

MeshRef suppressorMesh() {
    static const MeshRef m = [] {
        shapes::Builder s;
        // The can is 0.18 long about its own origin. buildGunFrom() places it at z 0.95, so it
        // covers 0.86 to 1.04 and begins exactly at the sniper's muzzle. The last two points step
        // back inwards, which hollows the front end.
        s.lathe(at({0, 0, -0.09f}), {{0, 0}, {0, 0.018f}, {0.006f, 0.023f}, {0.17f, 0.023f}, {0.18f, 0.017f},
                                      {0.18f, 0.006f}, {0.17f, 0.0f}},
                14, paint::blued);
        // The rings are 0.0005 wider than the can, so their surfaces do not coincide with its own
        // and flicker.
        for (float z : {-0.06f, 0.06f}) s.tube(at({0, 0, z}), 0.0235f, 0.006f, 14, paint::steel, 0.001f);
        return s.build("Suppressor");
    }();
    return m;
}

// The launcher: an olive tube with a flared back, a steel grip, a fore grip and a raised sight.
struct LauncherModel {
    // Steel and tube are separate meshes because they wear different materials. The hand marks are
    // kept here, since the launcher does not go through GunModel.
    MeshRef steel, tube;
    vec3 rightHand{0, -0.1f, -0.02f}, leftHand{0, -0.11f, 0.2f};
};

const LauncherModel& launcherModel() {
    static const LauncherModel m = [] {
        LauncherModel l;
        shapes::Builder s, t;
        // Runs from z -0.32 for 0.84, so the mouth is at 0.52, where buildLauncherFrom() puts the
        // muzzle. The axis lies at y 0 here, not 0.02 as on the rifles.
        t.lathe(at({0, 0, -0.32f}), {{0, 0.0f}, {0, 0.046f}, {0.01f, 0.066f}, {0.08f, 0.058f}, {0.1f, 0.05f},
                                      {0.78f, 0.05f}, {0.8f, 0.058f}, {0.84f, 0.058f}, {0.84f, 0.0f}},
                16, paint::white);
        t.tube(at({0, 0, 0.05f}), 0.053f, 0.03f, 16, paint::panel, 0.004f);
        s.box(at({0, -0.07f, -0.02f}), {0.03f, 0.04f, 0.1f}, paint::steel, 0.005f);
        s.slab(at({0, 0, 0}), {{{-0.08f, 0.0f}, {-0.08f, -0.045f}}, {{-0.16f, -0.015f}, {-0.16f, -0.065f}}}, 0.034f,
               paint::blued, 0.006f);
        s.box(at({0, -0.09f, 0.2f}), {0.03f, 0.1f, 0.034f}, paint::blued, 0.008f);
        s.box(at({-0.055f, 0.03f, 0.08f}), {0.02f, 0.05f, 0.05f}, paint::steel, 0.004f);
        s.box(at({-0.055f, 0.06f, 0.08f}), {0.012f, 0.012f, 0.012f}, paint::orange, 0.002f);
        s.tube(at({0, 0, 0.44f}), 0.059f, 0.02f, 16, paint::steel, 0.003f);
        l.steel = s.build("LauncherSteel");
        l.tube = t.build("LauncherTube");
        return l;
    }();
    return m;
}

MeshRef rocketMesh() {
    static const MeshRef m = [] {
        shapes::Builder s;
        // The body ends at z 0.05 with radius 0.045, the point and radius at which the orange nose
        // begins. Change both together or a step appears between them.
        s.lathe(at({0, 0, -0.15f}), {{0, 0.0f}, {0, 0.03f}, {0.02f, 0.04f}, {0.2f, 0.045f}}, 10, {0.33f, 0.37f, 0.24f, 1});
        s.lathe(at({0, 0, 0.05f}), {{0, 0.045f}, {0.05f, 0.04f}, {0.1f, 0.0f}}, 10, paint::orange);
        // Each fin is first pushed 0.05 out from the axis and then turned by 45, 135, 225 or 315
        // degrees. With the two matrices swapped, the four fins would sit at one spot above the
        // axis, each merely rotated in place.
        for (int i = 0; i < 4; ++i)
            s.box(at({0, 0, -0.12f}, {0, 0, 45.0f + 90.0f * static_cast<float>(i)}) *
                      glm::translate(mat4{1}, vec3{0, 0.05f, 0}),
                  {0.006f, 0.035f, 0.06f}, paint::steel, 0.002f);
        return s.build("Rocket");
    }();
    return m;
}

// The grenade, in the hand and thrown: an olive body with grooves, a steel fuse, the spoon and the ring.
MeshRef grenadeMesh() {
    static const MeshRef m = [] {
        shapes::Builder s;
        const Color olive{0.33f, 0.37f, 0.24f, 1};
        // The -90 degree turn about X stands the lathe's axis upright, so distances along the
        // profile become heights: the body goes from y -0.06 up to 0.045, where the fuse starts.
        s.lathe(at({0, -0.06f, 0}, {-90, 0, 0}), {{0, 0}, {0.005f, 0.035f}, {0.025f, 0.05f}, {0.06f, 0.052f},
                                                  {0.09f, 0.042f}, {0.105f, 0.02f}, {0.105f, 0}},
                12, olive);
        s.tube(at({0, -0.025f, 0}, {-90, 0, 0}), 0.053f, 0.008f, 12, shapes::shade(olive, 0.7f), 0.002f);
        s.lathe(at({0, 0.045f, 0}, {-90, 0, 0}), {{0, 0.016f}, {0.02f, 0.014f}, {0.025f, 0}}, 10, paint::steel);
        s.box(at({0.024f, 0.03f, 0}, {0, 0, -20}), {0.008f, 0.07f, 0.016f}, paint::steel, 0.002f);  // spoon
        // This profile ends on the point it started from and never reaches radius 0, so it turns
        // into an open ring instead of a closed solid.
        s.lathe(at({-0.022f, 0.06f, 0}, {0, 90, 0}), {{0, 0.012f}, {0.004f, 0.014f}, {0.008f, 0.012f}, {0.004f, 0.01f},
                                                     {0, 0.012f}},
                10, paint::orange);
        return s.build("Grenade");
    }();
    return m;
}

// The knife: a clip-point blade, a guard, a ridged polymer handle.
struct KnifeModel {
    // Two meshes because the blade and the handle take different materials. Both are modelled
    // about the guard at z 0, the blade ahead of it and the handle behind.
    MeshRef blade, handle;
};

const KnifeModel& knifeModel() {
    static const KnifeModel m = [] {
        KnifeModel k;
        shapes::Builder b, h;
        b.slab(at({0, 0, 0}), {{{0.011f, 0.0f}, {-0.015f, 0.0f}}, {{0.012f, 0.1f}, {-0.014f, 0.1f}},
                                {{0.004f, 0.15f}, {-0.01f, 0.15f}}, {{-0.002f, 0.19f}, {-0.004f, 0.19f}}},
               0.006f, paint::bright, 0.002f);
        b.box(at({0, -0.002f, -0.004f}), {0.018f, 0.05f, 0.008f}, paint::steel, 0.002f);  // guard
        b.box(at({0, 0, -0.125f}), {0.026f, 0.036f, 0.012f}, paint::steel, 0.003f);        // pommel
        h.box(at({0, 0, -0.062f}), {0.024f, 0.034f, 0.11f}, paint::white, 0.008f);
        for (int i = 0; i < 4; ++i)
            h.box(at({0, 0, -0.1f + 0.025f * static_cast<float>(i)}), {0.027f, 0.037f, 0.006f}, paint::panel, 0.002f);
        k.blade = b.build("KnifeBlade");
        k.handle = h.build("KnifeHandle");
        return k;
    }();
    return m;
}

// Distance from the gun's origin to the front end of its barrel, in the order of tunings(). Each
// value is the barrel's or brake's start plus its length, for instance 0.11 + 0.57 = 0.68 for the
// shotgun and 0.1 + 0.48 = 0.58 for the minigun. The index is not checked.
float muzzleZ(int index) {
    static constexpr float z[] = {0.5f, 0.3f, 0.68f, 0.86f, 0.58f, 0.22f};
    return z[index];
}

// The gun's catalogue record with the skins it can wear, and the skin painter over its model. Nothing in
// the game writes a skin choice yet, so the gun keeps its own look until one is stored.
void addSkins(GameObject& root, GameObject& model, int index, const std::string& name, const std::string& displayName) {
    // Must run after buildModel(): the painter's list of renderers is collected once, here, and
    // would be empty on a bare model. Names and textures of the skins are matched by position, so
    // kSkinNames and skinTextures() have to stay in step.
    auto& item = root.addComponent<wepItem>();
    item.prefabName = name;
    item.displayName = displayName;
    GameObject& skins = part(root, "Skins", {0, 0, 0});
    for (size_t i = 0; i < WeaponTemplates::kSkinNames.size(); ++i) {
        auto& skin = part(skins, WeaponTemplates::kSkinNames[i], {0, 0, 0}).addComponent<skinItem>();
        skin.textureToApply = WeaponTemplates::skinTextures()[i];
        // The same repeat of 4 that skinMaterials() gives its materials, so a skin has one scale
        // whichever way it is applied.
        skin.tileSize = {4, 4};
        item.customSkins.emplace_back(&skin);
    }
    auto& painter = root.addComponent<skinMan>();
    painter.myItem = &item;
    for (MeshRenderer* r : paintable(model, index)) painter.meshesToPaint.emplace_back(r);
}

// The moving parts of each gun in its clips; the parts rest at their model's origin.
PartTracks partTracks(int index, const Timing& t) {
    // Turns the moving parts of one gun into tracks for addClips(). Paths begin with "Model/", so
    // they resolve only from an Animation on the parent of Model. Key times are fractions of the
    // clip lengths, so retiming a gun stretches its parts' motion along with it.
    PartTracks p;
    for (const Moving& m : gunModel(index).moving) {
        const std::string path = std::string("Model/") + m.name;
        // A string_view makes the comparisons below compare text; on the raw pointers they would
        // compare addresses.
        const std::string_view name = m.name;
        if (name == "Magazine") {
            // The magazine drops 0.14 and stays out for a fifth of the clip. With the Aks's reload
            // of 2.0 it leaves at 0.5, is out from 0.8 to 1.2 and is home again at 1.5.
            const vec3 out{0, -0.14f, 0.03f};
            p.reload.push_back(kit::slide(path, {{0, vec3{0}}, {t.reload * 0.25f, vec3{0}}, {t.reload * 0.4f, out},
                                                 {t.reload * 0.6f, out}, {t.reload * 0.75f, vec3{0}}, {t.reload, vec3{0}}}));
        } else if (name == "Slide") {
            p.shoot.push_back(kit::slide(path, {{0, vec3{0}}, {t.shoot * 0.25f, {0, 0, -0.035f}}, {t.shoot, vec3{0}}}));
        } else if (name == "Pump") {
            // The pump waits until the kick has peaked, as both use 30% of the clip. With a shoot
            // length of 0.8 it stands still until 0.24, is fully back at 0.4 and home at 0.6.
            const vec3 back{0, 0, -0.07f};
            p.shoot.push_back(kit::slide(path, {{0, vec3{0}}, {t.shoot * 0.3f, vec3{0}}, {t.shoot * 0.5f, back},
                                                {t.shoot * 0.75f, vec3{0}}, {t.shoot, vec3{0}}}));
        } else if (name == "Barrels") {
            // A sixth of a turn a shot: one barrel's step, so the loop never jumps.
            p.shoot.push_back(kit::swing(path, {{0, math::identity}, {t.shoot, math::euler(0, 0, 60)}}));
        }
    }
    return p;
}

// Fills an existing object with a complete gun. `index` must already be valid, with kGunCount
// meaning the pistol. The order matters: the model comes before the muzzle and the skins, which
// hang on it, and the gun component before the scope and suppressor block that refers to it.
void buildGunFrom(GameObject& root, int index) {
    const GunTuning& s = tunings()[static_cast<size_t>(index)];
    // The table's name replaces whatever name the caller gave the root, so a gun made in the rig
    // and one made from the prefab carry the same name.
    root.setName(s.name);
    auto& source = root.addComponent<AudioSource>();
    source.spatialBlend = 0;
    GameObject& model = part(root, "Model", {0, 0, 0});
    buildModel(model, index, true);
    // The muzzle hangs on Model and so moves with the kick, while Forward hangs on the root, which
    // the clips never move. The direction of fire therefore stays steady during the animation.
    GameObject& muzzle = part(model, "Muzzle", {0, 0.02f, muzzleZ(index)});
    GameObject& forward = part(root, "Forward", {0, 0, 0});
    addSkins(root, model, index, s.name, s.displayName);

    auto& anim = root.addComponent<Animation>();
    anim.playAutomatically = false;
    // The component is left partly wired here: the recoil script and the two ammunition read-outs
    // are set by buildRig(), so a gun taken straight from its prefab does not have them.
    auto& gun = root.addComponent<gunScript>();
    // Writes the three clips straight into the gun's own fields as well as into the Animation, so
    // the component and the Animation refer to the same clips.
    addClips(root, s.name, s.timing, anim, gun.shoot, gun.reload, gun.draw, s.kick, partTracks(index, s.timing));
    gun.anim = &anim;
    gun.clipSize = s.clipSize;
    // The gun starts with a full magazine, on top of the count in `magazines`.
    gun.ammo = s.clipSize;
    gun.magazines = s.magazines;
    gun.lowDamage = s.lowDamage;
    gun.maxDamage = s.maxDamage;
    gun.singleShot = s.singleShot;
    gun.rateOfFire = s.rateOfFire;
    gun.accuracy = s.accuracy;
    // Both recoil values grow with the kick. The Aks (1.0) gets 0.1 and 4, the shotgun (2.0) gets
    // 0.2 and 6, and the minigun (0.4) gets 0.04 and 2.8.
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
        // Pellet 0 keeps the straight direction; the rest are tilted 3 degrees about the barrel.
        // Pellet 1 has angle 0 and so a pitch of 0 and a yaw of 3; pellet 2 is at about 51
        // degrees, with a pitch of 2.3 and a yaw of 1.9. The divisor 7 suits eight pellets: a
        // ninth would land on pellet 1.
        if (i > 0) {
            const float a = static_cast<float>(i - 1) * 2.0f * math::pi / 7.0f;
            p.transform().setLocalEulerAngles({std::sin(a) * 3.0f, std::cos(a) * 3.0f, 0});
        }
        gun.pelletSpawns.push_back(&p.transform());
    }
    // The number is the sniper's row in tunings(), so it has to follow if the rows move.
    if (index == 3) {  // the sniper's sight is an attachment with its own aiming
        GameObject& scope = part(model, "Scope", {0, 0.08f, 0.05f});
        piece(scope, "Tube", {0, 0, 0}, scopeMesh(), looks().metal);
        piece(scope, "Lens", {0, 0, 0.148f}, Mesh::cylinder(0.024f, 0.004f, 14), looks().lens, {90, 0, 0});
        // The sight's link to the player's aiming, `wepAim`, is not set here; buildRig() finds
        // this component and fills it in.
        auto& sight = scope.addComponent<scopeScript>();
        sight.newAimPos = {0, -0.16f, 0.3f};
        sight.newFOV = 20;
        sight.scopeTexOptional = textures::scopeOverlay();
        sight.objectsToDisable = {&model};
        GameObject& suppressor = part(model, "Suppressor", {0, 0.02f, 0.95f});
        piece(suppressor, "Can", {0, 0, 0}, suppressorMesh(), looks().metal);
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
    // One slot for each gun, filled on the first request. The lambda takes `index` by value,
    // because a prefab's builder can run after this function has returned.
    static std::array<PrefabRef, WeaponTemplates::kGunCount + 1> cache;
    auto& p = cache[static_cast<size_t>(index)];
    if (!p) p = makePrefab(tunings()[static_cast<size_t>(index)].name, [index](GameObject& root) { buildGunFrom(root, index); });
    return p;
}

// The launcher's counterpart of buildGunFrom(). It adds no catalogue record, skins or attachments,
// and it leaves the ammunition counts at the component's own defaults. The shot, reload and draw
// lengths are written in the addClips() call instead of a table.
void buildLauncherFrom(GameObject& root) {
    const Looks& l = looks();
    root.setName(WeaponTemplates::kLauncherName);
    root.addComponent<AudioSource>().spatialBlend = 0;
    GameObject& model = part(root, "Model", {0, 0, 0});
    const LauncherModel& lm = launcherModel();
    piece(model, "Tube", {0, 0, 0}, lm.tube, l.olive);
    piece(model, "Receiver", {0, 0, 0}, lm.steel, l.metal);
    part(model, WeaponTemplates::kRightHand, lm.rightHand);
    part(model, WeaponTemplates::kLeftGrip, lm.leftHand);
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
// Goes past checkedIndex() on purpose: kGunCount is the pistol's row, and the check would turn it
// into 0.
PrefabRef WeaponTemplates::pistol() { return gunPrefab(kGunCount); }

// The build functions fill an object the caller already has, with fresh components each time,
// whereas gun(), pistol() and launcher() return the shared prefab.
void WeaponTemplates::buildGun(GameObject& root, int index) { buildGunFrom(root, checkedIndex(index, kGunCount, "shop gun")); }
void WeaponTemplates::buildPistol(GameObject& root) { buildGunFrom(root, kGunCount); }
void WeaponTemplates::buildLauncher(GameObject& root) { buildLauncherFrom(root); }

PrefabRef WeaponTemplates::launcher() {
    static const PrefabRef p = makePrefab(kLauncherName, buildLauncherFrom);
    return p;
}

PrefabRef WeaponTemplates::explosion() {
    // This prefab carries the sound and the damage; the visible part is a separate prefab handed
    // to the blast component along with how long it lasts. The sound is positional and starts by
    // itself when the object wakes.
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
// Shared by rocket and grenade, which differ in size, weight, gravity and how they get their
// speed. Both turn into explosion() on impact. The visible mesh is a child, while the body,
// collider and script sit on the root.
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
        // With mass 1 the 2000 gives 40 units a second over a step of 0.02 (2000 × 0.02 / 1).
        // Changing either the mass or the force changes the speed. Without gravity the rocket
        // flies level.
        buildRound(root, rocketMesh(), looks().painted, 0.06f, 1.0f, false, 2000.0f);
    });
    return p;
}

PrefabRef WeaponTemplates::grenade() {
    // Heavy enough that the rig's throw impulse makes a lob of about 16 units a second.
    static const PrefabRef p = makePrefab("Grenade", [](GameObject& root) {
        // Its launch force is 0, so the speed comes from the thrower alone. At mass 12, about 16
        // units a second takes an impulse of roughly 192; half the mass would double the speed.
        buildRound(root, grenadeMesh(), looks().painted, 0.07f, 12.0f, true, 0.0f);
    });
    return p;
}

PrefabRef WeaponTemplates::muzzleFlash() { return EffectTemplates::muzzleFlash(); }

PrefabRef WeaponTemplates::groundHit() { return EffectTemplates::impact(); }

PrefabRef WeaponTemplates::bloodHit() { return EffectTemplates::bloodHit(); }

PrefabRef WeaponTemplates::knifeArms() {
    // Knife and grenade rest 0.6 below the origin, out of view, and rise only while their clip
    // plays. That rest position is repeated in the first and last key of each move track, so the
    // three must be changed together or the hand jumps when a clip starts or ends.
    static const PrefabRef p = makePrefab("KnifeArms", [](GameObject& root) {
        GameObject& knife = part(root, "Knife", {0.15f, -0.6f, 0.3f});
        // Held edge down with the point raised ahead of the fist, so the blade shows its length in a swipe.
        GameObject& held = part(knife, "Held", {0, 0, 0}, {-35, -10, 0});
        // Moving both pieces 0.06 forward brings the handle's centre from -0.062 to about 0, so
        // the hand mark at the knife's origin lies in the middle of the grip.
        piece(held, "Blade", {0, 0, 0.06f}, knifeModel().blade, looks().blade);
        piece(held, "Handle", {0, 0, 0.06f}, knifeModel().handle, looks().polymer);
        // The mark is a child of the knife and not of Held, so the blade's tilt does not turn the
        // hand with it.
        part(knife, kRightHand, {0, 0, 0});
        GameObject& nade = part(root, "GrenadeHand", {0.15f, -0.6f, 0.3f});
        draw(nade, grenadeMesh(), looks().painted);
        part(nade, kRightHand, {0.0f, -0.01f, -0.01f});
        // This has to stay below the last piece, as only renderers that already exist are moved to
        // the layer.
        for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) r->gameObject().setLayer(kLayer);
        auto& anim = root.addComponent<Animation>();
        anim.playAutomatically = false;
        // The knife comes up on the right by 0.1, crosses to the left by 0.3 and is back below the
        // view at 0.5. The turn is a second track on the same object with only rotation keys, at
        // the same times.
        PoseTrack swipeMove{"Knife", {{0, {0.15f, -0.6f, 0.3f}}, {0.1f, {0.25f, -0.05f, 0.35f}},
                                      {0.3f, {-0.15f, -0.12f, 0.45f}}, {0.5f, {0.15f, -0.6f, 0.3f}}}, {}, {}};
        PoseTrack swipeTurn{"Knife", {}, {{0, math::identity}, {0.1f, math::euler(0, 40, -20)},
                                          {0.3f, math::euler(0, -50, 30)}, {0.5f, math::identity}}, {}};
        // The hand rises and draws back to z 0.1 by 0.3, swings forward to z 0.6 by 0.5 and is
        // down again at 0.8.
        PoseTrack throwMove{"GrenadeHand", {{0, {0.15f, -0.6f, 0.3f}}, {0.3f, {0.2f, 0.05f, 0.1f}},
                                            {0.5f, {0.05f, 0.0f, 0.6f}}, {0.8f, {0.15f, -0.6f, 0.3f}}}, {}, {}};
        // buildRig() looks both clips up by these names and uses the result without a null test,
        // so a rename must be made there too.
        anim.addClip(makeClip("knife_swipe", 0.5f, WrapMode::Once, {swipeMove, swipeTurn}));
        anim.addClip(makeClip("grenade_throw", 0.8f, WrapMode::Once, {throwMove}));
    });
    return p;
}

// In this function kGunCount stands for the launcher, not for the pistol as in gunPrefab(); there
// is no pistol pickup. The value is let through before the range check, which would otherwise turn
// it into 0.
PrefabRef WeaponTemplates::pickup(int index) {
    static std::array<PrefabRef, kGunCount + 1> cache;
    if (index != kGunCount) index = checkedIndex(index, kGunCount, "pickup gun");
    auto& p = cache[static_cast<size_t>(index)];
    if (p) return p;
    const bool isLauncher = index == kGunCount;
    const std::string name = isLauncher ? kLauncherName : tunings()[static_cast<size_t>(index)].name;
    // Everything is captured by value, since the builder may run when these locals are gone.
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
            // The launcher has no row in tunings(), so the figures for its record are written out
            // here.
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
        // The quarter roll lays the weapon on its side. It is set on the model and not on the
        // turntable, so the turning stays level.
        model.transform().setLocalEulerAngles({0, 0, 90});
        if (isLauncher) {
            piece(model, "Tube", {0, 0, 0}, launcherModel().tube, looks().olive);
            piece(model, "Receiver", {0, 0, 0}, launcherModel().steel, looks().metal);
        } else {
            buildModel(model, index);
        }
        // piece() made these renderers without shadows, which suits the view model but not a
        // weapon lying in the world. The loop must follow the model's construction, and it leaves
        // the disc shadowless.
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
        // One base colour for each entry of kSkinNames, read by the same position without a check,
        // so a new skin name needs a colour here as well.
        const Color bases[] = {{0.66f, 0.56f, 0.40f, 1}, {0.30f, 0.38f, 0.24f, 1}, {0.42f, 0.44f, 0.48f, 1}};
        std::vector<TextureRef> out;
        for (size_t i = 0; i < kSkinNames.size(); ++i)
            out.push_back(kit::renamed(kSkinNames[i], textures::noise(64, 40 + static_cast<uint32_t>(i), bases[i], 0.35f)));
        return out;
    }();
    return list;
}

// Returns the looks a part can wear: entry 0 is its own material and entry i is kSkinNames[i - 1].
// Lists are cached by the material's address; entry 0 holds on to that material, so the address
// cannot pass to another one. References stay valid because a std::map does not move its values
// when it grows.
const std::vector<MaterialRef>& WeaponTemplates::skinMaterials(const MaterialRef& own) {
    static std::map<const Material*, std::vector<MaterialRef>> cache;
    auto& list = cache[own.get()];
    if (list.empty()) {
        list.push_back(own);
        for (const TextureRef& t : skinTextures()) {
            // The clone keeps the part's roughness and metallic values under the new texture. With
            // no material of its own, the part gets a plain white one instead and entry 0 is null.
            MaterialRef m = own ? own->clone() : Material::make(t->name(), colors::white);
            m->mainTexture = t;
            // Reset to white, or the old furniture colour would tint the camouflage.
            m->color = colors::white;
            m->textureScale = vec2{4};
            list.push_back(std::move(m));
        }
    }
    return list;
}

// Adds the three hats to a head, switched off, and returns them in the order of kHeadgear, so the
// caller turns on the one it wants by index.
std::vector<Ref<GameObject>> WeaponTemplates::buildHeadgear(GameObject& head, float r) {
    auto make = [](const char* name, Color color, float roughness) {
        auto m = Material::make(name, color);
        m->roughness = roughness;
        return m;
    };
    static const MaterialRef cap = make("Cap", {0.30f, 0.34f, 0.24f, 1}, 0.9f);
    static const MaterialRef beret = make("Beret", {0.46f, 0.10f, 0.12f, 1}, 0.95f);
    static const MaterialRef helmet = make("Helmet", {0.34f, 0.37f, 0.27f, 1}, 0.7f);
    // The meshes are made once, from the `r` of the first call, and shared by later heads, so all
    // callers need to pass the same radius.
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
            // The rifles are stacked at one spot, so position i in the row means skin i, with 0 as
            // the plain one. Only one should be shown at a time.
            GameObject& gun = part(root, i == 0 ? "Standard" : kSkinNames[i - 1], {0, 0, 0});
            gun.transform().setLocalEulerAngles({0, 90, 0});
            buildModel(gun, 0);
            // The index is in range because skinMaterials() returns one entry more than there are
            // skin names. Rifles share a skin's material, as it comes from the cache.
            if (i > 0)
                for (MeshRenderer* r : paintable(gun, 0)) r->setMaterial(skinMaterials(r->material())[i]);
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
            // Mesh and texture are added in pairs, so both lists keep the same length and order.
            // The steel gets the winter texture too, unlike with a skin, which changes only the
            // furniture.
            record.mesh.emplace_back(r);
            record.mat.push_back(winter);
        }
        swap.attributes.push_back(std::move(record));
    });
    return p;
}

namespace {
// Where each gun sits in the rig, so the small ones come up into view with both hands and the bulky one
// keeps clear of the crosshair. The guns aim from the camera, so this moves only the picture.
vec3 heldAt(int index) {
    // Same order as tunings(), pistol last. The offset goes on the gun's root, because the clips
    // write Model's position and would overwrite it there. The launcher has no entry and stays at
    // the rig's origin.
    static constexpr std::array<vec3, WeaponTemplates::kGunCount + 1> at = {
        vec3{0, 0, 0}, vec3{0, 0.02f, 0.1f}, vec3{0, 0, 0}, vec3{0, 0, 0}, vec3{0.03f, -0.02f, 0.08f},
        vec3{-0.03f, 0.06f, 0.04f}};
    return at[static_cast<size_t>(index)];
}
}  // namespace

// One material for the carried rifles; it is white so that steel and furniture both take their
// colour from the vertices.
const MaterialRef& WeaponTemplates::carriedRifleMaterial() {
    static const MaterialRef m = finish("CarriedRifle", colors::white, 0.5f, 0.3f);
    return m;
}

MeshRenderer& WeaponTemplates::buildCarriedRifle(GameObject& parent, int layer, ShadowCasting shadows) {
    // Fewer, bigger pieces than the first-person guns: it is seen from metres away, many at once.
    static const MeshRef mesh = [] {
        const Color furniture{0.2f, 0.22f, 0.17f, 1};
        shapes::Builder s;
        // Everything goes into a single builder, furniture included, so a rifle costs one
        // renderer. The price is that a skin cannot repaint parts of it separately.
        s.box(at({0, 0, 0}), {0.065f, 0.09f, 0.34f}, paint::steel, 0.008f);
        s.box(at({0, 0.005f, 0.25f}), {0.07f, 0.07f, 0.18f}, furniture, 0.012f);
        s.tube(at({0, 0.02f, 0.34f}), 0.013f, 0.18f, 6, paint::blued, 0.003f);
        s.box(at({0, 0.065f, 0.0f}), {0.02f, 0.04f, 0.12f}, paint::blued, 0.004f);  // sight
        s.box(at({0, 0.05f, 0.3f}), {0.01f, 0.05f, 0.015f}, paint::blued, 0.002f);
        s.slab(at({0, 0, 0}), {{{-0.04f, 0.12f}, {-0.04f, 0.05f}}, {{-0.18f, 0.16f}, {-0.17f, 0.09f}}}, 0.035f,
               paint::blued, 0.005f);
        s.slab(at({0, 0, 0}), {{{-0.04f, -0.04f}, {-0.04f, -0.1f}}, {{-0.14f, -0.07f}, {-0.14f, -0.13f}}}, 0.035f,
               furniture, 0.006f);
        s.slab(at({0, 0, 0}), {{{0.03f, -0.17f}, {-0.04f, -0.17f}}, {{0.01f, -0.42f}, {-0.1f, -0.42f}}}, 0.045f,
               furniture, 0.008f);
        return s.build("CarriedRifle");
    }();
    // Across the map its bevels and sights are under a pixel: the same shape on a 3 cm grid, a fifth of
    // the triangles. The shadow map draws it too.
    static const MeshRef far = coarseCopy(*mesh, 0.03f, "CarriedRifleFar");
    GameObject& g = part(parent, "Receiver", {0, 0, 0});
    g.setLayer(layer);
    MeshRenderer& r = kit::draw(g, mesh, carriedRifleMaterial(), shadows);
    // The far mesh is derived from the near one, so a change to the shapes above reaches both.
    r.farMesh = far;
    r.farDistance = 12.0f;
    return r;
}

// Builds the whole set of weapons under `parent` and connects it to the player through `links`.
// Guns are made in place with buildGunFrom() rather than from prefabs, so they can be wired one by
// one. The primaries end up in the order of tunings() with the launcher after them, the same
// numbering that pickup() uses.
GameObject& WeaponTemplates::buildRig(GameObject& parent, const RigLinks& links) {
    // The rig is a fresh child made inside a construction scope, so nothing wakes before it is wired even
    // when the parent is already live.
    World::ConstructionScope scope(parent.world());
    GameObject& holder = parent.addChild(kRigName);
    auto& manager = holder.addComponent<wepManager>();
    // Replaces a gun's own Forward with the given aim. Without one the gun keeps firing along its
    // Forward. Pellet spawn points stay under the gun's Forward either way.
    auto aimAt = [&](GameObject& weapon) {
        if (!links.aim) return;
        if (auto* gun = weapon.getComponent<gunScript>()) gun->forward = links.aim;
    };
    for (int i = 0; i < kGunCount; ++i) {
        GameObject& g = holder.addChild(tunings()[static_cast<size_t>(i)].name);
        buildGunFrom(g, i);
        g.transform().setLocalPosition(heldAt(i));
        aimAt(g);
        if (auto* gun = g.getComponent<gunScript>()) gun->recoilScript = links.recoil;
        // Only the sniper has this component; for the other guns the search returns null.
        if (auto* sight = g.getComponentInChildren<scopeScript>(true)) sight->wepAim = links.aiming;
        // Each gun and the launcher start switched off; showing one is left to the manager.
        g.setActive(false);
        manager.primaries.push_back(&g);
    }
    GameObject& launcherObj = holder.addChild(kLauncherName);
    buildLauncherFrom(launcherObj);
    // The launcher does not get the shared aim: its rounds must start from its own Forward, 0.9
    // ahead, to clear the shooter's capsule.
    launcherObj.getComponent<projectileLauncher>()->recoilScript = links.recoil;
    launcherObj.setActive(false);
    manager.primaries.push_back(&launcherObj);

    GameObject& pistolObj = holder.addChild(kPistolName);
    buildGunFrom(pistolObj, kGunCount);
    pistolObj.transform().setLocalPosition(heldAt(kGunCount));
    aimAt(pistolObj);
    pistolObj.getComponent<gunScript>()->recoilScript = links.recoil;
    pistolObj.setActive(false);
    manager.secondary = &pistolObj;

    // Unlike the guns, the arms stay active, since their rest pose already keeps them below the
    // view.
    GameObject& arms = holder.addChild("KnifeArms");
    knifeArms()->build(arms);
    auto* armsAnim = arms.getComponent<Animation>();
    manager.knifeAm = armsAnim;
    manager.knifeSwipe = armsAnim->state("knife_swipe")->clip;
    manager.grenadeThrow = armsAnim->state("grenade_throw")->clip;
    // As far ahead as the launcher's Forward, so a grenade of radius 0.07 also starts outside the
    // capsule.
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
