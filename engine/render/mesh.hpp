#pragma once
// Triangle meshes in memory, with builders for the primitives that the game's low-poly art is made of.
// The GPU backend uploads a mesh the first time it is drawn and again whenever `revision` changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/physics/collision.hpp"

namespace zen {

struct MeshVertex {
    vec3 position;
    vec3 normal;
    vec2 uv;
    // Multiplies the material's colour: paint baked into one mesh of several parts, and the ambient
    // occlusion a scene bakes into its static geometry when it builds (rgb; a is the material's alpha too).
    Color color{1, 1, 1, 1};
};

// The bones that move one vertex of a skinned mesh and how much each counts; the weights add up to one.
struct BoneWeights {
    uint8_t bone[4] = {0, 0, 0, 0};
    float weight[4] = {1, 0, 0, 0};
};

// The most bones one skinned mesh may have (the shader's palette).
inline constexpr int kMaxBones = 32;

// Bounds (an axis-aligned box) is shared with physics.
inline void encapsulate(Bounds& b, const vec3& p) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
}
// The box around `b` after a transform.
Bounds transformBounds(const Bounds& b, const mat4& m);

class Mesh;
using MeshRef = std::shared_ptr<Mesh>;

class Mesh {
public:
    explicit Mesh(std::string name = "Mesh");

    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, clockwise seen from the front (left-handed world)

    // Skinning, for a SkinnedMeshRenderer: empty, or one entry per vertex. `bindPoses` holds, per bone, the
    // matrix from the mesh's space into that bone's space at the pose the mesh was modelled in (the
    // inverse of the bone's mesh-space transform then).
    std::vector<BoneWeights> skin;
    std::vector<mat4> bindPoses;
    bool skinned() const { return !skin.empty() && skin.size() == vertices.size() && !bindPoses.empty(); }

    const Bounds& bounds() const { return bounds_; }
    // Recomputes the bounds and bumps the revision; call after editing vertices or indices.
    void touch();
    uint64_t revision() const { return revision_; }
    uint64_t id() const { return id_; }
    size_t triangleCount() const { return indices.size() / 3; }

    // Primitives, centred on the origin unless said otherwise. Flat-shaded where edges are hard.
    static MeshRef box(const vec3& size = vec3{1});
    static MeshRef sphere(float radius = 0.5f, int segments = 16, int rings = 10);
    // Along Y; `height` includes both caps.
    static MeshRef capsule(float radius = 0.5f, float height = 2.0f, int segments = 16, int capRings = 4);
    static MeshRef cylinder(float radius = 0.5f, float height = 2.0f, int segments = 16);
    // In the XZ plane facing +Y; uv runs 0..1 across it, `cells` quads on each side.
    static MeshRef plane(float width = 10.0f, float depth = 10.0f, int cells = 1);
    // A vertical quad in the XY plane facing -Z (towards a camera looking along +Z).
    static MeshRef quad(float width = 1.0f, float height = 1.0f);
    // A wedge: full height at +Z, zero at -Z, base on y = 0, width along X.
    static MeshRef ramp(const vec3& size = vec3{1});

    struct Part {
        MeshRef mesh;
        mat4 transform{1};
    };
    // One mesh from several, each placed by its transform (normals follow the transform).
    static MeshRef merge(const std::vector<Part>& parts, std::string name = "Merged");

private:
    Bounds bounds_;
    uint64_t revision_ = 0;
    uint64_t id_;
};

}  // namespace zen
