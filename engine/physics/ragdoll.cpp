/*
 * Builds a ragdoll in one pass over a set of bone transforms. It first checks that the bones are
 * there, then measures widths and lengths from the bones' world positions, and then adds a body, a
 * collider and a joint to each part. The work runs from the pelvis outwards, because a joint needs
 * the body of its parent: chest to pelvis, head and upper arms to chest, upper legs to pelvis,
 * lower limbs to upper ones. Sizes are worked out in world units and converted to each bone's
 * local space by the helpers.
 */
#include "engine/physics/ragdoll.hpp"

#include "engine/core/game_object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"

namespace zen {

namespace {

// Share of the total mass per part, close to a human's.
constexpr float kPelvisShare = 0.15f, kChestShare = 0.20f, kHeadShare = 0.08f;
// Limb shares count twice, once per side, so the parts add up to the whole: 0.43 for pelvis, chest
// and head plus 2 * 0.285 for the limbs.
constexpr float kUpperArmShare = 0.05f, kLowerArmShare = 0.04f, kUpperLegShare = 0.12f, kLowerLegShare = 0.075f;

Rigidbody& addBody(Transform& bone, float mass) {
    auto& rb = bone.gameObject().addComponent<Rigidbody>();
    rb.setMass(mass);
    rb.setAngularDrag(0.5f);  // limbs settle instead of spinning on the floor
    return rb;
}

// A capsule from the bone's origin along `worldDir` for `length` world units.
void addLimb(Transform& bone, const vec3& worldDir, float length, float radius) {
    // A capsule can only lie along a local axis, so the one closest to the limb's direction is
    // taken. A local direction of (0.1, -0.9, 0.2) gives axis 1; the sign does not matter.
    const vec3 local = bone.inverseTransformDirection(worldDir);
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(local[k]) > std::fabs(local[axis])) axis = k;
    // Mirrored bones have negative scale and flattened ones zero; the absolute value and the floor
    // keep the divisions below positive and finite.
    const vec3 scale = glm::max(glm::abs(bone.lossyScale()), vec3{1e-4f});
    auto& cap = bone.gameObject().addComponent<CapsuleCollider>();
    cap.setDirection(axis);
    // Divides out the bone's scale: a limb 0.5 long on a bone scaled by 2 gets a local height of
    // 0.25.
    cap.setHeight(length / scale[axis]);
    cap.setRadius(radius / scale[(axis + 1) % 3]);
    cap.setCenter(bone.inverseTransformPoint(bone.position() + worldDir * (length * 0.5f)));
}

void addBox(Transform& bone, const vec3& worldCenter, const vec3& worldSize) {
    const vec3 scale = glm::max(glm::abs(bone.lossyScale()), vec3{1e-4f});
    auto& box = bone.gameObject().addComponent<BoxCollider>();
    box.setSize(worldSize / scale);
    box.setCenter(bone.inverseTransformPoint(worldCenter));
}

void coneJoint(Transform& bone, Rigidbody& parent, const vec3& worldAxis, float swing1, float swing2, float twist) {
    bone.gameObject().addComponent<CharacterJoint>().setConeTwist(
        parent, vec3{0}, bone.inverseTransformDirection(worldAxis), swing1, swing2, twist);
}

void hingeJoint(Transform& bone, Rigidbody& parent, const vec3& worldAxis, float low, float high) {
    bone.gameObject().addComponent<CharacterJoint>().setHinge(parent, vec3{0}, bone.inverseTransformDirection(worldAxis),
                                                             low, high);
}

}  // namespace

