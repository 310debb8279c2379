// The render system on the null backend: what each camera would draw, what casts shadows, and the
// geometry and texture builders the scenes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/engine.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/render_system.hpp"
#include "game/misc/RenderLayers.hpp"
#include "game/misc/GameTextures.hpp"

namespace zen {
namespace {

class RenderFixture : public ::testing::Test {
protected:
    RenderFixture() : renderer(world.addSystem<RenderSystem>(world)) {}

    NullRenderBackend& backend() { return static_cast<NullRenderBackend&>(renderer.backend()); }

    Camera& addCamera(const std::string& name, vec3 position, float depth, uint32_t mask, CameraClear clear) {
        GameObject& g = world.createObject(name);
        g.transform().setPosition(position);
        auto& c = g.addComponent<Camera>();
        c.depth = depth;
        c.cullingMask = mask;
        c.clearFlags = clear;
        return c;
    }
    MeshRenderer& addBox(const std::string& name, vec3 position, int layer = 0) {
        GameObject& g = world.createObject(name);
        g.setLayer(layer);
        g.transform().setPosition(position);
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = Mesh::box();
        r.setMaterial(Material::make(name, colors::white));
        return r;
    }
    void addSun() {
        GameObject& g = world.createObject("Sun");
        g.transform().setEulerAngles({50, 30, 0});
        g.addComponent<Light>();
    }
    // Which renderers the pass of `camera` drew last frame.
    std::vector<const MeshRenderer*> drawnBy(const Camera& camera) {
        std::vector<const MeshRenderer*> out;
        for (const CameraPass& pass : backend().lastFrame().cameras)
            if (pass.camera == &camera) {
                for (const DrawItem& d : pass.opaque) out.push_back(d.renderer);
                for (const DrawItem& d : pass.transparent) out.push_back(d.renderer);
            }
        return out;
    }
    bool drawn(const Camera& camera, const MeshRenderer& r) {
        const auto list = drawnBy(camera);
        return std::find(list.begin(), list.end(), &r) != list.end();
    }
    bool casts(const MeshRenderer& r) {
        for (const DrawItem& d : backend().lastFrame().shadow.casters)
            if (d.renderer == &r) return true;
        return false;
    }

    World world;
    RenderSystem& renderer;
};

TEST_F(RenderFixture, WeaponLayerIsDrawnOnlyByTheWeaponCameraAfterTheWorld) {
    Camera& worldCam = addCamera("World", {0, 1, -10}, 0, kEverythingMask & ~layerBit(kWeaponLayer), CameraClear::Skybox);
    worldCam.gameObject().setTag("MainCamera");
    Camera& weaponCam = addCamera("Weapon", {0, 1, -10}, 1, layerBit(kWeaponLayer), CameraClear::DepthOnly);
    MeshRenderer& crate = addBox("Crate", {0, 0, 0});
    MeshRenderer& gun = addBox("Gun", {0, 0, 0}, kWeaponLayer);
    addSun();
    world.step(1.0f / 60);

    const auto& passes = backend().lastFrame().cameras;
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].camera, &worldCam);   // lower depth first
    EXPECT_EQ(passes[1].camera, &weaponCam);
    EXPECT_EQ(passes[1].clear, CameraClear::DepthOnly);
    EXPECT_TRUE(drawn(worldCam, crate));
    EXPECT_FALSE(drawn(worldCam, gun));
    EXPECT_TRUE(drawn(weaponCam, gun));
    EXPECT_FALSE(drawn(weaponCam, crate));
    // The weapon is not in the world camera's layers, so it casts nothing into the world either.
    EXPECT_TRUE(casts(crate));
    EXPECT_FALSE(casts(gun));
}

