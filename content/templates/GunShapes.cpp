/*
 * Turns simple solids into triangles and gathers them in one vertex array and one index array,
 * which grow with each shape added. Boxes and slabs are cut into quads and fans that all end in
 * tri, where winding, normal and texture coordinates are settled. The lathe writes its own walls,
 * because their normals differ from corner to corner, and uses the shared path only for its caps;
 * a tube is a lathe with a four-point profile. Shapes can be chained in any order, and build
 * copies out what has been gathered so far without clearing it.
 */
#include "content/templates/GunShapes.hpp"

#include <algorithm>
#include <cmath>

namespace zen::shapes {

namespace {

// Texture coordinates from the part's own space, projected along the face's main axis: a skin's camo runs
// on across neighbouring pieces at one scale.
constexpr float kUvPerUnit = 3.0f;

// Drops the axis the normal leans to most, so the texture is never squeezed edge-on. On a tie X
// wins, then Y, which keeps an exact 45 degree chamfer on one fixed projection.
vec2 project(const vec3& p, const vec3& n) {
    const vec3 a = glm::abs(n);
    if (a.x >= a.y && a.x >= a.z) return vec2{p.z, p.y} * kUvPerUnit;
    if (a.y >= a.z) return vec2{p.x, p.z} * kUvPerUnit;
    return vec2{p.x, p.y} * kUvPerUnit;
}

vec3 outwardIn(vec2 along, vec2 away) {
    // The normal in the YZ plane to a step `along`, on the side of `away`.
    vec2 n{-along.y, along.x};
    if (glm::dot(n, away) < 0) n = -n;
    return math::normalizeSafe(vec3{0, n.x, n.y});
}

}  // namespace

mat4 at(const vec3& position, const vec3& euler) {
    return glm::translate(mat4{1}, position) * glm::mat4_cast(math::euler(euler));
}

// The two points must differ, since a zero direction cannot be normalized. Within about 18 degrees
// of vertical the up vector changes from Y to Z, because an up nearly parallel to the direction
// leaves the roll undefined.
mat4 between(const vec3& from, const vec3& to) {
    const vec3 d = to - from;
    const vec3 upDir = std::abs(glm::normalize(d).y) > 0.95f ? vec3{0, 0, 1} : vec3{0, 1, 0};
    return glm::translate(mat4{1}, from) * glm::mat4_cast(math::lookRotation(d, upDir));
}

Color shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

void Builder::tri(const mat4& m, vec3 a, vec3 b, vec3 c, vec3 n, const Color& tint) {
    // Clockwise seen from the front: the cross product of the first two edges points outwards.
    if (glm::dot(glm::cross(b - a, c - a), n) < 0) std::swap(b, c);
    // The winding was settled before placement and the normal is turned by the plain 3x3 part, so
    // `m` should be a rotation and a move: a mirror would turn faces inside out, and uneven scale
    // would tilt the normals.
    const mat3 turn{m};
    const vec3 wn = math::normalizeSafe(turn * n);
    const auto base = static_cast<uint32_t>(vertices_.size());
    for (const vec3& p : {a, b, c}) {
        const vec3 w = vec3{m * vec4{p, 1}};
        // Projected from the placed position, not the shape's own, so pieces set side by side
        // share one texture space. Corners are not shared between triangles, which keeps the faces
        // flat-shaded.
        vertices_.push_back({w, wn, project(w, wn), tint});
    }
    indices_.insert(indices_.end(), {base, base + 1, base + 2});
}

// Corners go round the edge in order, either way: the split runs from a to c, so a crossed order
// would fold the face.
void Builder::quad(const mat4& m, vec3 a, vec3 b, vec3 c, vec3 d, vec3 n, const Color& tint) {
    tri(m, a, b, c, n, tint);
    tri(m, a, c, d, n, tint);
}

// Needs a convex ring, as every triangle starts at its first point. Fewer than three points add
// nothing.
void Builder::fan(const mat4& m, const std::vector<vec3>& ring, vec3 n, const Color& tint) {
    for (size_t i = 1; i + 1 < ring.size(); ++i) tri(m, ring[0], ring[i], ring[i + 1], n, tint);
}

Builder& Builder::box(const mat4& m, const vec3& size, const Color& tint, float bevel) {
    const vec3 h = size * 0.5f;
    // Held under half of each half-size so opposite chamfers cannot meet. A plate 0.01 thick has a
    // half-size of 0.005, so a bevel of 0.004 is cut to 0.00225 and 0.00275 of flat is left on
    // each side of the middle.
    const float b = std::min({bevel, h.x * 0.45f, h.y * 0.45f, h.z * 0.45f});
    const vec3 in = h - vec3{b};
    // The six faces, inset by the chamfer.
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            vec3 c[4];
            const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                c[k][axis] = s * h[axis];
                c[k][u] = us[k] * in[u];
                c[k][v] = vs[k] * in[v];
            }
            vec3 n{0};
            n[axis] = s;
            quad(m, c[0], c[1], c[2], c[3], n, tint);
        }
    // The twelve edge chamfers: between the faces of axes a and b, running along the third.
    for (int a = 0; a < 3; ++a) {
        const int bAxis = (a + 1) % 3, run = (a + 2) % 3;
        for (float sa : {-1.0f, 1.0f})
            for (float sb : {-1.0f, 1.0f}) {
                vec3 p[4];
                for (int k = 0; k < 4; ++k) {
                    // Corners 0 and 1 lie on the border of face a, 2 and 3 on that of face b; the
                    // run sign goes -, +, +, - to keep them in order round the strip.
                    const bool onA = k < 2;
                    p[k][a] = sa * (onA ? h[a] : in[a]);
                    p[k][bAxis] = sb * (onA ? in[bAxis] : h[bAxis]);
                    p[k][run] = (k == 0 || k == 3 ? -1.0f : 1.0f) * in[run];
                }
                vec3 n{0};
                n[a] = sa;
                n[bAxis] = sb;
                quad(m, p[0], p[1], p[2], p[3], glm::normalize(n), tint);
            }
    }
    // The eight corner triangles.
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                const vec3 s{sx, sy, sz};
                tri(m, s * vec3{h.x, in.y, in.z}, s * vec3{in.x, h.y, in.z}, s * vec3{in.x, in.y, h.z},
                    glm::normalize(s), tint);
            }
    return *this;
}

