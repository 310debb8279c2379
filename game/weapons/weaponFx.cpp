/*
 * Spawns and drives the short-lived visuals of a shot. Copies come from ObjectPool and may be
 * reused, so whatever an earlier use changed has to be reset: spawnMuzzleFlash restarts the
 * flash's MuzzleFlashLife, and SurfaceImpact switches its groups off before turning one on. The
 * flash fades and hides itself in its own update, well before its object's lifetime runs out,
 * while an impact picks its look from the surface kind of the collider struck.
 */
#include "game/weapons/weaponFx.hpp"

#include "engine/physics/collision.hpp"
#include "engine/render/renderers.hpp"
#include "game/misc/BulletHoles.hpp"
#include "game/misc/EffectLife.hpp"
#include "game/misc/ObjectPool.hpp"
#include "game/misc/shotTracer.hpp"

namespace zen::weaponFx {

void setRendererLayer(GameObject& root, int layer) {
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) r->gameObject().setLayer(layer);
}

GameObject* spawnTimed(World& world, const PrefabRef& prefab, const vec3& position, const quat& rotation,
                       double seconds) {
    return ObjectPool::spawnTimed(world, prefab, position, rotation, seconds);
}

GameObject* spawnMuzzleFlash(World& world, const PrefabRef& prefab, const Transform& muzzle, Transform& weapon,
                             double seconds) {
    if (!prefab) return nullptr;
    const float roll = world.random().range(0.0f, 360.0f);
    // The roll is multiplied on the right, so it turns the flash about the muzzle's own forward
    // axis and leaves its aim unchanged.
    GameObject* flash = spawnTimed(world, prefab, muzzle.position(), muzzle.rotation() * math::angleAxis(roll, math::forward),
                                   seconds);
    flash->transform().setParent(&weapon, true);
    // A pooled flash comes back with the life it had; it starts over.
    if (auto* life = flash->getComponent<MuzzleFlashLife>())
        life->restart();
    else
        flash->addComponent<MuzzleFlashLife>();
    return flash;
}

void MuzzleFlashLife::awake() {
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>(true)) renderers_.emplace_back(r);
    // Intensities are recorded here before update has dimmed anything; restart and the fade both
    // work from these values.
    for (PointLight* l : gameObject().getComponentsInChildren<PointLight>(true)) lights_.emplace_back(l, l->intensity);
}

void MuzzleFlashLife::restart() {
    age_ = 0;
    showing_ = true;
    for (const Ref<MeshRenderer>& r : renderers_)
        if (r) r->setEnabled(true);
    for (const auto& [l, intensity] : lights_)
        if (l) {
            l->intensity = intensity;
            l->setEnabled(true);
        }
}

void MuzzleFlashLife::update() {
    if (!showing_) return;
    // Its first update comes the frame after the shot, which was drawn with the flash on.
    age_ += world().time().deltaTime();
    if (age_ < showSeconds) {
        // Scales the recorded intensity, not the light's current one, or the dimming would
        // compound from frame to frame. With showSeconds 0.05 and an age of 0.02, left is 0.6, so
        // a light recorded at 2 shines at 1.2.
        const float left = 1.0f - age_ / showSeconds;
        for (const auto& [l, intensity] : lights_)
            if (l) l->intensity = intensity * left;
        return;
    }
    showing_ = false;
    for (const Ref<MeshRenderer>& r : renderers_)
        if (r) r->setEnabled(false);
    for (const auto& [l, intensity] : lights_)
        if (l) l->setEnabled(false);
}

void SurfaceImpact::show(SurfaceKind kind) {
    shown = kind;
    const bool metal = kind == SurfaceKind::Metal;
    // Off first, so a group shown again for this hit starts over when it comes back on.
    if (GameObject* s = sparks.get()) s->setActive(false);
    if (GameObject* d = dust.get()) {
        d->setActive(false);
        // The tint is set while the group is off, so the dust already has this surface's colour
        // when it comes on.
        if (auto* life = d->getComponent<EffectLife>()) life->tint = dustColor(kind);
    }
    if (GameObject* on = metal ? sparks.get() : dust.get()) on->setActive(true);
}

Color SurfaceImpact::dustColor(SurfaceKind kind) {
    switch (kind) {
    case SurfaceKind::Sand: return {0.84f, 0.72f, 0.52f, 1};
    case SurfaceKind::Dirt: return {0.50f, 0.41f, 0.31f, 1};
    case SurfaceKind::Wood: return {0.62f, 0.48f, 0.32f, 1};
    case SurfaceKind::Flesh: return {0.45f, 0.05f, 0.05f, 1};
    case SurfaceKind::Metal: return {0.55f, 0.56f, 0.58f, 1};
    // Concrete shares the fallback colour below, which also covers a kind without a case.
    case SurfaceKind::Concrete: break;
    }
    return {0.68f, 0.66f, 0.62f, 1};
}

GameObject* spawnImpact(World& world, const PrefabRef& prefab, const RaycastHit& hit, double seconds) {
    GameObject* impact = spawnTimed(world, prefab, hit.point, upTo(hit.normal), seconds);
    const SurfaceKind kind = HitSurface::of(hit.collider);
    if (impact)
        if (auto* look = impact->getComponent<SurfaceImpact>()) look->show(kind);
    // Flesh takes no bullet hole; other surfaces get one even when no impact copy was spawned.
    if (kind != SurfaceKind::Flesh) BulletHoles::placeIn(world, hit.point, hit.normal);
    return impact;
}

void drawTracer(World& world, const vec3& from, const vec3& to, double seconds) {
    shotTracer::draw(world, from, to, colors::white, seconds);
}

quat upTo(const vec3& normal) {
    const vec3 n = math::normalizeSafe(normal);
    // A zero normal gives no direction to turn to, so the effect keeps its unrotated pose.
    if (n == vec3{0}) return math::identity;
    return glm::rotation(math::up, n);
}

}  // namespace zen::weaponFx
