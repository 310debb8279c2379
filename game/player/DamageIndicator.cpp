#include "game/player/DamageIndicator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_list.hpp"
#include "game/combat/CombatEvents.hpp"
#include "game/player/characterControls.hpp"

namespace zen {

namespace {

constexpr int kSegments = 24;
constexpr float kReferenceHeight = 720;

// Across the band, soft on both sides, so the arc has no hard pixel edge at any screen size.
const TextureRef& bandProfile() {
    static const TextureRef band = [] {
        constexpr int h = 32;
        auto t = std::make_shared<Texture>("DamageArcBand", 4, h);
        for (int y = 0; y < h; ++y) {
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            const float edge = math::clamp01(std::min(v, 1.0f - v) / 0.32f);
            const auto a = static_cast<uint8_t>(std::lround(255.0f * edge * edge * (3.0f - 2.0f * edge)));
            for (int x = 0; x < 4; ++x) t->setPixel(x, y, 255, 255, 255, a);
        }
        t->wrap = TextureWrap::Clamp;
        t->mipmaps = false;
        return t;
    }();
    return band;
}

// Thick in the middle, thin at the tips: the arc reads as pointing at its middle.
float taper(float u) { return std::sin(math::pi * math::clamp01(u)); }

bool frozen(const World& world) { return world.time().timeScale < DamageIndicator::kFrozenTimeScale; }

}  // namespace

void DamageIndicator::awake() {
    watched();
    onHit_ = world().events().subscribe<CharacterHit>([this](const CharacterHit& e) {
        const characterControls* cc = watched();
        if (cc && e.character.get() == &cc->gameObject()) HitBy(e.hit);
    });
}

characterControls* DamageIndicator::watched() {
    if (!character) character = getComponent<characterControls>();
    return character.get();
}

void DamageIndicator::onEnable() { world().ensureSystem<UiSystem>().addOverlay(this); }

void DamageIndicator::onDisable() {
    if (auto* ui = world().system<UiSystem>()) ui->removeOverlay(this);
}

void DamageIndicator::update() {
    const float dt = world().time().deltaTime();
    for (Arc& a : arcs_) a.age += dt;
    std::erase_if(arcs_, [](const Arc& a) { return a.age >= kFadeSeconds; });
}

void DamageIndicator::HitFrom(const vec3& source) { addArc(source); }

void DamageIndicator::HitBy(const Hit& hit) {
    if (const GameObject* attacker = hit.attacker.get()) addArc(attacker->transform().position());
}

void DamageIndicator::addArc(const vec3& source) {
    const vec3 d = source - transform().position();
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    for (Arc& a : arcs_)
        if (glm::distance(a.source, source) < kSameSourceDistance) {
            a.source = source;
            a.age = 0;
            return;
        }
    if (arcs_.size() >= kMaxArcs) {
        // The oldest, faintest arc makes room.
        const auto older = [](const Arc& x, const Arc& y) { return x.age < y.age; };
        const auto oldest = std::max_element(arcs_.begin(), arcs_.end(), older);
        arcs_.erase(oldest);
    }
    arcs_.push_back({source, 0});
}

float DamageIndicator::screenAngle(const vec3& source) const {
    const vec3 local = transform().inverseTransformDirection(source - transform().position());
    if (local.x * local.x + local.z * local.z < 1e-12f) return 0;
    return std::atan2(local.x, local.z) * math::rad2deg;
}

std::vector<DamageIndicator::Shape> DamageIndicator::visibleArcs() const {
    std::vector<Shape> out;
    if (arcs_.empty() || frozen(world())) return out;
    // A character that is not the one played (still the template's disabled copy) shows nothing.
    if (const characterControls* cc = character.get(); cc && !cc->isActiveAndEnabled()) return out;
    out.reserve(arcs_.size());
    for (const Arc& a : arcs_) out.push_back({screenAngle(a.source), math::clamp01(1.0f - a.age / kFadeSeconds)});
    return out;
}

void DamageIndicator::drawOverlay(UiDrawList& list, TextRenderer& /*text*/, ivec2 screen) {
    if (!isActiveAndEnabled()) return;
    const std::vector<Shape> shapes = visibleArcs();
    if (shapes.empty()) return;
    const vec2 centre{static_cast<float>(screen.x) * 0.5f, static_cast<float>(screen.y) * 0.5f};
    // Round the crosshair, within the device's safe area; on a screen wider than 16:9 no wider than
    // there (relative to its height), so the arcs stay by the crosshair instead of among the thumbs'
    // buttons at the sides.
    const SafeInsets in = world().app().safeAreaInsets();
    const float halfX = std::max(0.0f, centre.x - std::max({0.0f, in.left, in.right}));
    const float halfY = std::max(0.0f, centre.y - std::max({0.0f, in.top, in.bottom}));
    const float ry = halfY * ringHeight;
    const vec2 radius{std::min(halfX * ringWidth, ry * kMaxRingAspect), ry};
    const float scale = static_cast<float>(screen.y) / kReferenceHeight;
    const float span = halfSpanDegrees * math::deg2rad;
    // The ring's offset outwards (positive) or inwards at an angle, in pixels.
    const auto at = [&](float angle, float offset) {
        return centre + vec2{(radius.x + offset) * std::sin(angle), -(radius.y + offset) * std::cos(angle)};
    };
    const vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto band = [&](float mid, float width, const Color& tint) {
        for (int k = 0; k < kSegments; ++k) {
            const float u0 = static_cast<float>(k) / kSegments;
            const float u1 = static_cast<float>(k + 1) / kSegments;
            const float a0 = mid - span + 2 * span * u0;
            const float a1 = mid - span + 2 * span * u1;
            const float h0 = 0.5f * width * (0.35f + 0.65f * taper(u0));
            const float h1 = 0.5f * width * (0.35f + 0.65f * taper(u1));
            const vec2 p[4] = {at(a0, h0), at(a1, h1), at(a1, -h1), at(a0, -h0)};
            Color c = tint;
            c.a *= 0.4f + 0.6f * taper(0.5f * (u0 + u1));
            list.addQuad(p, uv, c, bandProfile());
        }
    };
    for (const Shape& s : shapes) {
        const float mid = s.angle * math::deg2rad;
        // A dark halo under the red keeps the arc readable on sand and sky alike.
        band(mid, 2.2f * thickness * scale, Color{0.12f, 0, 0, 0.45f * s.opacity});
        band(mid, thickness * scale, color * Color{1, 1, 1, s.opacity});
    }
}

}  // namespace zen
