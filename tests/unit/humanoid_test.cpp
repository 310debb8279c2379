// The figures of the opponents: one skinned mesh each over the bones the clips move or the ragdoll throws,
// with the hit zones where the damage rules expect them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "content/templates/OpponentTemplates.hpp"
#include "engine/anim/animation.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/renderers.hpp"
#include "game/misc/Humanoid.hpp"

using namespace zen;

namespace {

using T = OpponentTemplates;

// Every vertex moves with bones that exist, by weights that add up to one.
void expectSoundSkin(const Mesh& mesh, size_t fewest = 1000, size_t most = 3500) {
    ASSERT_TRUE(mesh.skinned());
    ASSERT_LE(mesh.bindPoses.size(), static_cast<size_t>(kMaxBones));
    int bad = 0;
    for (const BoneWeights& w : mesh.skin) {
        float sum = 0;
        for (int i = 0; i < 4; ++i) {
            sum += w.weight[i];
            if (w.weight[i] > 0 && w.bone[i] >= mesh.bindPoses.size()) ++bad;
            if (w.weight[i] < 0) ++bad;
        }
        if (std::abs(sum - 1) > 1e-5f) ++bad;
    }
    EXPECT_EQ(bad, 0);
    // Low-poly but not a box: a figure's worth of triangles.
    EXPECT_GE(mesh.triangleCount(), fewest);
    EXPECT_LE(mesh.triangleCount(), most);
}

// The one skinned figure of a character, and the plain meshes drawn besides it (headgear and guns aside).
struct Figure {
    std::vector<SkinnedMeshRenderer*> skins;
    int otherDraws = 0;
};

Figure figureOf(GameObject& root) {
    Figure f;
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) {
        if (auto* s = dynamic_cast<SkinnedMeshRenderer*>(r)) {
            f.skins.push_back(s);
            continue;
        }
        bool carried = false;
        for (Transform* t = &r->transform(); t; t = t->parent())
            if (t->gameObject().name() == "tp_rifle" || t->gameObject().name() == "Cap" ||
                t->gameObject().name() == "Beret" || t->gameObject().name() == "Helmet")
                carried = true;
        if (!carried) ++f.otherDraws;
    }
    return f;
}

vec3 inSpaceOf(const Transform& space, const Transform& t) { return space.inverseTransformPoint(t.position()); }

}  // namespace

