#include "content/templates/EffectTemplates.hpp"

#include <cmath>
#include <initializer_list>

#include "engine/core/engine.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "game/misc/EffectLife.hpp"
#include "game/misc/PrimitiveKit.hpp"
#include "game/misc/RenderLayers.hpp"
#include "game/weapons/weaponFx.hpp"

namespace zen {

namespace {

// ---- soft shapes ----
// White with the shape in alpha, so one texture serves every colour. Small: they are drawn small.
constexpr int kTexSize = 64;

template <class Alpha>
TextureRef radial(const char* name, Color rgbInside, Color rgbOutside, Alpha alpha) {
    auto t = textures::make(name, kTexSize);
    const float c = kTexSize * 0.5f;
    for (int y = 0; y < kTexSize; ++y)
        for (int x = 0; x < kTexSize; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c) / c;
            Color rgb = math::lerp(rgbInside, rgbOutside, d);
            rgb.a = math::clamp01(d >= 1 ? 0.0f : alpha(d, x, y));
            textures::put(*t, x, y, rgb);
        }
    t->wrap = TextureWrap::Clamp;
    t->touch();
    return t;
}

// A glow: a hot centre that falls away smoothly, for flashes, fire and sparks.
const TextureRef& glowTexture() {
    static const TextureRef t = radial("FxGlow", colors::white, colors::white, [](float d, int, int) {
        const float f = 1.0f - d;
        return std::pow(f, 1.6f) + (d < 0.25f ? 0.3f * (1.0f - d / 0.25f) : 0.0f);
    });
    return t;
}

// A puff: a soft disc broken up by noise, for dust, smoke and blood.
const TextureRef& puffTexture() {
    static const TextureRef t = radial("FxPuff", colors::white, colors::white, [](float d, int x, int y) {
        const float edge = math::clamp01((1.0f - d) / 0.6f);
        const float n = textures::fractal(x, y, kTexSize, 4, 3, 41);
        return edge * edge * (0.55f + 0.45f * n) * 1.3f;
    });
    return t;
}

// A thin soft ring: the shock wave on the ground.
const TextureRef& ringTexture() {
    static const TextureRef t = radial("FxRing", colors::white, colors::white, [](float d, int, int) {
        const float r = (d - 0.8f) / 0.1f;
        return std::exp(-r * r) + (d < 0.8f ? 0.15f * d : 0.0f);
    });
    return t;
}

// A bullet hole: a dark centre in a ring of chipped, paler surface that frays out.
const TextureRef& holeTexture() {
    static const TextureRef t = radial("FxHole", {0.03f, 0.03f, 0.03f, 1}, {0.28f, 0.27f, 0.25f, 1}, [](float d, int x, int y) {
        if (d < 0.3f) return 0.95f;
        const float n = textures::fractal(x, y, kTexSize, 8, 2, 77);
        return math::clamp01((1.0f - d) * 1.6f) * (0.35f + 0.5f * n);
    });
    return t;
}

// ---- cards ----
// A quad of `centre` ± u ± v drawn from both sides (effects are seen from every side, and backs are culled).
void card(Mesh& m, const vec3& centre, const vec3& u, const vec3& v, const Color& tint = colors::white) {
    const vec3 n = math::normalizeSafe(glm::cross(u, v));
    const auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({centre - u + v, n, {0, 0}, tint});
    m.vertices.push_back({centre + u + v, n, {1, 0}, tint});
    m.vertices.push_back({centre + u - v, n, {1, 1}, tint});
    m.vertices.push_back({centre - u - v, n, {0, 1}, tint});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u, 0u, 2u, 1u, 0u, 3u, 2u}) m.indices.push_back(base + i);
}

// Three crossed cards: reads as a round soft blob from any side, without turning to face the camera.
void puff(Mesh& m, const vec3& centre, float radius) {
    card(m, centre, {radius, 0, 0}, {0, radius, 0});
    card(m, centre, {radius, 0, 0}, {0, 0, radius});
    card(m, centre, {0, 0, radius}, {0, radius, 0});
}

