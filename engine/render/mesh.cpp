/*
 * Builds triangle meshes in memory and keeps their bounds and revision in step with their data.
 * Each builder fills a fresh Mesh, through the helpers below or directly, then passes it to
 * finish(), whose touch() call computes the bounds and bumps the revision. The helpers read the
 * current vertex count first and offset their indices by it, so several can add to one mesh in
 * turn. The primitives are wound clockwise as seen from the front, and their normals agree with
 * that. The only state shared between meshes is the atomic id counter.
 */
#include "engine/render/mesh.hpp"

#include <atomic>

namespace zen {
namespace {
// Ids start at 1 and come from an atomic increment, so meshes built on different threads at once
// still get different ids.
std::atomic<uint64_t> g_nextMeshId{1};

// Appends a flat quad given its four corners clockwise from the viewer's top left. Texture v runs down
// the image, so (0, 0) is the picture's top-left corner.
void addQuad(Mesh& m, const vec3& a, const vec3& b, const vec3& c, const vec3& d, const vec2& uvScale = vec2{1}) {
    // The first three corners alone give the normal, so d has to lie in their plane. For a = (-1,
    // 1, 0), b = (1, 1, 0), c = (1, -1, 0) the cross product is (0, 0, -4), which normalises to
    // -Z, towards the viewer who sees them clockwise.
    const vec3 n = math::normalizeSafe(glm::cross(b - a, c - a));
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, vec2{0, 0} * uvScale});
    m.vertices.push_back({b, n, vec2{1, 0} * uvScale});
    m.vertices.push_back({c, n, vec2{1, 1} * uvScale});
    m.vertices.push_back({d, n, vec2{0, 1} * uvScale});
    // Both triangles keep the clockwise order and share the diagonal from a to c. Each quad has
    // four vertices of its own, so neighbouring faces keep separate normals and the edge between
    // them stays hard.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Corners go clockwise as for addQuad. The last one takes the middle of the texture's bottom edge.
void addTriangle(Mesh& m, const vec3& a, const vec3& b, const vec3& c) {
    const vec3 n = math::normalizeSafe(glm::cross(b - a, c - a));
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, {0, 0}});
    m.vertices.push_back({b, n, {1, 0}});
    m.vertices.push_back({c, n, {0.5f, 1}});
    for (uint32_t i : {0u, 1u, 2u}) m.indices.push_back(base + i);
}

// A surface of revolution around Y from a profile of (radius, y) points, smooth around, uv v along it.
void addLathe(Mesh& m, const std::vector<vec2>& profile, const std::vector<vec2>& normals, int segments,
              float vStart, float vEnd) {
    // Each profile point needs a matching entry in normals, and segments must be above zero
    // because it is a divisor. The points must run from low y to high y for the winding below to
    // face outwards.
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    const int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r) {
        const float v = rows > 1 ? vStart + (vEnd - vStart) * static_cast<float>(r) / static_cast<float>(rows - 1)
                                 : vStart;
        // One column more than there are segments: the last repeats the first one's position but
        // has u = 1 instead of 0. Reusing column 0 would run the whole texture backwards across
        // the closing segment.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float a = u * 2.0f * math::pi;
            const float cs = std::cos(a), sn = std::sin(a);
            const vec3 p{profile[r].x * cs, profile[r].y, profile[r].x * sn};
            const vec3 n = math::normalizeSafe(vec3{normals[r].x * cs, normals[r].y, normals[r].x * sn});
            m.vertices.push_back({p, n, {u, v}});
        }
    }
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            // With 16 segments the stride is 17, so in an empty mesh row 2, column 3 is vertex 37
            // and the vertex above it is 54.
            const uint32_t i0 = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
            const uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            // Rows go upwards and angles turn from +X towards +Z: this winding faces outwards.
            for (uint32_t i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(i);
        }
}

// A fan around a centre vertex. The rim has its own vertices even where it meets a lathe, so the
// cap keeps a flat normal.
void addDisc(Mesh& m, float radius, float y, bool facingUp, int segments) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    const vec3 n{0, facingUp ? 1.0f : -1.0f, 0};
    m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        const float a = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * math::pi;
        m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, n,
                              {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
    }
    for (int s = 0; s < segments; ++s) {
        const uint32_t a = base + 1 + static_cast<uint32_t>(s), b = a + 1;
        // Angles turn from +X towards +Z, which is anticlockwise seen from above, so the upward
        // fan takes the rim backwards.
        if (facingUp) {
            for (uint32_t i : {base, b, a}) m.indices.push_back(i);
        } else {
            for (uint32_t i : {base, a, b}) m.indices.push_back(i);
        }
    }
}

