/*
 * Assembles game objects in small steps: part() makes a placed child, draw() gives it a mesh and
 * material, and the larger helpers chain the two. limb() builds a joint with a segment for clips
 * to swing. ragdoll() builds a tree of bones, dresses them and only then hands them to the physics
 * builder. ragdollRest() repeats that bone layout as plain positions, so the two must change
 * together.
 */
#include "game/misc/PrimitiveKit.hpp"

#include "engine/physics/ragdoll.hpp"
#include "engine/render/procedural_textures.hpp"

namespace zen::kit {

GameObject& part(GameObject& parent, std::string name, const vec3& local, const vec3& euler) {
    GameObject& g = parent.addChild(std::move(name));
    g.transform().setLocalPosition(local);
    if (euler != vec3{0}) g.transform().setLocalEulerAngles(euler);
    return g;
}

MeshRenderer& draw(GameObject& g, MeshRef mesh, const MaterialRef& material, ShadowCasting shadows) {
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setMaterial(material);
    r.shadowCastingMode = shadows;
    return r;
}

MeshRenderer& piece(GameObject& parent, std::string name, const vec3& at, MeshRef mesh, const MaterialRef& material,
                    const vec3& euler, ShadowCasting shadows) {
    return draw(part(parent, std::move(name), at, euler), std::move(mesh), material, shadows);
}

MeshRenderer& tube(GameObject& parent, std::string name, const vec3& at, float radius, float length,
                   const MaterialRef& material, ShadowCasting shadows) {
    return piece(parent, std::move(name), at, Mesh::cylinder(radius, length, 10), material, {90, 0, 0}, shadows);
}

const MaterialRef& skinMaterial() {
    // Made on the first call and kept for the whole run; later calls return a reference to the
    // same one.
    static const MaterialRef m = Material::make("Skin", {0.86f, 0.68f, 0.55f, 1});
    return m;
}

const MaterialRef& carriedGunMaterial() {
    static const MaterialRef m = Material::make("Gunmetal", {0.16f, 0.16f, 0.18f, 1}, textures::metal());
    return m;
}

// Makes a new material on each call, unlike the shared ones above, so keep the result to reuse it.
MaterialRef unlit(std::string name, Color color) {
    auto m = Material::make(std::move(name), color);
    m->unlit = true;
    return m;
}

// Carries over only the size and the pixels of the source, which must not be null.
TextureRef renamed(std::string name, const TextureRef& source) {
    auto t = std::make_shared<Texture>(std::move(name), source->width(), source->height());
    t->pixels() = source->pixels();
    t->touch();
    return t;
}

SphereCollider& sphereZone(GameObject& g, float radius) {
    auto& c = g.addComponent<SphereCollider>();
    c.setRadius(radius);
    return c;
}

CapsuleCollider& capsuleZone(GameObject& g, float radius, float height) {
    auto& c = g.addComponent<CapsuleCollider>();
    c.setRadius(radius);
    c.setHeight(height);
    return c;
}

BoxCollider& boxZone(GameObject& g, const vec3& size) {
    auto& c = g.addComponent<BoxCollider>();
    c.setSize(size);
    return c;
}

Limb limb(GameObject& body, const std::string& name, const vec3& at, float length, float radius,
          const MaterialRef& material, LimbZone zone, const std::string& segmentName) {
    Limb out;
    // The pivot is the joint at the top and the limb hangs down from it, so the middle lies half a
    // length lower: 0.3 below the pivot for a length of 0.6.
    const vec3 half{0, -length * 0.5f, 0};
    // This zone is a child of the body, not of the pivot, so turning the pivot leaves it in place;
    // at + half lays it over the limb at rest.
    if (zone == LimbZone::Apart) out.zone = &capsuleZone(part(body, name + "Zone", at + half), radius, length);
    out.pivot = &part(body, name, at);
    out.segment = &part(*out.pivot, segmentName, half);
    if (zone == LimbZone::OnSegment) out.zone = &capsuleZone(*out.segment, radius, length);
    // Without a material `look` stays null, as `zone` does for LimbZone::None, so callers must
    // check before using either.
    if (material) out.look = &draw(*out.segment, Mesh::capsule(radius, length, 10, 3), material);
    return out;
}

quat rotX(float degrees) { return math::euler(degrees, 0, 0); }

PoseTrack swing(std::string path, std::vector<Keyframe<quat>> keys) {
    PoseTrack t;
    t.path = std::move(path);
    t.rotation = std::move(keys);
    return t;
}

PoseTrack slide(std::string path, std::vector<Keyframe<vec3>> keys) {
    PoseTrack t;
    t.path = std::move(path);
    t.position = std::move(keys);
    return t;
}

Ragdoll ragdoll(GameObject& root, const RagdollShape& s, const RagdollMaterials& m, const MeshRef& skinnedBody) {
    auto bone = [](Transform& parent, const char* name, const vec3& local) -> Transform& {
        return part(parent.gameObject(), name, local).transform();
    };
    RagdollBones b;
    // Parents come first, since each bone is made under an existing one. No bone is rotated, so
    // offsets simply add up: with the default shape the left lower arm rests at x = -0.22 - 0.3 =
    // -0.52 and y = 0.35 + 0.22 = 0.57.
    b.pelvis = &bone(root.transform(), "Pelvis", {0, s.pelvisY, 0});
    b.chest = &bone(*b.pelvis, "Chest", {0, s.chestUp, 0});
    b.head = &bone(*b.chest, "Head", {0, s.headUp, 0});
    b.leftUpperArm = &bone(*b.chest, "LeftUpperArm", {-s.shoulderX, s.shoulderUp, 0});
    b.leftLowerArm = &bone(*b.leftUpperArm, "LeftLowerArm", {-s.armLength, 0, 0});
    b.rightUpperArm = &bone(*b.chest, "RightUpperArm", {s.shoulderX, s.shoulderUp, 0});
    b.rightLowerArm = &bone(*b.rightUpperArm, "RightLowerArm", {s.armLength, 0, 0});
    // The hip drop of 0.05 is also written out in ragdollRest(); change both or the two layouts
    // part.
    b.leftUpperLeg = &bone(*b.pelvis, "LeftUpperLeg", {-s.hipX, -0.05f, 0});
    b.leftLowerLeg = &bone(*b.leftUpperLeg, "LeftLowerLeg", {0, -s.legLength, 0});
    b.rightUpperLeg = &bone(*b.pelvis, "RightUpperLeg", {s.hipX, -0.05f, 0});
    b.rightLowerLeg = &bone(*b.rightUpperLeg, "RightLowerLeg", {0, -s.legLength, 0});

    // Looks before physics: each bone carries a primitive that matches the shape the builder gives it, or
    // one skinned body follows them all.
    Ragdoll out;
    if (skinnedBody) {
        auto& skin = root.addChild("Look").addComponent<SkinnedMeshRenderer>();
        skin.mesh = skinnedBody;
        skin.setMaterial(m.chest);
        // This is the order ragdollRest() returns and the mesh's bind poses must follow; swapping
        // two bones would tie skin to the wrong joint.
        skin.bones = {b.pelvis,        b.chest,         b.head,         b.leftUpperArm,  b.leftLowerArm, b.rightUpperArm,
                      b.rightLowerArm, b.leftUpperLeg, b.leftLowerLeg, b.rightUpperLeg, b.rightLowerLeg};
        skin.boundsMargin = 0.5f;
        out.chest = &skin;
    } else {
        auto look = [](Transform& t, MeshRef mesh, const vec3& offset, const vec3& euler,
                       const MaterialRef& material) -> MeshRenderer& {
            return piece(t.gameObject(), "Look", offset, std::move(mesh), material, euler);
        };
        look(*b.pelvis, Mesh::box(s.pelvisSize), {0, s.pelvisLookY, 0}, vec3{0}, m.cloth);
        out.chest = &look(*b.chest, Mesh::box(s.chestSize), {0, s.chestLookY, 0}, vec3{0}, m.chest);
        look(*b.head, Mesh::sphere(s.headRadius, 12, 8), {0, s.headLookY, 0}, vec3{0}, m.skin);
        for (Transform* arm : {b.leftUpperArm, b.leftLowerArm, b.rightUpperArm, b.rightLowerArm}) {
            const bool left = arm == b.leftUpperArm || arm == b.leftLowerArm;
            // The capsule stands along Y, so a quarter turn about Z lays it along the arm. Its
            // middle lies half an arm outward, at x = -0.15 on the left and 0.15 on the right for
            // a length of 0.3, between this joint and the next.
            look(*arm, Mesh::capsule(s.armRadius, s.armLength, 8, 2), {(left ? -0.5f : 0.5f) * s.armLength, 0, 0},
                 {0, 0, 90}, m.arms);
        }
        for (Transform* leg : {b.leftUpperLeg, b.leftLowerLeg, b.rightUpperLeg, b.rightLowerLeg})
            look(*leg, Mesh::capsule(s.limbRadius, s.legLength, 8, 2), {0, -0.5f * s.legLength, 0}, vec3{0}, m.cloth);
    }

    out.built = RagdollBuilder::build(b, s.mass);
    if (!out.built) log::error("{}: the bones are incomplete; it will not fall", root.name());
    // Set even when the build failed, so a filled head or chest says nothing about `built`.
    out.head = b.head;
    return out;
}

// Sums by hand the parent offsets that ragdoll() gives its bones, so no objects are needed. The
// root's own position and rotation play no part.
std::vector<vec3> ragdollRest(const RagdollShape& s) {
    const vec3 pelvis{0, s.pelvisY, 0}, chest = pelvis + vec3{0, s.chestUp, 0};
    const vec3 leftArm = chest + vec3{-s.shoulderX, s.shoulderUp, 0}, rightArm = chest + vec3{s.shoulderX, s.shoulderUp, 0};
    const vec3 leftLeg = pelvis + vec3{-s.hipX, -0.05f, 0}, rightLeg = pelvis + vec3{s.hipX, -0.05f, 0};
    return {pelvis,   chest,   chest + vec3{0, s.headUp, 0}, leftArm, leftArm - vec3{s.armLength, 0, 0}, rightArm,
            rightArm + vec3{s.armLength, 0, 0}, leftLeg, leftLeg - vec3{0, s.legLength, 0}, rightLeg,
            rightLeg - vec3{0, s.legLength, 0}};
}

}  // namespace zen::kit
