/*
 * Plays an effect by computing every part's pose directly from one shared age, so nothing
 * accumulates between frames. Parts are added first; enabling then rewinds the age and poses them
 * at zero, and updates advance it until the longest part or the light has ended.
 */
#include "game/misc/EffectLife.hpp"

#include <algorithm>

#include "engine/render/renderers.hpp"

namespace zen {

float effectJitter() {
    static uint32_t state = 0x9e3779b9u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits over 2^24 fit a float exactly, so the result can be 0 but never reaches 1.
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
}

EffectPart& EffectLife::add(MeshRenderer& renderer, const MaterialRef& material) {
    // Adding another part may move the vector's storage, so finish with the returned reference
    // before the next add.
    EffectPart& p = parts_.emplace_back();
    p.part = &renderer.transform();
    p.renderer = &renderer;
    p.material = material;
    p.rest = renderer.transform().localPosition();
    p.restRotation = renderer.transform().localRotation();
    renderer.setMaterial(material);
    shown_.push_back(true);
    return p;
}

float EffectLife::length() const {
    float end = lightSeconds;
    for (const EffectPart& p : parts_) end = std::max(end, p.to);
    return end;
}

void EffectLife::restart() {
    age_ = 0;
    over_ = false;
    for (size_t i = 0; i < parts_.size(); ++i) {
        EffectPart& p = parts_[i];
        // Rolling from the resting rotation keeps replays from piling up turns.
        if (p.roll && p.part)
            p.part->setLocalRotation(p.restRotation * math::angleAxis(effectJitter() * 360.0f, p.rollAxis));
        pose(p, i, 0);
    }
    if (PointLight* l = light.get()) {
        l->setEnabled(lightSeconds > 0);
        l->intensity = lightIntensity;
    }
}

void EffectLife::pose(EffectPart& p, size_t index, float age) {
    MeshRenderer* r = p.renderer.get();
    Transform* t = p.part.get();
    if (!r || !t) return;
    // The end is exclusive, so a part running from 0 to 1 is already hidden at age 1.
    const bool show = age >= p.from && age < p.to;
    if (show != shown_[index]) {
        shown_[index] = show;
        r->setEnabled(show);
    }
    if (!show) return;
    // The floor avoids dividing by zero.
    const float span = std::max(p.to - p.from, 1e-4f);
    const float k = math::clamp01((age - p.from) / span);
    // Halfway through, k = 0.5 gives 0.75 of the size change.
    const float eased = 1.0f - (1.0f - k) * (1.0f - k);
    t->setLocalScale(glm::mix(p.sizeFrom, p.sizeTo, eased));

    // Travelled so far with the velocity dying exponentially (or not at all), then the fall.
    const float s = age - p.from;
    // Drag limits the total drift to velocity / drag: with drag 2, one second carries about 0.43
    // of the velocity.
    const float carried = p.drag > 0 ? (1.0f - std::exp(-p.drag * s)) / p.drag : s;
    vec3 at = p.rest + p.velocity * carried;
    if (p.gravity != 0) {
        // Local positions use the effect's axes, so world down is rotated into them.
        const vec3 down = glm::inverse(transform().rotation()) * vec3{0, -1, 0};
        at += down * (0.5f * p.gravity * s * s);
    }
    t->setLocalPosition(at);

    if (p.material) {
        Color c = math::lerp(p.colorFrom, p.colorTo, k);
        if (p.tinted) c = Color{c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
        p.material->color = c;
    }
}

void EffectLife::update() {
    if (over_) return;
    age_ += world().time().deltaTime();
    for (size_t i = 0; i < parts_.size(); ++i) pose(parts_[i], i, age_);
    if (PointLight* l = light.get(); l && l->enabled()) {
        const float k = lightSeconds > 0 ? math::clamp01(age_ / lightSeconds) : 1.0f;
        l->intensity = lightIntensity * (1.0f - k) * (1.0f - k);
        if (k >= 1) l->setEnabled(false);
    }
    // Checked after posing, so the last parts are hidden before updates stop.
    over_ = age_ >= length();
}

}  // namespace zen