MeshRef finish(MeshRef m) {
    m->touch();
    return m;
}
}  // namespace

Bounds transformBounds(const Bounds& b, const mat4& m) {
    // The centre moves as a point and the extents grow by the absolute values of the matrix's
    // linear part, which gives the same box as transforming all eight corners. Extents (1, 1, 1)
    // turned 45 degrees around Z become about (1.41, 1.41, 1). The w component is dropped, so the
    // matrix must be affine.
    const vec3 c = vec3(m * vec4(b.center(), 1));
    const vec3 e = b.extents();
    const mat3 a(m);
    vec3 ext{0};
    // glm stores columns first: a[0][i] is how far the box's X axis reaches along world axis i.
    for (int i = 0; i < 3; ++i) ext[i] = std::fabs(a[0][i]) * e.x + std::fabs(a[1][i]) * e.y + std::fabs(a[2][i]) * e.z;
    return {c - ext, c + ext};
}

// The revision stays 0 until the first touch(); a mesh from one of the builders starts at 1.
Mesh::Mesh(std::string n) : name(std::move(n)), id_(g_nextMeshId++) {}

void Mesh::touch() {
    if (vertices.empty()) {
        bounds_ = {};
    } else {
        // Starting from a real vertex matters: growing a default box could pull in a point that
        // the mesh doesn't reach.
        bounds_ = {vertices[0].position, vertices[0].position};
        for (const MeshVertex& v : vertices) encapsulate(bounds_, v.position);
    }
    ++revision_;
}