bool RagdollBuilder::build(const RagdollBones& b, float totalMass) {
    const std::pair<Transform*, const char*> required[] = {
        {b.pelvis, "pelvis"},           {b.chest, "chest"},
        {b.head, "head"},               {b.leftUpperArm, "left upper arm"},
        {b.leftLowerArm, "left lower arm"}, {b.rightUpperArm, "right upper arm"},
        {b.rightLowerArm, "right lower arm"}, {b.leftUpperLeg, "left upper leg"},
        {b.leftLowerLeg, "left lower leg"}, {b.rightUpperLeg, "right upper leg"},
        {b.rightLowerLeg, "right lower leg"}};
    bool complete = true;
    // Runs through the whole list before giving up, so that one call logs every missing bone, and
    // returns before any component is added.
    for (const auto& [bone, name] : required)
        if (!bone) {
            log::error("ragdoll: the {} bone is missing", name);
            complete = false;
        }
    if (!complete) return false;
    // Written as a negation so that NaN is caught along with zero and negative masses.
    if (!(totalMass > 0)) {
        log::warn("ragdoll: total mass {} is not valid; using 20", totalMass);
        totalMass = 20;
    }

    const vec3 pelvis = b.pelvis->position(), chest = b.chest->position(), head = b.head->position();
    // Falls back to the world's up when chest and pelvis share a position and give no direction.
    const vec3 up = math::normalizeSafe(chest - pelvis) == vec3{0} ? math::up : math::normalizeSafe(chest - pelvis);
    const vec3 forward = b.pelvis->forward();

    // The minimums here and below keep the boxes from collapsing when bones coincide.
    const float hipWidth = std::max(glm::length(b.leftUpperLeg->position() - b.rightUpperLeg->position()), 0.1f);
    const float shoulderWidth = std::max(glm::length(b.leftUpperArm->position() - b.rightUpperArm->position()), 0.2f);
    const float torso = std::max(glm::length(chest - pelvis), 0.1f);
    const float neck = std::max(glm::length(head - chest), 0.1f);

    Rigidbody& pelvisBody = addBody(*b.pelvis, totalMass * kPelvisShare);
    // The box is as tall as the torso but centred 0.4 of it above the pelvis, so a torso of 0.5 is
    // covered from 0.05 below the bone to 0.45 above.
    addBox(*b.pelvis, pelvis + up * (torso * 0.4f), vec3{hipWidth * 1.6f, torso, hipWidth * 0.9f});

    Rigidbody& chestBody = addBody(*b.chest, totalMass * kChestShare);
    addBox(*b.chest, chest + up * (neck * 0.5f), vec3{shoulderWidth * 0.8f, neck, shoulderWidth * 0.45f});
    coneJoint(*b.chest, pelvisBody, up, 20, 20, 15);

    addBody(*b.head, totalMass * kHeadShare);
    // Half the neck length within limits: 0.3 gives 0.15, while 0.1 would give 0.05 and is raised
    // to 0.08.
    const float headRadius = std::clamp(neck * 0.5f, 0.08f, 0.2f);
    auto& skull = b.head->gameObject().addComponent<SphereCollider>();
    skull.setRadius(headRadius / std::max(std::fabs(b.head->lossyScale().x), 1e-4f));
    skull.setCenter(b.head->inverseTransformPoint(head + up * headRadius));
    coneJoint(*b.head, chestBody, up, 40, 40, 40);

    // No bone marks the end of the lower arm, so it reuses the direction and length of the upper
    // one, slightly shortened.
    auto arm = [&](Transform& upper, Transform& lower) {
        const vec3 dir = math::normalizeSafe(lower.position() - upper.position());
        const float length = std::max(glm::length(lower.position() - upper.position()), 0.05f);
        Rigidbody& upperBody = addBody(upper, totalMass * kUpperArmShare);
        addLimb(upper, dir, length, length * 0.2f);
        coneJoint(upper, chestBody, dir, 70, 70, 40);
        addBody(lower, totalMass * kLowerArmShare);
        addLimb(lower, dir, length * 0.9f, length * 0.18f);
        // The hinge axis is at right angles to both the limb and the pelvis's forward. An arm
        // along (0, -1, 0) with forward (0, 0, 1) gives (-1, 0, 0).
        hingeJoint(lower, upperBody, math::normalizeSafe(glm::cross(dir, forward)), -130, 0);
    };
    arm(*b.leftUpperArm, *b.leftLowerArm);
    arm(*b.rightUpperArm, *b.rightLowerArm);

    auto leg = [&](Transform& upper, Transform& lower) {
        const vec3 dir = math::normalizeSafe(lower.position() - upper.position());
        const float length = std::max(glm::length(lower.position() - upper.position()), 0.05f);
        Rigidbody& upperBody = addBody(upper, totalMass * kUpperLegShare);
        addLimb(upper, dir, length, length * 0.2f);
        coneJoint(upper, pelvisBody, dir, 60, 30, 20);
        addBody(lower, totalMass * kLowerLegShare);
        addLimb(lower, dir, length, length * 0.17f);
        // Built on the same axis as the elbow but with the opposite range, so knees and elbows
        // bend in opposite directions.
        hingeJoint(lower, upperBody, math::normalizeSafe(glm::cross(dir, forward)), 0, 130);
    };
    leg(*b.leftUpperLeg, *b.leftLowerLeg);
    leg(*b.rightUpperLeg, *b.rightLowerLeg);
    return true;
}

}  // namespace zen
