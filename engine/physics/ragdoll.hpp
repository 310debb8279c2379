#pragma once
// Turns a character's bone hierarchy into a ragdoll: capsule limbs, box pelvis and chest, a sphere head,
// each bone a rigid body joined to its parent part. Meant for ragdoll templates, built once per prefab.
#include "engine/math/math.hpp"

namespace zen {

class Transform;

struct RagdollBones {
    Transform* pelvis = nullptr;
    Transform* chest = nullptr;
    Transform* head = nullptr;
    Transform* leftUpperArm = nullptr;
    Transform* leftLowerArm = nullptr;
    Transform* rightUpperArm = nullptr;
    Transform* rightLowerArm = nullptr;
    Transform* leftUpperLeg = nullptr;
    Transform* leftLowerLeg = nullptr;
    Transform* rightUpperLeg = nullptr;
    Transform* rightLowerLeg = nullptr;
};

struct RagdollBuilder {
    // Adds the bodies, colliders and joints. Returns false (and logs which) when a bone is missing; nothing
    // is added then. Bone lengths come from the distances between the joints; the lower limbs take the length
    // of the upper ones.
    static bool build(const RagdollBones& bones, float totalMass = 20.0f);
};

}  // namespace zen