MeshRef Mesh::box(const vec3& size) {
    auto m = std::make_shared<Mesh>("Box");
    const vec3 h = size * 0.5f;
    // Corners 0 to 3 lie on the -Z side and 4 to 7 repeat them in the same order at +Z, so p[i +
    // 4] is directly behind p[i].
    const vec3 p[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                       {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    // Each face seen from outside, corners clockwise from the top left; uv tiles with the face's size.
    addQuad(*m, p[3], p[2], p[1], p[0], {size.x, size.y});  // -Z
    addQuad(*m, p[6], p[7], p[4], p[5], {size.x, size.y});  // +Z
    addQuad(*m, p[7], p[3], p[0], p[4], {size.z, size.y});  // -X
    addQuad(*m, p[2], p[6], p[5], p[1], {size.z, size.y});  // +X
    addQuad(*m, p[7], p[6], p[2], p[3], {size.x, size.z});  // +Y
    addQuad(*m, p[0], p[1], p[5], p[4], {size.x, size.z});  // -Y
    return finish(m);
}

MeshRef Mesh::sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    auto m = std::make_shared<Mesh>("Sphere");
    std::vector<vec2> profile, normals;
    for (int r = 0; r <= rings; ++r) {
        // Latitude runs from -90 to 90 degrees, so the first and last rows collapse onto the
        // poles. With 16 segments and 10 rings this makes 11 rows of 17 vertices, 187 in all.
        const float a = -math::pi * 0.5f + math::pi * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({radius * std::cos(a), radius * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    addLathe(*m, profile, normals, segments, 0, 1);
    return finish(m);
}

MeshRef Mesh::capsule(float radius, float height, int segments, int capRings) {
    segments = std::max(3, segments);
    capRings = std::max(1, capRings);
    // A height below two radii is raised to that, which leaves a sphere and keeps half from going
    // negative.
    height = std::max(height, 2.0f * radius);
    // Half the length of the straight part: radius 0.5 and height 2 give 0.5, so the cap centres
    // sit at y = -0.5 and 0.5.
    const float half = height * 0.5f - radius;
    auto m = std::make_shared<Mesh>("Capsule");
    std::vector<vec2> profile, normals;
    for (int r = 0; r <= capRings; ++r) {  // bottom cap, pole to equator
        const float a = -math::pi * 0.5f + math::pi * 0.5f * static_cast<float>(r) / static_cast<float>(capRings);
        profile.push_back({radius * std::cos(a), -half + radius * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    // The equator is emitted a second time, at the upper centre. The strip that addLathe builds
    // between the two equator rows is the straight wall.
    for (int r = 0; r <= capRings; ++r) {  // top cap, equator to pole
        const float a = math::pi * 0.5f * static_cast<float>(r) / static_cast<float>(capRings);
        profile.push_back({radius * std::cos(a), half + radius * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    addLathe(*m, profile, normals, segments, 0, 1);
    return finish(m);
}

MeshRef Mesh::cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Cylinder");
    const float h = height * 0.5f;
    // The wall's normals point straight out, so it shares no vertices with the discs that close
    // it.
    addLathe(*m, {{radius, -h}, {radius, h}}, {{1, 0}, {1, 0}}, segments, 0, 1);
    addDisc(*m, radius, h, true, segments);
    addDisc(*m, radius, -h, false, segments);
    return finish(m);
}

MeshRef Mesh::plane(float width, float depth, int cells) {
    cells = std::max(1, cells);
    auto m = std::make_shared<Mesh>("Plane");
    const uint32_t stride = static_cast<uint32_t>(cells + 1);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(cells);
            // v grows with +Z. The winding i0, i2, i1 then faces +Y, matching the fixed normal.
            const float v = static_cast<float>(z) / static_cast<float>(cells);
            m->vertices.push_back({{(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v}});
        }
    for (uint32_t z = 0; z < static_cast<uint32_t>(cells); ++z)
        for (uint32_t x = 0; x < static_cast<uint32_t>(cells); ++x) {
            const uint32_t i0 = z * stride + x, i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            for (uint32_t i : {i0, i2, i1, i1, i2, i3}) m->indices.push_back(i);
        }
    return finish(m);
}

MeshRef Mesh::quad(float width, float height) {
    auto m = std::make_shared<Mesh>("Quad");
    const float w = width * 0.5f, h = height * 0.5f;
    addQuad(*m, {-w, h, 0}, {w, h, 0}, {w, -h, 0}, {-w, -h, 0});
    return finish(m);
}

MeshRef Mesh::ramp(const vec3& size) {
    auto m = std::make_shared<Mesh>("Ramp");
    // Only x and z are halved into use; height runs from 0 to size.y, so the wedge stands on its
    // origin.
    const vec3 h = size * 0.5f;
    const vec3 bl{-h.x, 0, -h.z}, br{h.x, 0, -h.z}, fl{-h.x, 0, h.z}, fr{h.x, 0, h.z};
    const vec3 tl{-h.x, size.y, h.z}, tr{h.x, size.y, h.z};
    // The texture's second scale is the slope's true length, not its height or depth: size (1, 3,
    // 4) gives 5, so the texture isn't stretched. The slope meets the base at -Z, so no front face
    // is needed.
    addQuad(*m, tl, tr, br, bl, {size.x, glm::length(vec2{size.y, size.z})});  // slope, facing up and -Z
    addQuad(*m, tr, tl, fl, fr, {size.x, size.y});                              // back wall, +Z
    addQuad(*m, bl, br, fr, fl, {size.x, size.z});                              // bottom
    addTriangle(*m, tl, bl, fl);                                                // -X side
    addTriangle(*m, tr, fr, br);                                                // +X side
    return finish(m);
}

MeshRef Mesh::merge(const std::vector<Part>& parts, std::string name) {
    auto m = std::make_shared<Mesh>(std::move(name));
    for (const Part& part : parts) {
        if (!part.mesh) continue;
        // Each part's indices count from its own first vertex and must be shifted past the
        // vertices already merged. Skin weights and bind poses aren't carried over, so the result
        // is not skinned.
        const uint32_t base = static_cast<uint32_t>(m->vertices.size());
        // Under uneven scale a normal transformed like a position would no longer be
        // perpendicular. With x scaled by 2, the direction (1, 1, 0) has to become (0.5, 1, 0)
        // before normalising.
        const mat3 normalMatrix = glm::transpose(glm::inverse(mat3(part.transform)));
        // A mirroring transform turns the triangles inside out; swap the winding to keep them facing out.
        const bool mirrored = glm::determinant(mat3(part.transform)) < 0;
        for (const MeshVertex& v : part.mesh->vertices)
            m->vertices.push_back({vec3(part.transform * vec4(v.position, 1)),
                                   math::normalizeSafe(normalMatrix * v.normal), v.uv, v.color});
        const auto& idx = part.mesh->indices;
        // Whole triangles only; one or two indices left over at the end are dropped.
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            m->indices.push_back(base + idx[i]);
            m->indices.push_back(base + (mirrored ? idx[i + 2] : idx[i + 1]));
            m->indices.push_back(base + (mirrored ? idx[i + 1] : idx[i + 2]));
        }
    }
    return finish(m);
}

}  // namespace zen
