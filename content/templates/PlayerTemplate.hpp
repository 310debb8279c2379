#pragma once
// The player's character and its ragdoll, built from primitives, for the arenas to spawn.
//
// Player (tag "Player"; characterControls disabled, Rigidbody, AudioSource, tpEffect, SetName, stepSounds,
//         DamageIndicator)
//   Capsule       the movement capsule, on layer 2 so hit rays that leave that layer out reach the zones
//   Body          third-person body (Animation with pose tracks), its renderers set to shadows only for
//                 the local player; Torso, Head, arm and leg hit zones; the third-person rifle and muzzle
//   CameraHolder  headBobber
//     Recoil      camRecoil
//       FpsCam    Camera, AudioListener, mouseLook (inactive until the spawner turns it on)
//         Hud             the player's own canvas: health bottom left, ammunition bottom right
//         WeaponCamera    draws layer 9 over the world
//         WeaponHolder    wepSway, layer 9
//           ViewModel     aimScript and moveAnim over the weapon rig (guns, pistol, launcher, knife, grenades)
#include "engine/core/prefab.hpp"

namespace zen {

struct PlayerTemplate {
    static constexpr const char* kName = "Player";
    static constexpr const char* kRagdollName = "PlayerRagdoll";
    static constexpr int kCapsuleLayer = 2;
    static constexpr float kCapsuleRadius = 0.4f;
    static constexpr float kCapsuleHeight = 2.0f;
    static constexpr float kMass = 70.0f;

    // Shared: the templates are made once.
    static PrefabRef player();
    static PrefabRef ragdoll();
};

}  // namespace zen
