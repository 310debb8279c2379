#pragma once
// The weapons as templates built from primitives: the five guns of the shop, the pistol, the launcher,
// the knife arms and the grenade, their effects, pickups of each gun, and a complete weapon rig for a
// character's first-person camera.
//
// Gun (gunScript, Animation with draw, shoot and reload clips whose lengths are the gun's timing)
//   Model      low-poly model on layer 9 (animated by the clips): Receiver (the steel), the furniture,
//              the parts that move on their own (Magazine, Slide, Pump, Barrels)
//     Muzzle   start of tracers, place of the flash
//     RightHand, LeftHand or LeftGrip   where the first-person hands hold it (empty marks)
//   Forward    origin and direction of the aimed ray (a rig points it at its camera)
//   Pellet0..  shotgun pellet points
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/prefab.hpp"
#include "engine/base/ref.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/texture.hpp"

namespace zen {

class GameObject;
class Transform;
class camRecoil;
class aimScript;
class Text;

struct WeaponTemplates {
    // The shop's guns in the order of the gun selection screen (the profile's selected gun index).
    static constexpr int kGunCount = 5;
    static constexpr std::array<const char*, kGunCount> kGunNames = {"Aks", "Mp5", "Shotgun", "Sniper", "Minigun"};
    static constexpr const char* kPistolName = "Pistol";
    static constexpr const char* kLauncherName = "Launcher";
    static constexpr int kShotgunPellets = 8;
    // A pickup's trigger: the player takes what lies within this much of the pickup's centre.
    static constexpr float kPickupRadius = 1.5f;
    // What the launcher costs where a map sells it (there is no launcher in the gun shop).
    static constexpr int kLauncherPrice = 400;

    // The marks in a weapon's model where a first-person rig puts its hands: the right hand closes round a
    // grip; the left one cradles a handguard from below (LeftHand) or closes round a fore grip (LeftGrip).
    // The knife and the grenade hand carry a RightHand each.
    static constexpr const char* kRightHand = "RightHand";
    static constexpr const char* kLeftHand = "LeftHand";
    static constexpr const char* kLeftGrip = "LeftGrip";

    // Shared: each template is made once. An index outside the shop falls back to 0 with a log line.
    static PrefabRef gun(int index);
    static PrefabRef pistol();
    static PrefabRef launcher();
    static PrefabRef rocket();
    static PrefabRef grenade();
    static PrefabRef explosion();
    static PrefabRef muzzleFlash();
    static PrefabRef groundHit();
    static PrefabRef bloodHit();
    static PrefabRef knifeArms();
    // A weapon lying on the ground: a trigger, the gun's record and its model. Launcher: index kGunCount.
    static PrefabRef pickup(int index);

    // Build a weapon on `root`, named for the rig (the pickups find weapons by these names). For template
    // builders: `root` must not be live yet, or its parts wake before they are wired.
    static void buildGun(GameObject& root, int index);
    static void buildPistol(GameObject& root);
    static void buildLauncher(GameObject& root);

    // The rifle a character carries in third person, its barrel along +Z: one mesh "Receiver" (steel and
    // furniture told apart by their vertex colours), which a gun skin may repaint.
    static MeshRenderer& buildCarriedRifle(GameObject& parent, int layer, ShadowCasting shadows);
    static const MaterialRef& carriedRifleMaterial();

    // ---- skins and cosmetics ----
    // The gun skins of the catalogue. A skin is known by its texture's name, which is what the profile's
    // per-weapon key (the weapon's name + "skin") holds; index 0 of the skin materials is the gun's own look.
    static constexpr std::array<const char*, 3> kSkinNames = {"Desert", "Woodland", "Urban"};
    static const std::vector<TextureRef>& skinTextures();
    static const std::vector<MaterialRef>& skinMaterials(const MaterialRef& own);
    // A row of the rifle, one model per skin, for a showcase: GunSkins shows the chosen one, and
    // SniperTexture repaints the row's marksman rifle.
    static PrefabRef skinShowcase();
    // Headgear a character may wear, one piece at a time through its cosmeticMan: new children of `head`
    // named after kHeadgear, all hidden.
    static constexpr std::array<const char*, 3> kHeadgear = {"Cap", "Beret", "Helmet"};
    static std::vector<Ref<GameObject>> buildHeadgear(GameObject& head, float headRadius);

    // What a rig is wired to in its character.
    struct RigLinks {
        Transform* aim = nullptr;        // the camera: shots go where the view looks
        camRecoil* recoil = nullptr;
        aimScript* aiming = nullptr;     // the sniper's scope retunes it
        // The character's ammunition read-outs; one pair serves every weapon, since only the drawn one
        // writes to it.
        Text* curAmmoUI = nullptr;
        Text* magazinesUI = nullptr;
    };
    // A new child "WeaponRig" of `parent`: wepManager with the five guns and the launcher as primaries, the
    // pistol as secondary, the knife arms and the grenades. Works on a live parent too.
    static constexpr const char* kRigName = "WeaponRig";
    static GameObject& buildRig(GameObject& parent, const RigLinks& links);
};

}  // namespace zen
