/*
 * Lends out a fixed pool of hole copies, reusing them in ring order. The pool is built on start,
 * or by the first placement if that comes sooner. Placing a hole resets its age and alphas, and
 * each update ages the shown ones until they fade out and become idle again.
 */
#include "game/misc/BulletHoles.hpp"

#include "engine/render/renderers.hpp"
#include "game/misc/EffectLife.hpp"

namespace zen {

void BulletHoles::awake() { instance = this; }

void BulletHoles::start() { build(); }

void BulletHoles::build() {
    // Every placement calls this, so a filled pool must return at once; the size is then fixed,
    // and later changes to capacity have no effect.
    if (!holes_.empty() || !hole || capacity <= 0) return;
    holes_.resize(static_cast<size_t>(capacity));
    for (Hole& h : holes_) {
        GameObject& copy = gameObject().scene().instantiate(*hole, vec3{0}, math::identity);
        copy.transform().setParent(&transform());
        for (MeshRenderer* r : copy.getComponentsInChildren<MeshRenderer>(true)) {
            if (!r->material()) continue;
            // Holes sharing a material would all fade together, so each renderer gets its own
            // clone.
            MaterialRef own = r->material()->clone();
            r->setMaterial(own);
            h.alphas.push_back(own->color.a);
            h.materials.push_back(std::move(own));
        }
        copy.setActive(false);
        h.object = &copy;
    }
}

GameObject* BulletHoles::place(const vec3& point, const vec3& normal) {
    build();
    if (holes_.empty()) return nullptr;
    // An idle one if there is any, looking from the oldest on; otherwise the oldest itself.
    size_t pick = next_;
    for (size_t i = 0; i < holes_.size(); ++i) {
        const size_t k = (next_ + i) % holes_.size();
        if (!holes_[k].shown) {
            pick = k;
            break;
        }
    }
    Hole& h = holes_[pick];
    // The ring wraps: with 40 holes, picking 39 makes 0 the next.
    next_ = (pick + 1) % holes_.size();
    GameObject* g = h.object.get();
    if (!g) return nullptr;
    const vec3 n = math::normalizeSafe(normal);
    // A zero normal has no direction to turn towards, so the hole keeps its upright pose.
    const quat facing = n == vec3{0} ? math::identity : glm::rotation(math::up, n);
    // The random spin applies first, about the copy's own up axis, so it varies the mark without
    // tilting it off the surface.
    g->transform().setPositionAndRotation(point, facing * math::angleAxis(effectJitter() * 360.0f, math::up));
    h.age = 0;
    h.shown = true;
    // A reused hole may have been fading, so its original alphas are put back.
    for (size_t i = 0; i < h.materials.size(); ++i) h.materials[i]->color.a = h.alphas[i];
    g->setActive(true);
    return g;
}

GameObject* BulletHoles::placeIn(World& world, const vec3& point, const vec3& normal) {
    BulletHoles* holes = instance.get();
    if (!holes || &holes->world() != &world || !holes->isActiveAndEnabled()) return nullptr;
    return holes->place(point, normal);
}

float BulletHoles::opacity(const Hole& h) const {
    if (!h.shown) return 0;
    if (h.age <= staySeconds) return 1;
    // With 6 seconds of stay and 3 of fade, age 7.5 gives 1 - 1.5 / 3 = 0.5.
    return fadeSeconds > 0 ? math::clamp01(1.0f - (h.age - staySeconds) / fadeSeconds) : 0.0f;
}

void BulletHoles::update() {
    const float dt = world().time().deltaTime();
    for (Hole& h : holes_) {
        if (!h.shown) continue;
        h.age += dt;
        const float k = opacity(h);
        if (k <= 0) {
            h.shown = false;
            if (GameObject* g = h.object.get()) g->setActive(false);
            continue;
        }
        // Scaling the recorded alpha, not the current one, keeps the fade from compounding frame
        // by frame.
        if (h.age > staySeconds)
            for (size_t i = 0; i < h.materials.size(); ++i) h.materials[i]->color.a = h.alphas[i] * k;
    }
}

int BulletHoles::shownCount() const {
    int n = 0;
    for (const Hole& h : holes_) n += h.shown ? 1 : 0;
    return n;
}

float BulletHoles::opacityOf(const GameObject& object) const {
    for (const Hole& h : holes_)
        if (h.object.get() == &object) return opacity(h);
    return -1;
}

}  // namespace zen
