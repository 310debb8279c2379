#pragma once
// The opponents of the arenas, built from primitives, for the spawners to copy.
//
// SoldierBot (tag "Player"; kinematic Rigidbody, CapsuleCollider body, NavMeshAgent, AudioSource,
//             tpEffect with bot set, SetName, dummyAi, botAi, randomTexture, BodyshotDetector, stepSounds)
//   Sense      trigger sphere: fighters that walk in become the target
//   Body       Animation with the walk, idle, shoot and reload pose tracks; the Head hit zone above the
//              body capsule, LeftArm and RightArm hit zones beside it, legs, the rifle and its Muzzle,
//              and the skinned Look that draws the figure
// Zombie      the same frame with zombieAi instead of botAi, tpEffect and SetName, and idleVoice for its
//              groans; arms held forward and walk, idle and attack clips
// SoldierRagdoll, ZombieRagdoll: jointed bodies with ragDoll and randomTexture, spawned at death.
//
// Each figure is one skinned mesh (game/misc/Humanoid) over the bones: Body, its Chest, the Head, the
// shoulders and the hips on the living; the ragdoll's own bones on the fallen.
//
// The root sits at the centre of the body capsule, kBaseOffset above the floor, so the shot and strike
// rays leave at chest height.
#include <string>
#include <vector>

#include "engine/core/prefab.hpp"
#include "engine/render/texture.hpp"

namespace zen {

struct OpponentTemplates {
    static constexpr const char* kSoldierName = "SoldierBot";
    static constexpr const char* kZombieName = "Zombie";
    static constexpr const char* kSoldierRagdollName = "SoldierRagdoll";
    static constexpr const char* kZombieRagdollName = "ZombieRagdoll";
    static constexpr const char* kHeadName = "Head";
    static constexpr float kBaseOffset = 0.9f;
    static constexpr float kBodyRadius = 0.35f;
    static constexpr float kBodyHeight = 1.5f;
    static constexpr float kSoldierStoppingDistance = 15.0f;
    static constexpr float kSoldierSpeed = 3.5f;
    static constexpr float kZombieStoppingDistance = 1.6f;
    static constexpr float kZombieSpeed = 2.5f;

    // Shared: each template is made once.
    static PrefabRef soldierBot();
    static PrefabRef zombie();
    static PrefabRef soldierRagdoll();
    static PrefabRef zombieRagdoll();
    static PrefabRef gunmanRagdoll();
    // Dresses a copy of soldierBot() as a gunman: dark jacket and balaclava over the same bones, no
    // headgear, and the gunman's ragdoll at death. Draws no random numbers.
    static void dressAsGunman(GameObject& soldier);
    // Where a soldier's shot lands; the arenas keep a pool of these.
    static PrefabRef bloodHit();
    // The flash at a soldier's muzzle when it fires; pooled with the other shot effects.
    static PrefabRef muzzleFlash();

    static const std::vector<std::string>& botNames();
    static const std::vector<std::string>& zombieNames();
    // The body textures an opponent may wear; its ragdoll can wear each of them too.
    static const std::vector<TextureRef>& soldierTextures();
    static const std::vector<TextureRef>& zombieTextures();
};

}  // namespace zen