TEST(Humanoid, SoldiersAndZombiesAreOneSkinnedFigureOverTheBonesTheirClipsMove) {
    struct Case {
        PrefabRef prefab;
        std::vector<const char*> clips;
        std::vector<float> lengths;
    };
    const Case cases[] = {
        {T::soldierBot(), {"bot_walk", "bot_idle", "bot_shoot", "bot_reload"}, {0.8f, 2.0f, 0.5f, 2.5f}},
        {T::zombie(), {"zombie_walk", "zombie_idle", "zombie_attack"}, {1.2f, 2.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab->name);
        World w;
        GameObject& root = w.instantiate(*c.prefab, {0, 0.9f, 0});
        const Figure f = figureOf(root);
        ASSERT_EQ(f.skins.size(), 1u);
        EXPECT_EQ(f.otherDraws, 0) << "the figure is one draw";
        const SkinnedMeshRenderer& skin = *f.skins[0];
        expectSoundSkin(*skin.mesh);
        ASSERT_EQ(skin.bones.size(), skin.mesh->bindPoses.size());
        // The shadow comes from a coarse stand-in on the same bones, inside the body's outline.
        ASSERT_NE(skin.shadowMesh, nullptr);
        expectSoundSkin(*skin.shadowMesh, 100, 400);
        EXPECT_EQ(skin.shadowMesh->bindPoses, skin.mesh->bindPoses);
        // Seen across the map it is drawn from a coarse copy of itself, bent by the same bones.
        ASSERT_NE(skin.farMesh, nullptr);
        expectSoundSkin(*skin.farMesh, 200, skin.mesh->triangleCount() * 2 / 3);
        EXPECT_EQ(skin.farMesh->bindPoses, skin.mesh->bindPoses);
        EXPECT_GT(skin.farDistance, 8.0f) << "up close the whole figure is drawn";
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(skin.shadowMesh->bounds().min[axis], skin.mesh->bounds().min[axis] - 0.01f) << axis;
            EXPECT_LE(skin.shadowMesh->bounds().max[axis], skin.mesh->bounds().max[axis] + 0.01f) << axis;
        }

        Transform* body = root.transform().find("Body");
        ASSERT_NE(body, nullptr);
        std::set<const Transform*> bones(skin.bones.begin(), skin.bones.end());
        for (const char* name : {"LeftShoulder", "RightShoulder", "LeftHip", "RightHip", "Head", "Chest"})
            EXPECT_TRUE(bones.count(body->find(name))) << name;
        EXPECT_TRUE(bones.count(body));
        // Bind poses undo each bone's place in the body at rest (the clips only turn the bones).
        for (size_t i = 0; i < skin.bones.size(); ++i) {
            const vec3 at = inSpaceOf(*body, *skin.bones[i]);
            const mat4 undone = skin.mesh->bindPoses[i] * glm::translate(mat4(1), at);
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(undone[col][row], col == row ? 1.0f : 0.0f, 1e-5f) << "bone " << i;
        }

        // Every track of every clip turns a bone of the figure; the lengths that time play are as they were.
        auto* anim = body->gameObject().getComponent<Animation>();
        ASSERT_NE(anim, nullptr);
        for (size_t i = 0; i < c.clips.size(); ++i) {
            const AnimationState* state = anim->state(c.clips[i]);
            ASSERT_NE(state, nullptr) << c.clips[i];
            EXPECT_FLOAT_EQ(state->length(), c.lengths[i]) << c.clips[i];
            for (const PoseTrack& track : state->clip->tracks) EXPECT_TRUE(bones.count(body->find(track.path))) << track.path;
        }

        // The skull sits in the head's hit sphere and fills it.
        const size_t head = static_cast<size_t>(std::find(skin.bones.begin(), skin.bones.end(), body->find(T::kHeadName)) -
                                                skin.bones.begin());
        const vec3 headAt = inSpaceOf(*body, *body->find(T::kHeadName));
        float far = 0;
        int outside = 0;
        for (size_t v = 0; v < skin.mesh->vertices.size(); ++v) {
            const BoneWeights& bw = skin.mesh->skin[v];
            if (bw.bone[0] != head || bw.weight[0] < 0.999f) continue;
            const float d = glm::length(skin.mesh->vertices[v].position - headAt);
            far = std::max(far, d);
            if (d > 0.195f) ++outside;  // the zone is 0.18; the crown may round just past it
        }
        EXPECT_EQ(outside, 0) << "farthest " << far;
        EXPECT_GT(far, 0.15f);
    }
}

TEST(Humanoid, HitZonesStayWhereTheDamageRulesExpectThem) {
    for (const PrefabRef& prefab : {T::soldierBot(), T::zombie()}) {
        SCOPED_TRACE(prefab->name);
        World w;
        GameObject& root = w.instantiate(*prefab, {0, 0.9f, 0});
        auto* capsule = root.getComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        EXPECT_FLOAT_EQ(capsule->radius(), T::kBodyRadius);
        EXPECT_FLOAT_EQ(capsule->height(), T::kBodyHeight);
        EXPECT_NEAR(capsule->center().y, T::kBodyHeight * 0.5f - T::kBaseOffset, 1e-6f);

        Transform* body = root.transform().find("Body");
        Transform* head = body->find(T::kHeadName);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->localPosition(), (vec3{0, 0.78f, 0}));
        auto* sphere = head->gameObject().getComponent<SphereCollider>();
        ASSERT_NE(sphere, nullptr);
        EXPECT_FLOAT_EQ(sphere->radius(), 0.18f);

        struct Arm {
            const char* pivot;
            const char* zone;
            float x;
        };
        for (const Arm a : {Arm{"LeftShoulder", "LeftShoulder/LeftArm", -0.45f}, Arm{"RightShoulder", "RightShoulder/RightArm", 0.45f}}) {
            EXPECT_EQ(body->find(a.pivot)->localPosition(), (vec3{a.x, 0.45f, 0})) << a.pivot;
            Transform* zone = body->find(a.zone);
            ASSERT_NE(zone, nullptr) << a.zone;
            EXPECT_EQ(zone->localPosition(), (vec3{0, -0.3f, 0}));
            auto* c = zone->gameObject().getComponent<CapsuleCollider>();
            ASSERT_NE(c, nullptr);
            EXPECT_FLOAT_EQ(c->radius(), 0.08f);
            EXPECT_FLOAT_EQ(c->height(), 0.6f);
        }
    }
}

