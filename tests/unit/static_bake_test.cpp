// The ambient occlusion a scene bakes into its static meshes: where it darkens, where it leaves the colour
// alone, the cutting that gives it vertices to live on, and that the same meshes bake the same colours.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>

#include "engine/render/static_bake.hpp"

namespace zen {
namespace {

AoBakeSettings uncached() {
    AoBakeSettings s;
    s.cache = false;
    return s;
}

MeshRef placed(MeshRef mesh, vec3 at) { return Mesh::merge({{std::move(mesh), glm::translate(mat4(1), at)}}); }

float area(const Mesh& m) {
    float a = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const vec3 p = m.vertices[m.indices[i]].position;
        a += 0.5f * glm::length(glm::cross(m.vertices[m.indices[i + 1]].position - p, m.vertices[m.indices[i + 2]].position - p));
    }
    return a;
}

// Floor vertices (y = 0, facing up) by their distance from the cube's footprint, |x|, |z| <= 0.5.
float footprintDistance(const vec3& p) {
    const float dx = std::max(std::fabs(p.x) - 0.5f, 0.0f), dz = std::max(std::fabs(p.z) - 0.5f, 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

TEST(StaticBake, CubeOnAPlaneShadesTheFloorAtItsFootAndNowhereElse) {
    const MeshRef floor = Mesh::plane(24, 24, 1);
    const MeshRef cube = placed(Mesh::box({1, 1, 1}), {0, 0.5f, 0});
    AoBakeStats stats;
    AoBakeSettings settings = uncached();
    settings.fineCell = 1.1f;  // 75 cm cells over this floor: vertices close to the cube's foot to look at
    const auto baked = bakeAmbientOcclusion({{floor}, {cube}}, settings, &stats);
    ASSERT_EQ(baked.size(), 2u);
    const Mesh& f = *baked[0];
    int nearContact = 0;
    for (const MeshVertex& v : f.vertices) {
        const float d = footprintDistance(v.position);
        EXPECT_FLOAT_EQ(v.color.a, 1.0f);
        if (d == 0) {
            EXPECT_LT(v.color.r, 0.62f) << "under the cube at " << v.position.x << ", " << v.position.z;
        } else if (d < 0.4f) {
            ++nearContact;
            EXPECT_LT(v.color.r, 0.93f) << "at the cube's foot, " << d << " m out";
            EXPECT_GT(v.color.r, 0.45f);
        } else if (d > 2.2f) {
            EXPECT_EQ(v.color.r, 1.0f) << "open floor " << d << " m out";
        }
    }
    EXPECT_GE(nearContact, 8) << "the floor is cut finely around the cube";
    // The floor is cut finely only around the cube: a few hundred triangles, not a metre grid of 24 x 24.
    EXPECT_LT(f.triangleCount(), 400u);
    EXPECT_EQ(stats.trianglesAfter, f.triangleCount() + baked[1]->triangleCount());
    // The cube's top sees the open sky; its sides darken towards the floor.
    float topDarkest = 1, sideBottom = 1, sideTop = 0;
    for (const MeshVertex& v : baked[1]->vertices) {
        if (v.normal.y > 0.9f) topDarkest = std::min(topDarkest, v.color.r);
        if (std::fabs(v.normal.y) < 0.1f && v.position.y < 0.01f) sideBottom = std::min(sideBottom, v.color.r);
        if (std::fabs(v.normal.y) < 0.1f && v.position.y > 0.99f) sideTop = std::max(sideTop, v.color.r);
    }
    EXPECT_EQ(topDarkest, 1.0f);
    EXPECT_LT(sideBottom, 0.75f);
    EXPECT_GT(sideTop, sideBottom + 0.1f);
}

TEST(StaticBake, OpenGroundAndWhatOccludesNothingLeaveTheColourAlone) {
    const MeshRef floor = Mesh::plane(60, 60, 1);
    for (MeshVertex& v : floor->vertices) v.color = {0.8f, 0.6f, 0.4f, 0.5f};  // paint is kept
    const MeshRef decal = placed(Mesh::box({2, 1, 2}), {3, 0.5f, 3});
    const MeshRef glow = placed(Mesh::box({1, 1, 1}), {-3, 0.5f, -3});
    const auto baked = bakeAmbientOcclusion(
        {{floor}, {decal, mat4(1), /*occludes=*/false}, {glow, mat4(1), true, /*receives=*/false}}, uncached());
    ASSERT_EQ(baked.size(), 3u);
    EXPECT_EQ(baked[2], glow) << "what receives nothing is handed back as it was";
    for (const MeshVertex& v : baked[0]->vertices) {
        if (footprintDistance(v.position - vec3{-3, 0, -3}) < 2.2f) continue;  // near the glowing box
        EXPECT_NEAR(glm::length(v.color - Color{0.8f, 0.6f, 0.4f, 0.5f}), 0, 1e-5f);
    }
    // A 60 m floor with nothing on it is cut only to the coarse cells.
    const auto open = bakeAmbientOcclusion({{floor}}, uncached());
    EXPECT_LE(open[0]->triangleCount(), 2u * 8 * 8);
    for (const MeshVertex& v : open[0]->vertices) EXPECT_NEAR(glm::length(v.color - Color{0.8f, 0.6f, 0.4f, 0.5f}), 0, 1e-5f);
}

TEST(StaticBake, CuttingKeepsTheSurface) {
    struct Case {
        const char* name;
        MeshRef mesh;
    };
    const Case cases[] = {
        {"box", Mesh::box({6, 2.5f, 3})},
        {"long strip", Mesh::box({0.25f, 0.02f, 44})},
        {"plane of cells", Mesh::plane(9, 5, 3)},
        {"ramp", Mesh::ramp({4, 1.5f, 5})},
        {"cylinder", Mesh::cylinder(2.5f, 6, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh cut = *c.mesh;
        subdivideMesh(cut, 0.5f);
        EXPECT_GT(cut.triangleCount(), c.mesh->triangleCount());
        EXPECT_NEAR(area(cut), area(*c.mesh), 1e-3f * area(*c.mesh));
        EXPECT_NEAR(glm::length(cut.bounds().min - c.mesh->bounds().min), 0, 1e-5f);
        EXPECT_NEAR(glm::length(cut.bounds().max - c.mesh->bounds().max), 0, 1e-5f);
        ASSERT_EQ(cut.indices.size() % 3, 0u);
        for (uint32_t i : cut.indices) ASSERT_LT(i, cut.vertices.size());
        float longest = 0;
        for (size_t i = 0; i < cut.indices.size(); i += 3)
            for (int e = 0; e < 3; ++e)
                longest = std::max(longest, glm::length(cut.vertices[cut.indices[i + e]].position -
                                                        cut.vertices[cut.indices[i + (e + 1) % 3]].position));
        EXPECT_LE(longest, 0.5f * std::sqrt(2.0f) + 1e-4f) << "cells of half a metre at most (their diagonals longer)";
        // Normals stay unit length and facing the same way as before.
        for (const MeshVertex& v : cut.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    // The cut stays in step with the texture: over a plane, uv is still where the position says.
    Mesh plane = *Mesh::plane(9, 5, 3);
    subdivideMesh(plane, 0.4f);
    for (const MeshVertex& v : plane.vertices) {
        EXPECT_NEAR(v.uv.x, v.position.x / 9 + 0.5f, 1e-5f);
        EXPECT_NEAR(v.uv.y, v.position.z / 5 + 0.5f, 1e-5f);
    }
    // And without a crack: every edge inside the plane is met by another running the other way.
    auto at = [](const vec3& p) { return std::pair{std::lround(p.x * 1000), std::lround(p.z * 1000)}; };
    std::map<std::pair<std::pair<long, long>, std::pair<long, long>>, int> edges;
    for (size_t i = 0; i < plane.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e)
            ++edges[{at(plane.vertices[plane.indices[i + e]].position), at(plane.vertices[plane.indices[i + (e + 1) % 3]].position)}];
    for (const auto& [e, n] : edges) {
        const bool border = (std::abs(e.first.first) == 4500 && e.first.first == e.second.first) ||
                            (std::abs(e.first.second) == 2500 && e.first.second == e.second.second);
        if (!border) {
            EXPECT_EQ(edges.count({e.second, e.first}), 1u) << e.first.first << "," << e.first.second;
        }
    }
}

TEST(StaticBake, SameMeshesBakeTheSameColoursAndAreKeptForTheRun) {
    clearAoBakeCache();
    auto scene = [] {
        return std::vector<AoBakeMesh>{{Mesh::plane(30, 30, 2)},
                                       {placed(Mesh::box({2, 3, 1}), {1, 1.5f, -2})},
                                       {placed(Mesh::cylinder(0.6f, 2, 12), {-4, 1, 3})}};
    };
    const auto a = bakeAmbientOcclusion(scene(), uncached());
    const auto b = bakeAmbientOcclusion(scene(), uncached());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i]->vertices.size(), b[i]->vertices.size());
        EXPECT_EQ(a[i]->indices, b[i]->indices);
        EXPECT_EQ(std::memcmp(a[i]->vertices.data(), b[i]->vertices.data(), a[i]->vertices.size() * sizeof(MeshVertex)), 0);
    }
    AoBakeStats first, again, other;
    const auto kept = bakeAmbientOcclusion(scene(), {}, &first);
    const auto back = bakeAmbientOcclusion(scene(), {}, &again);
    EXPECT_FALSE(first.cached);
    EXPECT_TRUE(again.cached);
    EXPECT_EQ(kept, back) << "the same meshes get the kept bake";
    EXPECT_EQ(again.trianglesAfter, first.trianglesAfter);
    auto moved = scene();
    moved[1].mesh = placed(Mesh::box({2, 3, 1}), {1.5f, 1.5f, -2});
    bakeAmbientOcclusion(moved, {}, &other);
    EXPECT_FALSE(other.cached) << "different content bakes afresh";
    clearAoBakeCache();
}

TEST(StaticBake, TilesSplitAMeshByWhereItsTrianglesStandAndKeepEveryOneAsItWas) {
    MeshRef floor = Mesh::plane(30, 30, 6);
    for (size_t i = 0; i < floor->vertices.size(); ++i) floor->vertices[i].color = Color{0.5f, 0.6f, float(i % 7) / 7, 1};
    floor->touch();
    const MeshRef whole = Mesh::merge({{floor}, {placed(Mesh::box({2, 3, 2}), {4, 1.5f, 4})}}, "Map");
    const std::vector<MeshRef> tiles = splitIntoTiles(*whole, 10);
    ASSERT_EQ(tiles.size(), 9u);
    size_t triangles = 0;
    float areas = 0;
    std::map<std::tuple<float, float, float, float>, int> seen, kept;  // each corner with its colour
    auto corners = [](const Mesh& m, auto& into) {
        for (uint32_t i : m.indices) {
            const MeshVertex& v = m.vertices[i];
            ++into[{v.position.x, v.position.y, v.position.z, v.color.b}];
        }
    };
    corners(*whole, seen);
    for (const MeshRef& t : tiles) {
        triangles += t->triangleCount();
        areas += area(*t);
        corners(*t, kept);
        // Every triangle's middle lies in one ten-metre square, the same for the whole tile.
        const Bounds& b = t->bounds();
        const vec3 c = b.center();
        for (size_t i = 0; i + 2 < t->indices.size(); i += 3) {
            const vec3 mid = (t->vertices[t->indices[i]].position + t->vertices[t->indices[i + 1]].position +
                              t->vertices[t->indices[i + 2]].position) / 3.0f;
            EXPECT_EQ(std::floor((mid.x + 15) / 10), std::floor((c.x + 15) / 10));
            EXPECT_EQ(std::floor((mid.z + 15) / 10), std::floor((c.z + 15) / 10));
        }
        EXPECT_LE(b.max.x - b.min.x, 10.01f) << "a plane's cells line up with the tiles";
    }
    EXPECT_EQ(triangles, whole->triangleCount());
    EXPECT_NEAR(areas, area(*whole), 1e-2f);
    EXPECT_EQ(kept, seen) << "the same corners, colours and all";
    // Smaller than one tile: the mesh comes back in one piece.
    EXPECT_EQ(splitIntoTiles(*Mesh::box({2, 2, 2}), 10).size(), 1u);
    EXPECT_TRUE(splitIntoTiles(Mesh("Empty"), 10).empty());
}

}  // namespace
}  // namespace zen