struct Blob {
    vec3 at;
    float radius;
};
MeshRef cluster(const char* name, std::initializer_list<Blob> blobs) {
    auto m = std::make_shared<Mesh>(name);
    for (const Blob& b : blobs) puff(*m, b.at, b.radius);
    m->touch();
    return m;
}

// A flash along +Z: three long petals crossed about the barrel's axis and a round face across it.
MeshRef star(const char* name, float length, float width, float face) {
    auto m = std::make_shared<Mesh>(name);
    for (int i = 0; i < 3; ++i) {
        const float a = static_cast<float>(i) * math::pi / 3.0f;
        card(*m, {0, 0, length * 0.45f}, {std::cos(a) * width, std::sin(a) * width, 0}, {0, 0, length * 0.55f});
    }
    card(*m, {0, 0, 0.01f}, {face, 0, 0}, {0, face, 0});
    m->touch();
    return m;
}

// Streaks pointing out from the centre at about unit distance: scaling the part up flings them outwards
// and stretches them, which is what a spray of sparks looks like. `upOnly` keeps them above the XZ plane.
MeshRef burst(const char* name, int count, uint32_t seed, bool upOnly, float length, float width) {
    auto m = std::make_shared<Mesh>(name);
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<uint32_t>(i);
        const float y = upOnly ? 0.15f + 0.85f * textures::hash01(k, 1, seed) : 2.0f * textures::hash01(k, 1, seed) - 1.0f;
        const float phi = 2.0f * math::pi * textures::hash01(k, 2, seed);
        const float flat = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const vec3 dir{flat * std::cos(phi), y, flat * std::sin(phi)};
        const float reach = 0.55f + 0.45f * textures::hash01(k, 3, seed);
        const vec3 side1 = math::normalizeSafe(glm::cross(dir, std::abs(y) < 0.9f ? vec3{0, 1, 0} : vec3{1, 0, 0}));
        const vec3 side2 = glm::cross(dir, side1);
        const vec3 centre = dir * (reach - length * 0.5f);
        const Color tint = math::lerp(colors::white, Color{1.0f, 0.8f, 0.6f, 1}, textures::hash01(k, 4, seed));
        card(*m, centre, side1 * width, dir * (length * 0.5f), tint);
        card(*m, centre, side2 * width, dir * (length * 0.5f), tint);
    }
    m->touch();
    return m;
}

// ---- materials ----
MaterialRef glowing(const char* name, const TextureRef& texture) {
    auto m = Material::make(name, colors::white, texture);
    m->shader = "Unlit";
    m->unlit = true;
    m->transparent = true;
    m->additive = true;
    return m;
}

MaterialRef hazy(const char* name, const TextureRef& texture) {
    auto m = Material::make(name, colors::white, texture);
    m->shader = "Unlit";
    m->unlit = true;
    m->transparent = true;
    return m;
}

struct Looks {
    MaterialRef glow = glowing("FxGlow", glowTexture());
    MaterialRef ring = glowing("FxRing", ringTexture());
    MaterialRef puff = hazy("FxPuff", puffTexture());
    MaterialRef hole = [] {
        auto m = Material::make("BulletHole", colors::white, holeTexture());
        m->transparent = true;
        m->roughness = 1.0f;
        return m;
    }();
};

const Looks& looks() {
    static const Looks l;
    return l;
}

// A part of an effect: a drawn child of `parent` (no shadow) with its own copy of `material`, unless the
// caller hands in one to share.
EffectPart& addPart(EffectLife& life, GameObject& parent, const char* name, const vec3& at, MeshRef mesh,
                    const MaterialRef& material, float from, float to) {
    GameObject& g = kit::part(parent, name, at);
    MeshRenderer& r = kit::draw(g, std::move(mesh), material, ShadowCasting::Off);
    r.receiveShadows = false;
    EffectPart& p = life.add(r, material->clone());
    p.from = from;
    p.to = to;
    return p;
}