TEST(Humanoid, RagdollsWearTheFigureOverTheirOwnBones) {
    for (const PrefabRef& prefab : {T::soldierRagdoll(), T::zombieRagdoll(), T::gunmanRagdoll()}) {
        SCOPED_TRACE(prefab->name);
        World w;
        GameObject& root = w.instantiate(*prefab, {0, 1, 0});
        const Figure f = figureOf(root);
        ASSERT_EQ(f.skins.size(), 1u);
        EXPECT_EQ(f.otherDraws, 0);
        const SkinnedMeshRenderer& skin = *f.skins[0];
        expectSoundSkin(*skin.mesh);
        ASSERT_EQ(skin.bones.size(), 11u);
        for (size_t i = 0; i < skin.bones.size(); ++i) {
            ASSERT_NE(skin.bones[i], nullptr);
            const vec3 at = inSpaceOf(root.transform(), *skin.bones[i]);
            EXPECT_NEAR(glm::length(vec3(skin.mesh->bindPoses[i] * vec4(at, 1))), 0.0f, 1e-4f) << "bone " << i;
        }
    }
}

TEST(Humanoid, AGunmanIsTheSoldierInAMaskWithoutHeadgear) {
    World w;
    GameObject& root = w.instantiate(*T::soldierBot(), {0, 0.9f, 0});
    T::dressAsGunman(root);
    const Figure f = figureOf(root);
    ASSERT_EQ(f.skins.size(), 1u);
    EXPECT_EQ(f.skins[0]->mesh->name, "GunmanBody");
    for (const char* item : {"Cap", "Beret", "Helmet"}) {
        Transform* t = root.transform().find(std::string("Body/Head/") + item);
        ASSERT_NE(t, nullptr) << item;
        EXPECT_FALSE(t->gameObject().activeSelf()) << item;
    }
}

TEST(Humanoid, AFigureSeenFromTheFrontIsNotABox) {
    // The rest pose drawn flat from the front into a grid: limbs apart from the body and a gap between the
    // legs leave much of the figure's bounding box empty, where a box or a capsule would fill it.
    for (const PrefabRef& prefab : {T::soldierBot(), T::zombie()}) {
        SCOPED_TRACE(prefab->name);
        World w;
        GameObject& root = w.instantiate(*prefab, {0, 0.9f, 0});
        const Mesh& mesh = *figureOf(root).skins.at(0)->mesh;
        const Bounds b = mesh.bounds();
        constexpr int kW = 80, kH = 160;
        std::vector<uint8_t> grid(kW * kH, 0);
        auto cell = [&](const vec3& p) {
            return vec2{(p.x - b.min.x) / (b.max.x - b.min.x) * kW, (p.y - b.min.y) / (b.max.y - b.min.y) * kH};
        };
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const vec2 a = cell(mesh.vertices[mesh.indices[i]].position), c1 = cell(mesh.vertices[mesh.indices[i + 1]].position),
                       c2 = cell(mesh.vertices[mesh.indices[i + 2]].position);
            const float area = (c1.x - a.x) * (c2.y - a.y) - (c2.x - a.x) * (c1.y - a.y);
            if (std::abs(area) < 1e-6f) continue;
            const int x0 = std::max(0, static_cast<int>(std::min({a.x, c1.x, c2.x})));
            const int x1 = std::min(kW - 1, static_cast<int>(std::max({a.x, c1.x, c2.x})));
            const int y0 = std::max(0, static_cast<int>(std::min({a.y, c1.y, c2.y})));
            const int y1 = std::min(kH - 1, static_cast<int>(std::max({a.y, c1.y, c2.y})));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const vec2 p{x + 0.5f, y + 0.5f};
                    const float u = ((c1.x - p.x) * (c2.y - p.y) - (c2.x - p.x) * (c1.y - p.y)) / area;
                    const float v = ((c2.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c2.y - p.y)) / area;
                    if (u >= 0 && v >= 0 && u + v <= 1) grid[static_cast<size_t>(y * kW + x)] = 1;
                }
        }
        int filled = 0;
        for (uint8_t g : grid) filled += g;
        const float fill = static_cast<float>(filled) / static_cast<float>(kW * kH);
        EXPECT_GT(fill, 0.25f);
        EXPECT_LT(fill, 0.6f);
        // Between the knees, at a fifth of the height, the floor shows through.
        const int knee = kH / 5;
        EXPECT_EQ(grid[static_cast<size_t>(knee * kW + kW / 2)], 0);
        // And beside the waist, between the body and the hanging arm or the reaching one.
        const int waist = kH / 2;
        int empty = 0;
        for (int x = 0; x < kW; ++x) empty += grid[static_cast<size_t>(waist * kW + x)] == 0;
        EXPECT_GT(empty, kW / 5);
    }
}

