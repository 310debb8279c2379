// How maps are drawn: every prop stays inside its shape's box, and dressing a map never moves what the
// player collides with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "content/scenes/arena_builder.hpp"
#include "content/scenes/arena_map.hpp"
#include "content/scenes/map_props.hpp"
#include "content/scenes/story_levels.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"

using namespace zen;
using namespace zen::content;

namespace {

struct PropCase {
    MapProp prop;
    MapShapeType type;
};
constexpr PropCase kProps[] = {
    {MapProp::Shape, MapShapeType::Box},      {MapProp::Plain, MapShapeType::Box},    {MapProp::Crate, MapShapeType::Box},
    {MapProp::Container, MapShapeType::Box},  {MapProp::Barrier, MapShapeType::Box},  {MapProp::Wall, MapShapeType::Box},
    {MapProp::Sandbags, MapShapeType::Box},   {MapProp::Fence, MapShapeType::Box},    {MapProp::Rubble, MapShapeType::Box},
    {MapProp::Truck, MapShapeType::Box},      {MapProp::Car, MapShapeType::Box},      {MapProp::Shape, MapShapeType::Cylinder},
    {MapProp::Barrel, MapShapeType::Cylinder}, {MapProp::Tank, MapShapeType::Cylinder}, {MapProp::Pillar, MapShapeType::Cylinder},
    {MapProp::Lamp, MapShapeType::Cylinder},
};

// Sizes a map uses: a cube, a long low thing both ways round, a tall thin one and a huge flat one.
constexpr vec3 kSizes[] = {{1.2f, 1.2f, 1.2f}, {6.1f, 2.6f, 2.5f}, {0.6f, 1.1f, 3.0f}, {0.35f, 8, 0.35f}, {62, 0.5f, 62}};

}  // namespace

TEST(MapProps, EveryPropIsDrawnInsideItsShapeWithSoundVertices) {
    for (const PropCase& c : kProps)
        for (const vec3& size : kSizes) {
            MapShape s;
            s.type = c.type;
            s.prop = c.prop;
            s.size = c.type == MapShapeType::Cylinder ? vec3{size.x, size.y, size.x} : size;
            SCOPED_TRACE(testing::Message() << "prop " << static_cast<int>(c.prop) << " size " << size.x << "x" << size.y
                                            << "x" << size.z);
            const MeshRef m = shapeMesh(s);
            ASSERT_GE(m->triangleCount(), 8u);
            ASSERT_EQ(m->indices.size() % 3, 0u);
            // A prop that poked out of its box would look solid where bullets pass, or hide where they stop.
            const Bounds& b = m->bounds();
            const vec3 half{s.size.x * 0.5f, 0, s.size.z * 0.5f};
            const float slack = 0.01f;
            EXPECT_GE(b.min.x, -half.x - slack);
            EXPECT_LE(b.max.x, half.x + slack);
            EXPECT_GE(b.min.z, -half.z - slack);
            EXPECT_LE(b.max.z, half.z + slack);
            EXPECT_GE(b.min.y, -slack);
            EXPECT_LE(b.max.y, s.size.y + slack);
            for (const MeshVertex& v : m->vertices) {
                ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
                ASSERT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
                ASSERT_TRUE(v.color.r >= 0 && v.color.r <= 1 && v.color.g >= 0 && v.color.g <= 1 && v.color.b >= 0 && v.color.b <= 1);
            }
            for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size());
        }
}

TEST(MapProps, FacesPointOutOfTheProp) {
    // Each triangle's winding agrees with its vertices' normals, and a box's faces look away from its middle:
    // a flipped face would vanish to back-face culling.
    MapShape s;
    s.size = {2, 1, 3};
    for (MapProp prop : {MapProp::Shape, MapProp::Plain}) {
        s.prop = prop;
        const MeshRef m = shapeMesh(s);
        for (size_t t = 0; t < m->indices.size(); t += 3) {
            const MeshVertex& a = m->vertices[m->indices[t]];
            const MeshVertex& b = m->vertices[m->indices[t + 1]];
            const MeshVertex& c = m->vertices[m->indices[t + 2]];
            const vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            EXPECT_GT(glm::dot(face, a.normal), 0);
            const vec3 middle = (a.position + b.position + c.position) / 3.0f - vec3{0, 0.5f, 0};
            EXPECT_GT(glm::dot(face, middle), 0);
        }
    }
}