PointLight& addLight(GameObject& parent, const vec3& at, Color color, float range) {
    auto& light = kit::part(parent, "Light", at).addComponent<PointLight>();
    light.color = color;
    light.range = range;
    return light;
}

// The player's flashes: a drawn star on the weapon layer and a light, both on the one object (a pool holds
// a dozen of these); MuzzleFlashLife switches both off.
void buildGunFlash(GameObject& root, float length, float width, float face, Color color, float light, float range) {
    root.setLayer(kWeaponLayer);
    auto material = looks().glow->clone();
    material->color = color;
    kit::draw(root, star("MuzzleStar", length, width, face), material, ShadowCasting::Off).receiveShadows = false;
    if (light > 0) {
        auto& l = root.addComponent<PointLight>();
        // A pale warm lift for walls and props within a few metres; deeper orange saturates what is close.
        l.color = {1.0f, 0.8f, 0.6f, 1};
        l.range = range;
        l.intensity = light;
    }
}

}  // namespace

PrefabRef EffectTemplates::muzzleFlash() {
    static const PrefabRef p = makePrefab("MuzzleFlash", [](GameObject& root) {
        buildGunFlash(root, 0.22f, 0.06f, 0.07f, {1.0f, 0.80f, 0.50f, 1}, 0.4f, 3.5f);
    });
    return p;
}

PrefabRef EffectTemplates::silencedFlash() {
    // Most of the flash stays in the silencer: a small dim lick of flame and barely any light.
    static const PrefabRef p = makePrefab("SilencedFlash", [](GameObject& root) {
        buildGunFlash(root, 0.06f, 0.018f, 0.022f, {0.9f, 0.62f, 0.40f, 0.7f}, 0.1f, 2.5f);
    });
    return p;
}

PrefabRef EffectTemplates::botMuzzleFlash() {
    // Larger than the player's: it is seen from across the arena, and it tells where the shot came from.
    static const PrefabRef p = makePrefab("BotMuzzleFlash", [](GameObject& root) {
        auto& life = root.addComponent<EffectLife>();
        EffectPart& s = addPart(life, root, "Star", {0, 0, 0}, star("BotMuzzleStar", 0.45f, 0.12f, 0.22f),
                                looks().glow, 0, 0.06f);
        s.sizeFrom = vec3{1};
        s.sizeTo = vec3{0.75f};
        s.colorFrom = {1.0f, 0.85f, 0.55f, 1};
        s.colorTo = {1.0f, 0.60f, 0.30f, 0.6f};
        s.roll = true;
        s.rollAxis = math::forward;
        life.light = &addLight(root, {0, 0, 0.25f}, {1.0f, 0.72f, 0.42f, 1}, 5.0f);
        life.lightIntensity = 1.6f;
        life.lightSeconds = 0.06f;
    });
    return p;
}

