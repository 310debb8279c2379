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