TEST_F(RenderFixture, ShadowCastingModes) {
    Camera& cam = addCamera("Cam", {0, 1, -10}, 0, kEverythingMask, CameraClear::Skybox);
    cam.gameObject().setTag("MainCamera");
    addSun();
    MeshRenderer& on = addBox("On", {-2, 0, 0});
    MeshRenderer& off = addBox("Off", {0, 0, 0});
    off.shadowCastingMode = ShadowCasting::Off;
    MeshRenderer& only = addBox("Only", {2, 0, 0});
    only.shadowCastingMode = ShadowCasting::ShadowsOnly;
    MeshRenderer& glass = addBox("Glass", {4, 0, 0});
    glass.material()->transparent = true;
    MeshRenderer& flash = addBox("Flash", {6, 0, 0});
    flash.material()->additive = true;  // a glow, even without the transparent switch
    world.step(1.0f / 60);

    struct Case {
        const MeshRenderer* r;
        bool drawn, casts;
    };
    for (const Case& c : {Case{&on, true, true}, Case{&off, true, false}, Case{&only, false, true}, Case{&glass, true, false},
                         Case{&flash, true, false}}) {
        EXPECT_EQ(drawn(cam, *c.r), c.drawn) << c.r->gameObject().name();
        EXPECT_EQ(casts(*c.r), c.casts) << c.r->gameObject().name();
    }
    // Transparent surfaces go to the blended list.
    const auto& pass = backend().lastFrame().cameras.at(0);
    ASSERT_EQ(pass.transparent.size(), 2u);
    EXPECT_EQ(pass.transparent[0].renderer, &flash);  // far to near
    EXPECT_EQ(pass.transparent[1].renderer, &glass);

    // Shadows go away with a level that has no shadow map, or a light that casts none.
    renderer.quality().setQualityLevel(0);
    world.step(1.0f / 60);
    EXPECT_FALSE(backend().lastFrame().shadow.enabled);
    EXPECT_TRUE(backend().lastFrame().shadow.casters.empty());
}

TEST_F(RenderFixture, OnlyEnabledActiveRenderersInTheViewAreDrawn) {
    Camera& cam = addCamera("Cam", {0, 1, -10}, 0, kEverythingMask, CameraClear::Color);
    MeshRenderer& shown = addBox("Shown", {0, 0, 0});
    MeshRenderer& disabled = addBox("Disabled", {1, 0, 0});
    disabled.setEnabled(false);
    MeshRenderer& hidden = addBox("Hidden", {-1, 0, 0});
    hidden.gameObject().setActive(false);
    MeshRenderer& behind = addBox("Behind", {0, 0, -20});
    MeshRenderer& doomed = addBox("Doomed", {0, 2, 0});
    world.destroy(doomed.gameObject());
    world.step(1.0f / 60);  // destroyed at the end of this frame: still drawn in it
    world.step(1.0f / 60);

    const auto list = drawnBy(cam);
    EXPECT_EQ(list, std::vector<const MeshRenderer*>{&shown});
    EXPECT_EQ(renderer.meshRendererCount(), 2u);  // shown and the culled one behind the camera
    EXPECT_EQ(renderer.stats().culled, 1);
    (void)behind;

    hidden.gameObject().setActive(true);
    world.step(1.0f / 60);
    EXPECT_TRUE(drawn(cam, hidden));
}

TEST_F(RenderFixture, MainCameraIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(world), nullptr);
    Camera& untagged = addCamera("Untagged", {0, 0, 0}, 0, kEverythingMask, CameraClear::Color);
    EXPECT_EQ(Camera::main(world), nullptr);
    Camera& a = addCamera("A", {0, 0, 0}, 5, kEverythingMask, CameraClear::Color);
    a.gameObject().setTag("MainCamera");
    Camera& b = addCamera("B", {0, 0, 0}, -5, kEverythingMask, CameraClear::Color);
    b.gameObject().setTag("MainCamera");
    EXPECT_EQ(Camera::main(world), &a);
    a.setEnabled(false);
    EXPECT_EQ(Camera::main(world), &b);
    a.setEnabled(true);  // enabled again, it comes after b
    EXPECT_EQ(Camera::main(world), &b);
    b.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(world), &a);
    (void)untagged;
}