PrefabRef EffectTemplates::impact() {
    static const PrefabRef p = makePrefab("GroundHit", [](GameObject& root) {
        auto& surface = root.addComponent<weaponFx::SurfaceImpact>();

        // Metal: a pin-point flash and a spray of sparks that arc down.
        GameObject& sparks = kit::part(root, "Sparks", {0, 0, 0});
        auto& hot = sparks.addComponent<EffectLife>();
        EffectPart& flash = addPart(hot, sparks, "Flash", {0, 0.03f, 0}, cluster("SparkFlash", {{{0, 0, 0}, 0.15f}}),
                                    looks().glow, 0, 0.07f);
        flash.sizeTo = vec3{1.6f};
        flash.colorFrom = {1.0f, 0.92f, 0.70f, 1};
        flash.colorTo = {1.0f, 0.60f, 0.25f, 0};
        EffectPart& spray = addPart(hot, sparks, "Spray", {0, 0, 0}, burst("SparkSpray", 10, 5, true, 0.4f, 0.012f),
                                    looks().glow, 0, 0.3f);
        spray.sizeFrom = vec3{0.1f};
        spray.sizeTo = vec3{0.7f};
        spray.colorFrom = {1.0f, 0.85f, 0.50f, 1};
        spray.colorTo = {1.0f, 0.45f, 0.10f, 0};
        spray.gravity = 3.0f;
        spray.roll = true;
        surface.sparks = &sparks;

        // Everything else: a puff that rises and spreads off the surface and a few chips that fall back.
        GameObject& dust = kit::part(root, "Dust", {0, 0, 0});
        auto& puffs = dust.addComponent<EffectLife>();
        EffectPart& cloud = addPart(puffs, dust, "Puff", {0, 0, 0},
                                    cluster("DustPuff", {{{0, 0.04f, 0}, 0.08f}, {{0.05f, 0.09f, 0.02f}, 0.06f},
                                                         {{-0.04f, 0.07f, -0.04f}, 0.06f}}),
                                    looks().puff, 0, 0.9f);
        cloud.sizeFrom = vec3{1.0f};
        cloud.sizeTo = vec3{4.5f};
        cloud.colorFrom = {1, 1, 1, 0.8f};
        cloud.colorTo = {1, 1, 1, 0};
        cloud.velocity = {0, 0.35f, 0};
        cloud.drag = 3;
        cloud.roll = true;
        EffectPart& chips = addPart(puffs, dust, "Chips", {0, 0, 0}, burst("DustChips", 7, 9, true, 0.45f, 0.016f),
                                    looks().puff, 0, 0.4f);
        chips.sizeFrom = vec3{0.08f};
        chips.sizeTo = vec3{0.45f};
        chips.colorFrom = {0.6f, 0.6f, 0.6f, 1};
        chips.colorTo = {0.5f, 0.5f, 0.5f, 0};
        chips.gravity = 6;
        chips.roll = true;
        surface.dust = &dust;
    });
    return p;
}

namespace {
// Dark and small, blended rather than glowing, and over in a blink: it says "hit" without a red blob in
// front of the player's eyes.
void buildBlood(GameObject& root) {
    auto& life = root.addComponent<EffectLife>();
    EffectPart& spray = addPart(life, root, "Spray", {0, 0, 0},
                                cluster("BloodSpray", {{{0, 0, 0}, 0.04f}, {{0.02f, 0.02f, 0}, 0.03f}}), looks().puff,
                                0, 0.18f);
    spray.sizeFrom = vec3{0.8f};
    spray.sizeTo = vec3{2.6f};
    spray.colorFrom = {0.50f, 0.04f, 0.04f, 0.85f};
    spray.colorTo = {0.35f, 0.02f, 0.02f, 0};
    spray.roll = true;
    EffectPart& drops = addPart(life, root, "Drops", {0, 0, 0}, burst("BloodDrops", 6, 13, false, 0.4f, 0.01f),
                                looks().puff, 0, 0.25f);
    drops.sizeFrom = vec3{0.03f};
    drops.sizeTo = vec3{0.16f};
    drops.colorFrom = {0.45f, 0.03f, 0.03f, 1};
    drops.colorTo = {0.30f, 0.02f, 0.02f, 0};
    drops.gravity = 4;
    drops.roll = true;
}
}  // namespace

PrefabRef EffectTemplates::bloodHit() {
    static const PrefabRef p = makePrefab("BloodHit", buildBlood);
    return p;
}

PrefabRef EffectTemplates::botBloodHit() {
    static const PrefabRef p = makePrefab("BotBloodHit", buildBlood);
    return p;
}

