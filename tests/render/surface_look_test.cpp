// What the quality levels add to a picture, drawn through the GL backend in a small set built here: the
// highlight on a glossy ball, a point light's pool on the floor, the bloom round a glowing orb, a normal
// map's relief, an additive glow over a dark wall, and the sky's sun and clouds. Pictures go to
// $ZENTRA_RENDER_OUT or the temp folder for looking at.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/procedural_textures.hpp"
#include "support/picture.hpp"

using namespace zen;
using zen::test::Picture;

namespace {

float lum(glm::ivec3 c) { return static_cast<float>(c.r + c.g + c.b) / (3 * 255.0f); }

class SurfaceLook : public test::OffscreenTest {
protected:
    static constexpr ivec2 kSize{640, 360};

    void SetUp() override {
        if (!open(kSize)) GTEST_SKIP() << "no GL context here";
        World& w = m->world;
        GameObject& cam = w.createObject("Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 1.6f, -5});
        cam.transform().setEulerAngles({12, 0, 0});
        camera = &cam.addComponent<Camera>();
        GameObject& sun = w.createObject("Sun");
        sun.transform().setEulerAngles({50, 30, 0});
        sun.addComponent<Light>();

        floor = &add("Floor", Mesh::plane(30, 30), {0, 0, 0}, Material::make("Floor", {0.45f, 0.45f, 0.45f, 1}));
        auto gloss = Material::make("Gloss", {0.55f, 0.12f, 0.10f, 1});
        gloss->roughness = 0.2f;
        ball = &add("Ball", Mesh::sphere(0.6f, 32, 20), {-1.6f, 0.6f, 0}, gloss);
        auto glowing = Material::make("Orb", {0.1f, 0.1f, 0.1f, 1});
        glowing->emission = {1.6f, 1.2f, 0.5f, 1};
        orb = &add("Orb", Mesh::sphere(0.22f), {1.6f, 1.1f, 0}, glowing);
        // Ridges across the box's faces: a normal map that tilts left, then right, eight times a face.
        auto ridges = textures::make("Ridges", 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float t = std::sin(static_cast<float>(x) / 64.0f * 16.0f * math::pi) * 0.7f;
                textures::put(*ridges, x, y, {t * 0.5f + 0.5f, 0.5f, std::sqrt(1 - t * t) * 0.5f + 0.5f, 1});
            }
        auto ridged = Material::make("Ridged", {0.7f, 0.7f, 0.7f, 1});
        ridged->normalTexture = ridges;
        bumpy = &add("Ridged", Mesh::box({1.2f, 1.2f, 1.2f}), {0, 0.6f, 1.5f}, ridged);
        add("Wall", Mesh::box({12, 4, 0.3f}), {0, 2, 5}, Material::make("Wall", {0.08f, 0.08f, 0.1f, 1}));
        auto added = Material::make("Glow", {0.2f, 0.3f, 0.6f, 1});
        added->unlit = true;
        added->transparent = true;
        added->additive = true;
        glow = &add("Glow", Mesh::box({1.5f, 1.5f, 0.02f}), {-3.2f, 2.4f, 4.7f}, added);
        glow->shadowCastingMode = ShadowCasting::Off;

        GameObject& lamp = w.createObject("Lamp");
        lamp.transform().setPosition({0, 0.3f, -2.2f});
        auto& l = lamp.addComponent<PointLight>();
        l.color = {1, 0.6f, 0.3f, 1};
        l.intensity = 2.5f;
        l.range = 2.5f;

        RenderSettings& rs = RenderSystem::of(w).settings();
        rs.sunSize = 2.5f;
        rs.sunGlow = 0.6f;
        rs.haze = 0.5f;
        rs.hazeColor = {0.9f, 0.8f, 0.7f, 1};
        rs.cloudCover = 0.6f;
        rs.cloudScale = 1;
    }

    MeshRenderer& add(const char* name, MeshRef mesh, vec3 at, MaterialRef material) {
        GameObject& g = m->world.createObject(name);
        g.transform().setPosition(at);
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = std::move(mesh);
        r.setMaterial(std::move(material));
        return r;
    }

    Picture shoot(int level, const std::string& name) {
        RenderSystem::of(m->world).quality().setQualityLevel(level);
        frames(2);
        Picture p;
        EXPECT_TRUE(p.read(m->world));
        p.save(name + "_q" + std::to_string(level), "zentra_surface_look");
        return p;
    }
    // Where a point lands in the picture, in fractions.
    vec2 at(vec3 p) const {
        const vec3 s = camera->worldToScreenPoint(p, kSize);
        return {s.x / kSize.x, s.y / kSize.y};
    }
    // The brightest and the mean luminance, and its spread, over a box of `r` (fractions) round a point.
    struct Stats {
        float max = 0, mean = 0, spread = 0;
    };
    static Stats stats(const Picture& p, vec2 c, vec2 r) {
        Stats s;
        float sum = 0, sq = 0;
        int n = 0;
        for (float y = c.y - r.y; y <= c.y + r.y; y += 1.0f / kSize.y)
            for (float x = c.x - r.x; x <= c.x + r.x; x += 1.0f / kSize.x) {
                const float l = lum(p.at(x, y));
                s.max = std::max(s.max, l);
                sum += l;
                sq += l * l;
                ++n;
            }
        s.mean = sum / static_cast<float>(n);
        s.spread = std::sqrt(std::max(sq / static_cast<float>(n) - s.mean * s.mean, 0.0f));
        return s;
    }

    Camera* camera = nullptr;
    MeshRenderer *floor = nullptr, *ball = nullptr, *orb = nullptr, *bumpy = nullptr, *glow = nullptr;
};

TEST_F(SurfaceLook, DetailAndPostEffectsShowWhereTheyShould) {
    // High adds the post effects to Medium's plain surfaces; Very High adds the detail to High.
    const Picture mid = shoot(2, "surfaces"), high = shoot(3, "surfaces"), detailed = shoot(4, "surfaces");
    // The glossy ball gets a highlight only with detail.
    const vec2 ballAt = at(ball->transform().position());
    const Stats ball3 = stats(high, ballAt, {0.03f, 0.05f}), ball4 = stats(detailed, ballAt, {0.03f, 0.05f});
    std::printf("[ measure  ] ball: brightest %.2f at High, %.2f at Very High\n", ball3.max, ball4.max);
    EXPECT_GT(ball4.max, ball3.max + 0.15f);
    // The point light's pool on the floor under it.
    const vec2 pool = at({0, 0, -2.2f});
    const float pool3 = stats(high, pool, {0.02f, 0.02f}).mean, pool4 = stats(detailed, pool, {0.02f, 0.02f}).mean;
    std::printf("[ measure  ] floor under the lamp: %.2f at High, %.2f at Very High\n", pool3, pool4);
    EXPECT_GT(pool4, pool3 + 0.1f);
    // The ridges: the box's front face is flat without detail and striped with it.
    const vec2 face = at(bumpy->transform().position() - vec3{0, 0, 0.6f});
    const float flat = stats(high, face, {0.03f, 0.04f}).spread, ridged = stats(detailed, face, {0.03f, 0.04f}).spread;
    std::printf("[ measure  ] ridged face: spread %.3f at High, %.3f at Very High\n", flat, ridged);
    EXPECT_GT(ridged, flat + 0.03f);
    // Bloom: the ring round the orb brightens only with post effects.
    const vec2 orbAt = at(orb->transform().position());
    const vec2 ring = orbAt + vec2{0.04f, 0};
    const float ring2 = stats(mid, ring, {0.005f, 0.01f}).mean, ring3 = stats(high, ring, {0.005f, 0.01f}).mean;
    std::printf("[ measure  ] beside the orb: %.2f at Medium, %.2f at High\n", ring2, ring3);
    EXPECT_GT(ring3, ring2 + 0.03f);
    // The additive glow adds to the dark wall at every level, and its sides show the wall as it is.
    for (const Picture* p : {&mid, &high}) {
        const glm::ivec3 over = p->at(at(glow->transform().position()).x, at(glow->transform().position()).y);
        const glm::ivec3 wall = p->at(at(glow->transform().position() + vec3{1.3f, 0, 0}).x,
                                      at(glow->transform().position()).y);
        EXPECT_GT(over.b, wall.b + 100) << "the glow adds its blue";
        EXPECT_GT(over.r, wall.r + 30) << "and its red";
    }
}

TEST_F(SurfaceLook, TheSkyShowsTheSunHazeAndCloudsAndIsPlainWithoutThem) {
    // Turned towards the sun, looking up.
    camera->transform().setEulerAngles({-25, 210, 0});
    const Picture low = shoot(0, "sky"), high = shoot(3, "sky");
    Light* sun = m->world.findObjectOfType<Light>();
    ASSERT_NE(sun, nullptr);
    const vec2 sunAt = at(camera->transform().position() - sun->direction() * 100.0f);
    ASSERT_GT(sunAt.x, 0.05f);
    ASSERT_LT(sunAt.x, 0.95f);
    ASSERT_GT(sunAt.y, 0.05f);
    for (const Picture* p : {&low, &high}) EXPECT_GT(stats(*p, sunAt, {0.004f, 0.006f}).max, 0.93f) << "the disc";
    // The clouds whiten parts of the sky away from the sun from High up.
    int clouded = 0, seen = 0;
    for (float y = 0.02f; y < 0.5f; y += 0.01f)
        for (float x = 0.02f; x < 0.98f; x += 0.01f) {
            if (glm::length((vec2{x, y} - sunAt) * vec2{1.78f, 1}) < 0.2f) continue;
            clouded += lum(high.at(x, y)) > lum(low.at(x, y)) + 0.05f;
            ++seen;
        }
    std::printf("[ measure  ] %d%% of the sky away from the sun is clouded at High\n", clouded * 100 / seen);
    EXPECT_GT(clouded * 10, seen) << "a tenth at least";
    EXPECT_LT(clouded * 10, seen * 9) << "and not all of it";

    // With the sky's fields at zero the sky is the gradient alone: where the sun was it is as dark as the
    // sky beside it.
    RenderSettings& rs = RenderSystem::of(m->world).settings();
    rs.sunSize = rs.sunGlow = rs.haze = rs.cloudCover = 0;
    const Picture bare = shoot(3, "sky_bare");
    const Stats atSun = stats(bare, sunAt, {0.01f, 0.01f});
    EXPECT_LT(atSun.spread, 0.01f);
    EXPECT_LT(atSun.max, 0.9f);
}

}  // namespace
