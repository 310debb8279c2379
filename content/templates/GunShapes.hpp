#pragma once
// The shapes the weapons and the first-person arms are made of: bevelled boxes, profiles extruded
// sideways (stocks, grips, blades, curved magazines) and turned profiles (barrels, scopes, sleeves), all
// gathered into one mesh per moving part and painted per piece through the vertex colour. Every edge has
// a small chamfer, flat-shaded, so the sun draws a thin highlight line along it.
#include <string>
#include <vector>

#include "engine/render/mesh.hpp"

namespace zen::shapes {

// A placement in the part's space: a position and a rotation in Euler degrees.
mat4 at(const vec3& position, const vec3& euler = vec3{0});
// The placement that turns +Z towards `to - from`, starting at `from` (for sleeves and tubes between two
// points).
mat4 between(const vec3& from, const vec3& to);

class Builder {
public:
    // A box of `size` centred on the placement, its edges chamfered by `bevel`.
    Builder& box(const mat4& place, const vec3& size, const Color& tint, float bevel = 0.004f);
    // A profile in the YZ plane extruded along X by `width`: pairs of (top, bottom) points in order along
    // the part, each point as (y, z). Top and bottom edges and the two ends are chamfered by `bevel`.
    struct Pair {
        vec2 top, bottom;
    };
    Builder& slab(const mat4& place, const std::vector<Pair>& pairs, float width, const Color& tint,
                  float bevel = 0.003f);
    // A profile turned around +Z: (z, radius) points from the back to the front. A first or last radius
    // above zero is closed with a flat cap. Smooth around, hard between the profile's steps.
    Builder& lathe(const mat4& place, const std::vector<vec2>& profile, int segments, const Color& tint);
    // A plain tube along +Z from the placement, its ends chamfered by `bevel`.
    Builder& tube(const mat4& place, float radius, float length, int segments, const Color& tint,
                  float bevel = 0.002f);

    size_t triangles() const { return indices_.size() / 3; }
    MeshRef build(std::string name) const;

private:
    // Corners in any order around the face; the winding follows the outward normal `n`.
    void tri(const mat4& m, vec3 a, vec3 b, vec3 c, vec3 n, const Color& tint);
    void quad(const mat4& m, vec3 a, vec3 b, vec3 c, vec3 d, vec3 n, const Color& tint);
    void fan(const mat4& m, const std::vector<vec3>& ring, vec3 n, const Color& tint);
    std::vector<MeshVertex> vertices_;
    std::vector<uint32_t> indices_;
};

// Tints for painting pieces within one mesh: a base colour scaled a little darker or lighter.
Color shade(const Color& c, float f);

}  // namespace zen::shapes