TEST_F(RenderFixture, UiListsAreDrawnAfterThe3dPassInSubmissionOrder) {
    addCamera("Cam", {0, 0, 0}, 0, kEverythingMask, CameraClear::Color);
    UiDrawList early;
    early.addRect({0, 0}, {10, 10}, colors::red);
    renderer.submitUi(early);  // before any frame: held for the next one
    EXPECT_EQ(backend().uiCommands(), 0u);
    world.step(1.0f / 60);
    EXPECT_EQ(backend().uiCommands(), 1u);
    EXPECT_EQ(backend().uiTriangles(), 2u);
    world.step(1.0f / 60);
    EXPECT_EQ(backend().uiCommands(), 0u);  // held lists are drawn once
}

TEST_F(RenderFixture, LineRendererMakesCameraFacingQuadsThatTaper) {
    Camera& cam = addCamera("Cam", {0, 0, -10}, 0, kEverythingMask, CameraClear::Color);
    GameObject& g = world.createObject("Tracer");
    auto& line = g.addComponent<LineRenderer>();
    line.positions = {{-1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {3, 0, 0}};  // the repeated point adds nothing
    line.startWidth = 0.2f;
    line.endWidth = 0.1f;
    line.startColor = colors::red;
    line.endColor = colors::blue;
    world.step(1.0f / 60);

    const CameraPass& pass = backend().lastFrame().cameras.at(0);
    ASSERT_EQ(pass.camera, &cam);
    ASSERT_EQ(pass.lineVertices.size(), 8u);
    ASSERT_EQ(pass.lineIndices.size(), 12u);
    const auto& v = pass.lineVertices;
    // Widened across the view (up, for a camera looking along +Z at a line along X), tapering to the end.
    EXPECT_NEAR(glm::length(v[1].position - v[0].position), 0.2f, 1e-4f);
    EXPECT_NEAR(glm::length(v[6].position - v[7].position), 0.1f, 1e-4f);
    EXPECT_NEAR(std::fabs(glm::normalize(v[1].position - v[0].position).y), 1.0f, 1e-4f);
    EXPECT_EQ(v[0].color, colors::red);
    EXPECT_EQ(v[6].color, colors::blue);

    line.setPosition(9, {0, 0, 0});  // out of range: logged and ignored
    g.setLayer(kWeaponLayer);
    cam.cullingMask = ~layerBit(kWeaponLayer);
    world.step(1.0f / 60);
    EXPECT_TRUE(backend().lastFrame().cameras.at(0).lineVertices.empty());
}

TEST_F(RenderFixture, QualityLevels) {
    EXPECT_EQ(QualitySettings::names(),
              (std::vector<std::string>{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"}));
    QualitySettings& q = renderer.quality();
    q.setQualityLevel(0);
    EXPECT_EQ(q.current().shadowMapSize, 0);
    EXPECT_EQ(q.antiAliasing(), 1);
    // Anti-aliasing is an expensive change: without the flag it waits for the targets to be rebuilt.
    q.setQualityLevel(5, false);
    EXPECT_EQ(q.qualityLevel(), 5);
    EXPECT_EQ(q.antiAliasing(), 1);
    q.targetsRebuilt();
    EXPECT_EQ(q.antiAliasing(), 4);

    log::Capture capture;
    q.setQualityLevel(9);
    EXPECT_EQ(q.qualityLevel(), 5);
    q.setQualityLevel(-1);
    EXPECT_EQ(q.qualityLevel(), 0);
    EXPECT_EQ(capture.count("quality level"), 2);
    // Up to Medium the surfaces are plain, High adds the post effects, Very High and up the surfaces' detail.
    for (size_t i = 0; i < QualitySettings::levels().size(); ++i) {
        EXPECT_EQ(QualitySettings::levels()[i].detail, i >= 4) << i;
        EXPECT_EQ(QualitySettings::levels()[i].postEffects, i >= 3) << i;
    }
    for (const QualityLevel& l : QualitySettings::levels()) {
        EXPECT_GE(l.renderScale, 0.6f);
        EXPECT_LE(l.renderScale, 1.0f);
    }
}

// A two-bone strip: the lower half of a box follows bone 0 at the origin, the upper half bone 1 a metre up.
struct Skinned {
    SkinnedMeshRenderer* renderer = nullptr;
    Transform* bones[2] = {nullptr, nullptr};
};

Skinned addSkinned(World& world, vec3 at) {
    Skinned s;
    MeshRef mesh = Mesh::box({0.4f, 2, 0.4f});
    for (const MeshVertex& v : mesh->vertices) {
        BoneWeights w;
        w.bone[0] = v.position.y > 0 ? 1 : 0;
        mesh->skin.push_back(w);
    }
    mesh->bindPoses = {mat4(1), glm::inverse(glm::translate(mat4(1), vec3{0, 1, 0}))};
    GameObject& root = world.createObject("Figure");
    root.transform().setPosition(at);
    for (int i = 0; i < 2; ++i) {
        GameObject& b = world.createObject(i == 0 ? "Hips" : "Chest");
        b.transform().setParent(i == 0 ? &root.transform() : s.bones[0]);
        b.transform().setLocalPosition(i == 0 ? vec3{0} : vec3{0, 1, 0});
        s.bones[i] = &b.transform();
    }
    s.renderer = &root.addComponent<SkinnedMeshRenderer>();
    s.renderer->mesh = mesh;
    s.renderer->bones = {s.bones[0], s.bones[1]};
    s.renderer->setMaterial(Material::make("Skin", colors::white));
    return s;
}

const DrawItem* itemOf(const FrameDesc& f, const MeshRenderer& r) {
    for (const CameraPass& pass : f.cameras)
        for (const DrawItem& d : pass.opaque)
            if (d.renderer == &r) return &d;
    return nullptr;
}

TEST_F(RenderFixture, SkinnedRenderersDrawTheirBonesAndFollowThem) {
    addCamera("Cam", {0, 1, -8}, 0, kEverythingMask, CameraClear::Color);
    addSun();
    Skinned s = addSkinned(world, {0, 0, 0});
    world.step(1.0f / 60);
    const DrawItem* d = itemOf(backend().lastFrame(), *s.renderer);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->boneCount, 2);
    ASSERT_NE(d->bones, nullptr);
    EXPECT_EQ(d->model, mat4(1));
    // At the pose it was modelled in, each bone's matrix is the identity: the mesh stands as built.
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(d->bones[i][c][r], mat4(1)[c][r], 1e-5f);
    const auto casts = [&] {
        for (const DrawItem& c : backend().lastFrame().shadow.casters)
            if (c.renderer == s.renderer) return c.boneCount == 2 && c.bones != nullptr;
        return false;
    };
    EXPECT_TRUE(casts()) << "the shadow is bent the same way";

    // The chest bends forward: its vertices go where the bone takes them, and the bounds follow.
    s.bones[1]->setLocalEulerAngles({90, 0, 0});
    s.bones[0]->setPosition({3, 0, 0});
    world.step(1.0f / 60);
    d = itemOf(backend().lastFrame(), *s.renderer);
    ASSERT_NE(d, nullptr);
    const vec3 top = vec3(d->bones[1] * vec4(0, 2, 0, 1));  // the top of the strip, a metre above the chest
    EXPECT_NEAR(glm::distance(top, s.bones[1]->position() + s.bones[1]->up()), 0, 1e-4f);
    EXPECT_NEAR(top.x, 3, 1e-4f);
    const Bounds b = s.renderer->skinnedBounds();
    for (Transform* bone : s.bones) {
        EXPECT_GE(bone->position().x, b.min.x);
        EXPECT_LE(bone->position().x, b.max.x);
    }
    EXPECT_GT(b.min.x, 2) << "the box moved with the bones";
    // Bones walked out of the view are culled, though the object itself never moved.
    s.bones[0]->setPosition({0, 0, -30});
    world.step(1.0f / 60);
    EXPECT_EQ(itemOf(backend().lastFrame(), *s.renderer), nullptr);
}

TEST_F(RenderFixture, ASkinnedBodyCastsFromItsStandInAndIsDrawnCoarseFarAway) {
    Camera& cam = addCamera("Cam", {0, 1, -8}, 0, kEverythingMask, CameraClear::Color);
    addSun();
    Skinned s = addSkinned(world, {0, 0, 0});
    const MeshRef body = s.renderer->mesh;
    const auto caster = [&]() -> const Mesh* {
        world.step(1.0f / 60);
        for (const DrawItem& c : backend().lastFrame().shadow.casters)
            if (c.renderer == s.renderer) return c.bones ? c.mesh : nullptr;
        return nullptr;
    };
    MeshRef standIn = std::make_shared<Mesh>(*Mesh::box({0.3f, 1.8f, 0.3f}));
    standIn->skin.assign(standIn->vertices.size(), BoneWeights{});
    standIn->bindPoses = body->bindPoses;
    standIn->touch();
    s.renderer->shadowMesh = standIn;
    EXPECT_EQ(caster(), standIn.get());
    const DrawItem* d = itemOf(backend().lastFrame(), *s.renderer);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mesh, body.get()) << "the view still draws the body";
    // One that does not fit the bones (or is not skinned) is ignored: the body casts its own shadow.
    standIn->bindPoses.pop_back();
    EXPECT_EQ(caster(), body.get());
    standIn->bindPoses = body->bindPoses;
    standIn->skin.clear();
    EXPECT_EQ(caster(), body.get());

    // A far mesh is drawn past its distance, and nearer when a narrow view brings it closer.
    MeshRef far = std::make_shared<Mesh>(*body);
    s.renderer->farMesh = far;
    s.renderer->farDistance = 12;
    const auto drawn = [&]() -> const Mesh* {
        world.step(1.0f / 60);
        const DrawItem* item = itemOf(backend().lastFrame(), *s.renderer);
        return item ? item->mesh : nullptr;
    };
    EXPECT_EQ(drawn(), body.get()) << "eight metres off";
    s.bones[0]->setPosition({0, 0, 8});
    EXPECT_EQ(drawn(), far.get()) << "sixteen metres off";
    cam.fieldOfView = 20;
    EXPECT_EQ(drawn(), body.get()) << "sixteen metres off through a scope";
}

TEST_F(RenderFixture, ASkinnedRendererWhoseBonesDoNotFitDrawsRigidly) {
    addCamera("Cam", {0, 1, -8}, 0, kEverythingMask, CameraClear::Color);
    Skinned s = addSkinned(world, {1, 0, 0});
    const auto rigid = [&] {
        world.step(1.0f / 60);
        const DrawItem* d = itemOf(backend().lastFrame(), *s.renderer);
        return d && d->bones == nullptr && d->boneCount == 0 && d->model == s.renderer->transform().localToWorld();
    };
    s.renderer->bones = {s.bones[0]};  // one bone for two bind poses
    EXPECT_TRUE(rigid());
    s.renderer->bones = {s.bones[0], nullptr};
    EXPECT_TRUE(rigid());
    s.renderer->bones = {s.bones[0], s.bones[1]};
    s.renderer->mesh = Mesh::box();  // not skinned
    EXPECT_TRUE(rigid());
}

TEST_F(RenderFixture, TheNearestPointLightsLightTheDetailLevelsOnly) {
    Camera& cam = addCamera("Cam", {0, 1, 0}, 0, kEverythingMask, CameraClear::Color);
    cam.gameObject().setTag("MainCamera");
    addBox("Floor", {0, 0, 5});
    // Distance to the camera less the range counts: the wide light at 9 m reaches nearer than the
    // small one at 5 m.
    struct L {
        float z, range, intensity;
    };
    const L lights[] = {{3, 1, 1}, {5, 0.5f, 1}, {9, 6, 1}, {12, 2, 1}, {20, 2, 1}, {2, 2, 0}, {4, 1, 1}};
    std::vector<PointLight*> made;
    for (const L& l : lights) {
        GameObject& g = world.createObject("Light");
        g.transform().setPosition({0, 1, l.z});
        auto& p = g.addComponent<PointLight>();
        p.range = l.range;
        p.intensity = l.intensity;
        p.color = {1, 0.5f, 0.25f, 1};
        made.push_back(&p);
    }
    renderer.quality().setQualityLevel(4);
    world.step(1.0f / 60);
    std::vector<float> zs;
    for (const PointLightDesc& p : backend().lastFrame().pointLights) zs.push_back(p.position.z);
    std::sort(zs.begin(), zs.end());
    EXPECT_EQ(zs, (std::vector<float>{3, 4, 5, 9})) << "the unlit one (intensity 0) is left out";
    EXPECT_EQ(backend().lastFrame().pointLights.front().color, (Color{1, 0.5f, 0.25f, 1}));

    made[0]->setEnabled(false);
    world.step(1.0f / 60);
    zs.clear();
    for (const PointLightDesc& p : backend().lastFrame().pointLights) zs.push_back(p.position.z);
    std::sort(zs.begin(), zs.end());
    EXPECT_EQ(zs, (std::vector<float>{4, 5, 9, 12}));

    for (int level : {0, 1, 2, 3}) {
        renderer.quality().setQualityLevel(level);
        world.step(1.0f / 60);
        EXPECT_TRUE(backend().lastFrame().pointLights.empty()) << "level " << level;
    }
}

TEST(CameraMath, ScreenPointsAreNotMirrored) {
    World world;
    world.addSystem<RenderSystem>(world);
    GameObject& g = world.createObject("Cam");
    auto& cam = g.addComponent<Camera>();
    const ivec2 screen{800, 600};
    const vec3 centre = cam.worldToScreenPoint({0, 0, 10}, screen);
    EXPECT_NEAR(centre.x, 400, 1e-3);
    EXPECT_NEAR(centre.y, 300, 1e-3);
    EXPECT_NEAR(centre.z, 10, 1e-3);
    EXPECT_GT(cam.worldToScreenPoint({1, 0, 10}, screen).x, 400);  // +X is right
    EXPECT_LT(cam.worldToScreenPoint({0, 1, 10}, screen).y, 300);  // +Y is up, rows count down
    EXPECT_LT(cam.worldToScreenPoint({0, 0, -10}, screen).z, 0);   // behind

    const Camera::Ray ray = cam.screenPointToRay({600, 150}, screen);
    const vec3 p = ray.origin + ray.direction * 20.0f;
    const vec3 back = cam.worldToScreenPoint(p, screen);
    EXPECT_NEAR(back.x, 600, 0.05);
    EXPECT_NEAR(back.y, 150, 0.05);
}

// Every triangle of a closed convex primitive faces away from its centre, and its winding agrees with the
// normals it carries: a wrong winding is culled as a back face and the shape shows inside out.
TEST(MeshBuilders, PrimitivesAreClosedOutwardAndSized) {
    struct Case {
        const char* name;
        MeshRef mesh;
        vec3 size;
        bool convex;
    };
    const Case cases[] = {
        {"box", Mesh::box({2, 1, 3}), {2, 1, 3}, true},
        {"sphere", Mesh::sphere(0.5f, 12, 8), {1, 1, 1}, true},
        {"capsule", Mesh::capsule(0.5f, 3, 12, 3), {1, 3, 1}, true},
        {"cylinder", Mesh::cylinder(0.5f, 2, 12), {1, 2, 1}, true},
        {"ramp", Mesh::ramp({2, 1, 4}), {2, 1, 4}, true},
        {"plane", Mesh::plane(4, 6, 3), {4, 0, 6}, false},
        {"quad", Mesh::quad(2, 1), {2, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh& m = *c.mesh;
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        const vec3 size = m.bounds().max - m.bounds().min;
        EXPECT_NEAR(size.x, c.size.x, 1e-3);
        EXPECT_NEAR(size.y, c.size.y, 1e-3);
        EXPECT_NEAR(size.z, c.size.z, 1e-3);
        const vec3 centre = m.bounds().center();
        int wrong = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(std::max({m.indices[i], m.indices[i + 1], m.indices[i + 2]}), m.vertices.size());
            const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &d = m.vertices[m.indices[i + 2]];
            const vec3 face = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::length(face) < 1e-6f) continue;  // the collapsed triangles at the poles of a sphere
            const vec3 carried = a.normal + b.normal + d.normal;
            if (glm::dot(face, carried) <= 0) ++wrong;
            if (c.convex && glm::dot(face, (a.position + b.position + d.position) / 3.0f - centre) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        for (const MeshVertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3);
    }
    // The plane faces up and the quad faces a camera looking along +Z.
    EXPECT_EQ(Mesh::plane()->vertices[0].normal, math::up);
    EXPECT_EQ(Mesh::quad()->vertices[0].normal, math::back);
}

TEST(MeshBuilders, MergePlacesPartsAndKeepsMirroredPartsOutward) {
    const MeshRef box = Mesh::box();
    const mat4 right = glm::translate(mat4(1), vec3{3, 0, 0});
    const mat4 mirrored = glm::scale(glm::translate(mat4(1), vec3{-3, 0, 0}), vec3{-1, 1, 1});
    const MeshRef merged = Mesh::merge({{box, right}, {box, mirrored}, {nullptr, mat4(1)}});
    EXPECT_EQ(merged->vertices.size(), box->vertices.size() * 2);
    EXPECT_EQ(merged->indices.size(), box->indices.size() * 2);
    EXPECT_NEAR(merged->bounds().min.x, -3.5f, 1e-4);
    EXPECT_NEAR(merged->bounds().max.x, 3.5f, 1e-4);
    for (size_t i = box->indices.size(); i < merged->indices.size(); i += 3) {
        const auto& v = merged->vertices;
        const vec3 a = v[merged->indices[i]].position, b = v[merged->indices[i + 1]].position, c = v[merged->indices[i + 2]].position;
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - vec3{-3, 0, 0}), 0);
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), v[merged->indices[i]].normal), 0);
    }
    // Bounds follow rotation and scale.
    const Bounds b = transformBounds(box->bounds(), glm::rotate(mat4(1), math::pi / 4, math::up));
    EXPECT_NEAR(b.max.x, std::sqrt(0.5f), 1e-4);
}