Builder& Builder::slab(const mat4& m, const std::vector<Pair>& pairs, float width, const Color& tint, float bevel) {
    if (pairs.size() < 2) return *this;
    const float w = width * 0.5f;
    const float b = std::min(bevel, w * 0.45f);
    const float wi = w - b;
    // Each pair drawn in by the chamfer towards the other point, for the outline of the flat sides.
    std::vector<Pair> inset;
    for (const Pair& p : pairs) {
        const vec2 d = p.bottom - p.top;
        const float len = glm::length(d);
        // At most 0.3 of the height comes off each end, so the inset points never cross: at height
        // 0.005 and bevel 0.003 the step is 0.0015, leaving 0.002. Where top and bottom meet in a
        // point the step is zero, which avoids dividing by no length.
        const vec2 step = len > 1e-5f ? d / len * std::min(b, len * 0.3f) : vec2{0};
        inset.push_back({p.top + step, p.bottom - step});
    }
    auto P = [](float x, vec2 yz) { return vec3{x, yz.x, yz.y}; };
    const vec3 px{1, 0, 0}, nx{-1, 0, 0};
    for (size_t i = 0; i + 1 < pairs.size(); ++i) {
        const Pair &p0 = pairs[i], &p1 = pairs[i + 1], &q0 = inset[i], &q1 = inset[i + 1];
        // The flat sides.
        quad(m, P(w, q0.top), P(w, q1.top), P(w, q1.bottom), P(w, q0.bottom), px, tint);
        quad(m, P(-w, q0.top), P(-w, q1.top), P(-w, q1.bottom), P(-w, q0.bottom), nx, tint);
        // The top and bottom edges, and the chamfers between them and the sides.
        const vec3 up = outwardIn(p1.top - p0.top, p0.top - p0.bottom);
        const vec3 dn = outwardIn(p1.bottom - p0.bottom, p0.bottom - p0.top);
        quad(m, P(-wi, p0.top), P(wi, p0.top), P(wi, p1.top), P(-wi, p1.top), up, tint);
        quad(m, P(-wi, p0.bottom), P(wi, p0.bottom), P(wi, p1.bottom), P(-wi, p1.bottom), dn, tint);
        for (float s : {-1.0f, 1.0f}) {
            const vec3 side{s, 0, 0};
            quad(m, P(s * wi, p0.top), P(s * w, q0.top), P(s * w, q1.top), P(s * wi, p1.top),
                 glm::normalize(up + side), tint);
            quad(m, P(s * wi, p0.bottom), P(s * w, q0.bottom), P(s * w, q1.bottom), P(s * wi, p1.bottom),
                 glm::normalize(dn + side), tint);
        }
    }
    // The two ends: an octagon each, closing the chamfers.
    for (size_t e : {size_t{0}, pairs.size() - 1}) {
        const Pair &p = pairs[e], &q = inset[e];
        // The neighbouring pair tells which way is out: the end faces away from its midpoint. This
        // serves both ends, also when there are only two pairs.
        const Pair& next = pairs[e == 0 ? 1 : e - 1];
        const vec2 mid = (p.top + p.bottom) * 0.5f, nextMid = (next.top + next.bottom) * 0.5f;
        const vec3 n = outwardIn(p.bottom - p.top, mid - nextMid);
        fan(m, {P(-wi, p.top), P(wi, p.top), P(w, q.top), P(w, q.bottom), P(wi, p.bottom), P(-wi, p.bottom),
                P(-w, q.bottom), P(-w, q.top)},
            n, tint);
    }
    return *this;
}