namespace {

// A fingerprint of everything a world's colliders are: names, poses, box sizes and mesh vertices, in order.
uint64_t colliderPrint(const MapData& map) {
    World world;
    buildWorld(world.activeScene(), map);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& text) {
        for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
    };
    auto num = [&](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f,", std::fabs(v) < 5e-4f ? 0.0f : v);
        mix(buf);
    };
    auto vec = [&](const vec3& v) {
        num(v.x);
        num(v.y);
        num(v.z);
    };
    auto pose = [&](const Collider& c) {
        mix(c.gameObject().name());
        vec(c.transform().position());
        vec(math::eulerAngles(c.transform().rotation()));
    };
    int count = 0;
    for (BoxCollider* box : world.findObjectsOfType<BoxCollider>()) {
        pose(*box);
        vec(box->size());
        vec(box->center());
        ++count;
    }
    for (MeshCollider* mesh : world.findObjectsOfType<MeshCollider>()) {
        pose(*mesh);
        for (const vec3& v : mesh->vertices()) vec(v);
        mix(std::to_string(mesh->indices().size()));
        ++count;
    }
    EXPECT_GT(count, 10) << "the world has its colliders";
    return h;
}

}  // namespace

TEST(MapProps, DressingTheShippedMapsLeavesTheirCollidersWhereTheyWere) {
    // Recorded from the maps before they were dressed. What stops a bullet and what the nav mesh is baked
    // from must stay put however the maps are drawn; a change here changes play.
    struct Recorded {
        const char* file;
        bool story;
        uint64_t print;
    };
    const Recorded recorded[] = {
        {"arena", false, 0x34e22fda5786bf2eull},     {"crossmaze", false, 0xc161fe9b6c847d66ull},
        {"zombie_land", false, 0xe0aca932e23e4743ull}, {"desert", false, 0x92e693954a5b12f5ull},
        {"dirt", false, 0x24187d917274bd16ull},      {"story_one", true, 0x66db058041e6cd2eull},
        {"story_two", true, 0x167aabe9db11c1cfull},
    };
    for (const Recorded& r : recorded) {
        SCOPED_TRACE(r.file);
        MapData map;
        if (r.story) {
            story::LoadResult line = story::loadLineFile(mapPath(r.file));
            ASSERT_TRUE(line) << line.error;
            map = line.line->world;
        } else {
            MapLoadResult loaded = loadMapFile(mapPath(r.file));
            ASSERT_TRUE(loaded) << loaded.error;
            map = *loaded.map;
        }
        const uint64_t print = colliderPrint(map);
        if (std::getenv("ZENTRA_PRINT_COLLIDERS")) std::printf("%s 0x%016llxull\n", r.file, static_cast<unsigned long long>(print));
        EXPECT_EQ(print, r.print);
    }
}

TEST(MapProps, TriangleBudgetOfTheShippedMaps) {
    // Not a limit the game enforces, a tripwire: the dressed maps' static geometry stays within what a
    // phone draws in a handful of merged draws.
    for (const char* file : {"arena", "crossmaze", "zombie_land", "desert", "dirt"}) {
        MapLoadResult loaded = loadMapFile(mapPath(file));
        ASSERT_TRUE(loaded) << loaded.error;
        size_t triangles = 0;
        for (const MapBatch& b : mapBatches(*loaded.map))
            for (const Mesh::Part& p : b.parts) triangles += p.mesh->triangleCount();
        if (std::getenv("ZENTRA_PRINT_COLLIDERS")) {
            std::map<int, size_t> byProp;
            for (const MapShape& s : loaded.map->shapes) byProp[static_cast<int>(s.prop) * 10 + static_cast<int>(s.type)] += shapeMesh(s)->triangleCount();
            std::printf("%s %zu triangles:", file, triangles);
            for (auto [k, n] : byProp) std::printf(" %d=%zu", k, n);
            std::printf("\n");
        }
        EXPECT_LT(triangles, 60000u) << file;
    }
}