PrefabRef EffectTemplates::explosion() {
    static const PrefabRef p = makePrefab("ExplosionFx", [](GameObject& root) {
        auto& life = root.addComponent<EffectLife>();
        life.light = &addLight(root, {0, 1.0f, 0}, {1.0f, 0.62f, 0.32f, 1}, 10.0f);
        life.lightIntensity = 5.0f;
        life.lightSeconds = 0.55f;

        EffectPart& flash = addPart(life, root, "Flash", {0, 0.6f, 0}, cluster("BlastFlash", {{{0, 0, 0}, 0.6f}}),
                                    looks().glow, 0, 0.12f);
        flash.sizeTo = vec3{2.4f};
        flash.colorFrom = {1.0f, 0.95f, 0.80f, 1};
        flash.colorTo = {1.0f, 0.75f, 0.40f, 0.4f};

        EffectPart& fire = addPart(life, root, "Fire", {0, 0.6f, 0},
                                   cluster("Fireball", {{{0, 0, 0}, 0.5f}, {{0.35f, 0.15f, 0.1f}, 0.38f},
                                                        {{-0.3f, 0.2f, -0.2f}, 0.4f}, {{0.05f, 0.4f, 0.3f}, 0.35f},
                                                        {{-0.1f, -0.1f, 0.35f}, 0.32f}}),
                                   looks().glow, 0.02f, 0.75f);
        fire.sizeFrom = vec3{0.8f};
        fire.sizeTo = vec3{3.0f};
        fire.colorFrom = {1.0f, 0.72f, 0.32f, 1};
        fire.colorTo = {0.85f, 0.22f, 0.05f, 0};
        fire.velocity = {0, 1.2f, 0};
        fire.drag = 2;
        fire.roll = true;

        // Three billows that start a beat apart and rise at their own pace, thinning as they go.
        const char* smokeNames[] = {"Smoke0", "Smoke1", "Smoke2"};
        const vec3 smokeAt[] = {{0.3f, 0.8f, 0.1f}, {-0.3f, 0.9f, -0.2f}, {0.0f, 1.1f, 0.3f}};
        for (int i = 0; i < 3; ++i) {
            const float f = static_cast<float>(i);
            EffectPart& smoke = addPart(life, root, smokeNames[i], smokeAt[i],
                                        cluster("Smoke", {{{0, 0, 0}, 0.5f}, {{0.3f, 0.2f, 0}, 0.35f}, {{-0.2f, 0.3f, 0.2f}, 0.35f}}),
                                        looks().puff, 0.1f + 0.1f * f, 2.3f + 0.3f * f);
            smoke.sizeFrom = vec3{1.2f};
            smoke.sizeTo = vec3{4.2f};
            smoke.colorFrom = {0.22f, 0.21f, 0.20f, 0.75f};
            smoke.colorTo = {0.45f, 0.44f, 0.42f, 0};
            smoke.velocity = {0.4f * (f - 1), 1.4f + 0.4f * f, 0.2f * (1 - f)};
            smoke.drag = 0.8f;
            smoke.roll = true;
        }

        EffectPart& ring = addPart(life, root, "Ring", {0, 0.08f, 0}, Mesh::plane(1, 1), looks().ring, 0, 0.45f);
        ring.sizeTo = {10, 1, 10};
        ring.colorFrom = {1.0f, 0.85f, 0.60f, 0.9f};
        ring.colorTo = {1.0f, 0.60f, 0.30f, 0};

        EffectPart& sparks = addPart(life, root, "Sparks", {0, 0.4f, 0}, burst("BlastSparks", 16, 21, true, 0.25f, 0.03f),
                                     looks().glow, 0, 0.9f);
        sparks.sizeFrom = vec3{0.3f};
        sparks.sizeTo = vec3{6.0f};
        sparks.colorFrom = {1.0f, 0.85f, 0.45f, 1};
        sparks.colorTo = {1.0f, 0.40f, 0.10f, 0};
        sparks.gravity = 7;
        sparks.roll = true;
    });
    return p;
}

PrefabRef EffectTemplates::bulletHole() {
    static const PrefabRef p = makePrefab("BulletHole", [](GameObject& root) {
        // A hair off the surface, so it neither fights the wall for depth nor floats visibly.
        GameObject& mark = kit::part(root, "Mark", {0, 0.004f, 0});
        MeshRenderer& r = kit::draw(mark, Mesh::plane(0.07f, 0.07f), looks().hole->clone(), ShadowCasting::Off);
        r.receiveShadows = true;
    });
    return p;
}

}  // namespace zen