TEST(Humanoid, TheSleevesGrowOutOfTheChestAndAZombieSlumpsBehindItsHead) {
    struct Case {
        PrefabRef prefab;
        bool slumps;
    };
    float backOf[2] = {0, 0};
    for (const Case& c : {Case{T::soldierBot(), false}, Case{T::zombie(), true}}) {
        SCOPED_TRACE(c.prefab->name);
        World w;
        GameObject& root = w.instantiate(*c.prefab, {0, 0.9f, 0});
        const SkinnedMeshRenderer& skin = *figureOf(root).skins.at(0);
        const Mesh& mesh = *skin.mesh;
        Transform* body = root.transform().find("Body");
        auto boneOf = [&](const char* name) {
            return static_cast<int>(std::find(skin.bones.begin(), skin.bones.end(), body->find(name)) - skin.bones.begin());
        };
        const int chest = boneOf("Chest");
        auto weightOf = [](const BoneWeights& bw, int bone) {
            float sum = 0;
            for (int i = 0; i < 4; ++i) sum += bw.bone[i] == bone ? bw.weight[i] : 0.0f;
            return sum;
        };
        // How wide the chest is round the shoulders, from the vertices only the chest moves.
        float chestHalf = 0, backZ = 0;
        for (size_t v = 0; v < mesh.vertices.size(); ++v) {
            const vec3 p = mesh.vertices[v].position;
            if (weightOf(mesh.skin[v], chest) < 0.999f) continue;
            if (p.y > 0.3f && p.y < 0.5f) chestHalf = std::max(chestHalf, std::abs(p.x));
            if (p.y > 0.15f && p.y < 0.45f && std::abs(p.x) < 0.1f) backZ = std::min(backZ, p.z);
        }
        backOf[c.slumps] = backZ;
        for (const char* shoulder : {"LeftShoulder", "RightShoulder"}) {
            SCOPED_TRACE(shoulder);
            const int bone = boneOf(shoulder);
            // The joint is shared: a band of the sleeve moves partly with the chest and partly with the arm,
            // and what the arm moves reaches in over the chest, so no gap opens at the shoulder.
            int shared = 0;
            float innermost = 1;
            for (size_t v = 0; v < mesh.vertices.size(); ++v) {
                const float toArm = weightOf(mesh.skin[v], bone), toChest = weightOf(mesh.skin[v], chest);
                if (toArm > 0.05f && toChest > 0.05f) ++shared;
                if (toArm > 0.05f) innermost = std::min(innermost, std::abs(mesh.vertices[v].position.x));
            }
            EXPECT_GE(shared, 16);
            EXPECT_LT(innermost, chestHalf);
        }
    }
    // Both heads sit in the same zone over the hips; the thinner zombie's back still bows out well behind
    // the soldier's.
    EXPECT_LT(backOf[1], backOf[0] - 0.05f);
}
