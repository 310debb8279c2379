#pragma once
// Components that put something in the 3D picture: meshes and lines.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace zen {

enum class ShadowCasting { Off, On, ShadowsOnly };  // ShadowsOnly: not drawn, still casts its shadow

// Draws a mesh with the object's transform on the object's render layer.
class MeshRenderer : public Component {
public:
    MeshRef mesh;
    ShadowCasting shadowCastingMode = ShadowCasting::On;
    bool receiveShadows = true;
    // Drawn instead of the mesh where the mesh's middle is further than `farDistance` from a camera (at a
    // 60 degree view; a narrower view, a scope's, brings it nearer). For a skinned mesh it must have the
    // same bind poses, or the mesh is drawn.
    MeshRef farMesh;
    float farDistance = 0;

    // The first material; setting it replaces the first slot (or adds one).
    const MaterialRef& material() const;
    void setMaterial(MaterialRef m);
    // One material per submesh in an editor; here every slot is drawn over the whole mesh, the first opaque
    // one as the surface and the others as overlays, which is what a decal or a tint pass needs.
    std::vector<MaterialRef> materials;

    // World-space box around the mesh as placed now.
    Bounds worldBounds() const;

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

protected:
    bool skinnedRenderer_ = false;

private:
    friend class RenderSystem;
    int32_t renderSlot_ = -1;
    int32_t skinSlot_ = -1;
};

// Draws a skinned mesh (Mesh::skinned) bent by bones: transforms anywhere in the scene, one per bind pose
// of the mesh, usually the joints an Animation moves. The vertices are moved on the GPU; the object's own
// transform places nothing (the bones are in world space), it only names the renderer's layer. With
// missing bones, or a mesh that is not skinned, the mesh is drawn rigidly with the object's transform.
class SkinnedMeshRenderer : public MeshRenderer {
public:
    SkinnedMeshRenderer() { skinnedRenderer_ = true; }

    std::vector<Transform*> bones;
    // Grows the box around the bones by this much on each side for culling (the flesh around the joints).
    float boundsMargin = 0.35f;
    // A coarser mesh on the same bones and bind poses that casts the shadow in the mesh's place (the
    // shadow map is small; a few hundred triangles throw the same shadow as a few thousand). Null: the
    // mesh casts its own.
    MeshRef shadowMesh;

    // Bone matrices (bone to world, times the bind pose) as of the last call; the render system calls it
    // once a frame for every skinned renderer it draws. False when the bones do not match the mesh.
    bool updatePalette();
    const std::vector<mat4>& palette() const { return palette_; }
    // The box around the bones as of the last updatePalette, grown by the margin.
    Bounds skinnedBounds() const { return bounds_; }

private:
    friend class RenderSystem;
    std::vector<mat4> palette_;
    Bounds bounds_;
    bool skinnedOk_ = false;
};

// A short-lived light at a point (a muzzle flash, an explosion): it adds its colour to lit surfaces within
// its range, fading with distance. The few nearest to the camera are drawn; the rest are left out.
class PointLight : public Component {
public:
    Color color{1.0f, 0.8f, 0.5f, 1};
    float intensity = 1.0f;
    float range = 6.0f;

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class RenderSystem;
    int32_t renderSlot_ = -1;
};

// A strip of camera-facing quads through a list of points, as tracers and laser sights need.
class LineRenderer : public Component {
public:
    std::vector<vec3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = colors::white;
    Color endColor = colors::white;
    // Points in world space, or in the object's local space when false.
    bool useWorldSpace = true;
    MaterialRef material;  // tints the vertex colours; may be null

    void setPosition(int index, const vec3& p);
    int positionCount() const { return static_cast<int>(positions.size()); }
    void setPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n))); }

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class RenderSystem;
    int32_t renderSlot_ = -1;
};

}  // namespace zen