TEST(ProceduralTextures, AreRepeatableAndCarryTheirShapes) {
    struct Case {
        const char* name;
        TextureRef (*make)();
        bool cutOut;  // has both clear and solid pixels
    };
    const Case cases[] = {
        {"checker", [] { return textures::checker(); }, false},   {"noise", [] { return textures::noise(); }, false},
        {"bricks", [] { return textures::bricks(); }, false},     {"sand", [] { return textures::sand(); }, false},
        {"grass", [] { return textures::grass(); }, false},       {"metal", [] { return textures::metal(); }, false},
        {"blood", [] { return textures::bloodSplats(); }, true},  {"scope", [] { return textures::scopeOverlay(); }, true},
        {"crosshair", [] { return textures::crosshair(); }, true}, {"hit marker", [] { return textures::hitMarker(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureRef a = c.make(), b = c.make();
        EXPECT_EQ(a->pixels(), b->pixels());
        int clear = 0, opaque = 0;
        std::set<uint32_t> tones;
        for (size_t i = 0; i < a->pixels().size(); i += 4) {
            const uint8_t* p = &a->pixels()[i];
            clear += p[3] == 0;
            opaque += p[3] >= 200;
            tones.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
        if (c.cutOut) {
            EXPECT_GT(clear, 0);
            EXPECT_GT(opaque, 0);
        } else {
            EXPECT_EQ(clear, 0);
            EXPECT_EQ(opaque, a->width() * a->height());
            EXPECT_GE(tones.size(), 2u);
        }
    }
    EXPECT_NE(textures::noise(64, 1)->pixels(), textures::noise(64, 2)->pixels());
    // The scope is black at its corners and clear at the middle of a lens quadrant.
    const TextureRef scope = textures::scopeOverlay(128);
    EXPECT_EQ(scope->pixels()[3], 255);
    EXPECT_EQ(scope->pixels()[(40 * 128 + 40) * 4 + 3], 0);
}

// Stretches of 24 frames whatever their time, to keep the counting simple.
FrameRateScaler::Tuning byFrames() {
    FrameRateScaler::Tuning t;
    t.stretchMs = 1e9;
    return t;
}

TEST(FrameRateScaler, StepsThroughTheLevelsThenTheResolutionAndBack) {
    FrameRateScaler s(byFrames());
    int level = 4;  // what the player chose
    const auto feed = [&](double ms, int stretches) {
        for (int i = 0; i < 24 * stretches; ++i) s.frameTook(ms, level);
    };
    feed(16.7, 10);  // quick frames: the player's level at full resolution
    EXPECT_EQ(s.levelsDown(), 0);
    EXPECT_EQ(s.factor(), 1.0f);

    // Slow frames (20 fps): one level per stretch down to the lowest, then the resolution, a fifth at
    // most per stretch, down to its floor.
    feed(50, 3);
    EXPECT_EQ(s.levelsDown(), 3);
    EXPECT_EQ(s.factor(), 1.0f);
    feed(50, 2);
    EXPECT_EQ(s.levelsDown(), 4);
    EXPECT_NEAR(s.factor(), 0.8f, 1e-4f);
    feed(50, 20);
    EXPECT_NEAR(s.factor(), 0.5f, 1e-4f);

    // Frames between the marks (35 fps) keep it there; quick ones undo it after a hold, the resolution
    // first, then the levels, never above the player's.
    feed(28, 10);
    EXPECT_NEAR(s.factor(), 0.5f, 1e-4f);
    feed(16.7, 8);
    EXPECT_NEAR(s.factor(), 0.5f, 1e-4f);
    feed(16.7, 1);
    EXPECT_NEAR(s.factor(), 0.54f, 1e-4f);
    feed(16.7, 9);
    EXPECT_EQ(s.factor(), 1.0f);
    EXPECT_EQ(s.levelsDown(), 4);
    feed(16.7, 40);
    EXPECT_EQ(s.levelsDown(), 0);

    // A player who picks a lower level meanwhile is never taken under level 0.
    feed(50, 2);
    EXPECT_EQ(s.levelsDown(), 2);
    level = 1;
    s.frameTook(16.7, level);
    EXPECT_EQ(s.levelsDown(), 1);
}

TEST(FrameRateScaler, IgnoresHitchesAndGapsAndCalmsDown) {
    FrameRateScaler s(byFrames());
    // One long frame in each stretch (a garbage collection, a texture upload) is not a slow stretch.
    for (int i = 0; i < 24 * 10; ++i) s.frameTook(i % 24 == 5 ? 120 : 16.7, 0);
    EXPECT_EQ(s.factor(), 1.0f);
    // A hidden page or a scene load breaks the stretch: the slow frames before it are forgotten, and so
    // are times that are no times.
    for (int i = 0; i < 20; ++i) s.frameTook(50, 0);
    s.frameTook(2000, 0);
    for (int i = 0; i < 10; ++i) s.frameTook(50, 0);
    s.frameTook(std::nan(""), 0);
    s.frameTook(-3, 0);
    EXPECT_EQ(s.factor(), 1.0f);
    for (int i = 0; i < 14; ++i) s.frameTook(50, 0);
    EXPECT_LT(s.factor(), 1.0f);

    // Very slow frames are judged by time, not by 24 of them (seconds each on a struggling GPU).
    FrameRateScaler timed;
    for (int i = 0; i < 3; ++i) timed.frameTook(400, 0);
    EXPECT_NEAR(timed.factor(), 0.8f, 1e-4f);

    // A device that is quick at one step and slow at the next would swing between them: each step up
    // that has to be taken back waits twice as long as the one before.
    s.reset();
    std::vector<int> changes(4, 0);  // per 50 stretches
    for (int i = 0; i < 24 * 200; ++i) {
        const double ms = s.factor() > 0.9f ? 40 : 16.7;  // slow over 90 % of the resolution
        if (s.frameTook(ms, 0)) ++changes[static_cast<size_t>(i / (24 * 50))];
    }
    EXPECT_GE(changes[0], 4);
    EXPECT_LE(changes[3], 3);
}

}  // namespace
}  // namespace zen
