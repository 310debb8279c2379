#pragma once
// The pieces every template is made of: named parts placed in their parent, primitives with a material,
// hit zones, pose tracks for the clips, and the jointed body of a fallen character. Characters, guns and
// effects all come from here, so they share one look and one way of being put together.
#include <string>
#include <vector>

#include "engine/anim/animation_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/texture.hpp"

namespace zen::kit {

// A new child of `parent` at a local position and, optionally, a local rotation in Euler degrees.
GameObject& part(GameObject& parent, std::string name, const vec3& local, const vec3& euler = vec3{0});
// A mesh renderer with one material on `g`.
MeshRenderer& draw(GameObject& g, MeshRef mesh, const MaterialRef& material,
                   ShadowCasting shadows = ShadowCasting::On);
// part() and draw() in one: a drawn primitive as a child.
MeshRenderer& piece(GameObject& parent, std::string name, const vec3& at, MeshRef mesh, const MaterialRef& material,
                    const vec3& euler = vec3{0}, ShadowCasting shadows = ShadowCasting::On);
// A cylinder lying along +Z (barrels, tubes, scopes); the mesh itself stands along Y.
MeshRenderer& tube(GameObject& parent, std::string name, const vec3& at, float radius, float length,
                   const MaterialRef& material, ShadowCasting shadows = ShadowCasting::On);

// The materials every character shares, so soldiers of both sides are of one make.
const MaterialRef& skinMaterial();
const MaterialRef& carriedGunMaterial();  // third-person guns in a character's hands

// A material the light does not shade: flashes, fire, blood spray read the same in any scene.
MaterialRef unlit(std::string name, Color color);
// A copy of a generated texture under its own name, for lists that pick textures by name.
TextureRef renamed(std::string name, const TextureRef& source);

// Hit zones: colliders whose names the damage rules compare.
SphereCollider& sphereZone(GameObject& g, float radius);
CapsuleCollider& capsuleZone(GameObject& g, float radius, float height);
BoxCollider& boxZone(GameObject& g, const vec3& size);

// A limb hanging from a pivot at `at`: pivot "<name>" with its drawn "Segment" child. Where the zone goes
// matters: Apart keeps it still on the body while clips swing the drawn segment (the zone is part of the
// body's shape); OnSegment lets it follow the swing. A null material leaves the limb undrawn, for bodies
// whose one skinned mesh covers the limbs.
enum class LimbZone { None, Apart, OnSegment };
struct Limb {
    GameObject* pivot = nullptr;
    GameObject* segment = nullptr;
    MeshRenderer* look = nullptr;
    CapsuleCollider* zone = nullptr;
};
Limb limb(GameObject& body, const std::string& name, const vec3& at, float length, float radius,
          const MaterialRef& material, LimbZone zone, const std::string& segmentName = "Segment");

// ---- pose tracks ----
quat rotX(float degrees);
PoseTrack swing(std::string path, std::vector<Keyframe<quat>> keys);
PoseTrack slide(std::string path, std::vector<Keyframe<vec3>> keys);

// ---- a fallen character ----
// Bone layout and looks of a humanoid ragdoll; lengths in units, offsets from the parent bone.
struct RagdollShape {
    float pelvisY = 0;         // pelvis below or above the root
    float chestUp = 0.35f;     // pelvis to chest
    float headUp = 0.3f;       // chest to head
    float shoulderX = 0.22f;
    float shoulderUp = 0.22f;  // chest to shoulders
    float armLength = 0.3f;    // upper arm; the lower arm is as long
    float hipX = 0.12f;
    float legLength = 0.45f;   // upper leg; the lower leg is as long
    float limbRadius = 0.08f;
    float armRadius = 0.07f;
    float headRadius = 0.16f;
    vec3 pelvisSize{0.4f, 0.3f, 0.25f};
    float pelvisLookY = 0.12f;
    vec3 chestSize{0.5f, 0.35f, 0.3f};
    float chestLookY = 0.12f;
    float headLookY = 0.15f;
    float mass = 20;
};
struct RagdollMaterials {
    MaterialRef skin, cloth, chest, arms;
};
struct Ragdoll {
    bool built = false;       // false: a bone was missing and the body will not fall (logged)
    Transform* head = nullptr;
    MeshRenderer* chest = nullptr;  // the chest's look, or the skinned body
};
// Where ragdoll() puts each bone at rest, in the root's space, in the order of RagdollBones.
std::vector<vec3> ragdollRest(const RagdollShape& shape);
// With `skinnedBody`: one skinned mesh over all the bones (bind poses in the order of RagdollBones,
// modelled in the root's space) drawn in the chest's material, in place of a primitive on each bone.
Ragdoll ragdoll(GameObject& root, const RagdollShape& shape, const RagdollMaterials& looks,
                const MeshRef& skinnedBody = nullptr);

}  // namespace zen::kit