Builder& Builder::lathe(const mat4& m, const std::vector<vec2>& profile, int segments, const Color& tint) {
    if (profile.size() < 2) return *this;
    segments = std::max(3, segments);
    const mat3 turn{m};
    auto ring = [&](size_t i, int k) {
        const float a = 2.0f * math::pi * static_cast<float>(k) / static_cast<float>(segments);
        return vec3{std::cos(a) * profile[i].y, std::sin(a) * profile[i].y, profile[i].x};
    };
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const vec2 d = profile[i + 1] - profile[i];  // (dz, dr)
        if (glm::length(d) < 1e-6f) continue;
        // The step turned a quarter: a straight wall (L, 0) gives (1, 0), straight out, and a
        // narrowing front chamfer (b, -b) gives (0.7, 0.7), leaning forward. The profile must
        // therefore run towards +Z; a step going back gets a wall that faces the axis.
        const vec2 n2 = glm::normalize(vec2{d.x, -d.y});  // (out from the axis, along it)
        for (int k = 0; k < segments; ++k) {
            const float a0 = 2.0f * math::pi * static_cast<float>(k) / static_cast<float>(segments);
            const float a1 = 2.0f * math::pi * static_cast<float>(k + 1) / static_cast<float>(segments);
            const vec3 c[4] = {ring(i, k), ring(i, k + 1), ring(i + 1, k + 1), ring(i + 1, k)};
            // Normals change with the angle but not along the step, which makes the wall smooth
            // around and hard at each profile point.
            const vec3 n[4] = {{std::cos(a0) * n2.x, std::sin(a0) * n2.x, n2.y},
                               {std::cos(a1) * n2.x, std::sin(a1) * n2.x, n2.y},
                               {std::cos(a1) * n2.x, std::sin(a1) * n2.x, n2.y},
                               {std::cos(a0) * n2.x, std::sin(a0) * n2.x, n2.y}};
            // Only used to pick the winding; the average points out through the middle of the
            // facet.
            const vec3 faceN = (n[0] + n[1]) * 0.5f;
            auto emit = [&](int x, int y, int z) {
                int order[3] = {x, y, z};
                if (glm::dot(glm::cross(c[order[1]] - c[order[0]], c[order[2]] - c[order[0]]), faceN) < 0)
                    std::swap(order[1], order[2]);
                // Skip the slivers where a ring shrinks to the axis.
                if (glm::length(glm::cross(c[order[1]] - c[order[0]], c[order[2]] - c[order[0]])) < 1e-10f) return;
                const auto base = static_cast<uint32_t>(vertices_.size());
                for (int o : order) {
                    const vec3 w = vec3{m * vec4{c[o], 1}};
                    const vec3 wn = math::normalizeSafe(turn * n[o]);
                    // Across, the coordinate follows the angle and not the arc length, so it spans
                    // the same range at any radius; along, it keeps the common scale, measured
                    // from the lathe's own origin.
                    vertices_.push_back({w, wn, vec2{std::atan2(c[o].y, c[o].x) * 0.25f, c[o].z * kUvPerUnit}, tint});
                }
                indices_.insert(indices_.end(), {base, base + 1, base + 2});
            };
            emit(0, 1, 2);
            emit(0, 2, 3);
        }
    }
    for (size_t e : {size_t{0}, profile.size() - 1}) {
        if (profile[e].y <= 1e-5f) continue;
        std::vector<vec3> cap;
        for (int k = 0; k < segments; ++k) cap.push_back(ring(e, k));
        fan(m, cap, vec3{0, 0, e == 0 ? -1.0f : 1.0f}, tint);
    }
    return *this;
}

Builder& Builder::tube(const mat4& m, float radius, float length, int segments, const Color& tint, float bevel) {
    // Keeps the end radius at 0.6 of the full one or more, and at least 0.6 of the length
    // straight. With radius 0.004 and length 0.1 a bevel of 0.002 becomes 0.0016, so the ends have
    // radius 0.0024. Both are capped, so the tube is solid to look at.
    const float b = std::min({bevel, radius * 0.4f, length * 0.2f});
    return lathe(m, {{0, radius - b}, {b, radius}, {length - b, radius}, {length, radius - b}}, segments, tint);
}

MeshRef Builder::build(std::string name) const {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->vertices = vertices_;
    mesh->indices = indices_;
    mesh->touch();
    return mesh;
}

}  // namespace zen::shapes
