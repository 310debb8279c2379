#include "game/weapons/weaponFx.hpp"

#include "engine/render/renderers.hpp"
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
}

void MuzzleFlashLife::restart() {
    age_ = 0;
    showing_ = true;
    for (const Ref<MeshRenderer>& r : renderers_)
        if (r) r->setEnabled(true);
}

void MuzzleFlashLife::update() {
    if (!showing_) return;
    // Its first update comes the frame after the shot, which was drawn with the flash on.
    age_ += world().time().deltaTime();
    if (age_ < showSeconds) return;
    showing_ = false;
    for (const Ref<MeshRenderer>& r : renderers_)
        if (r) r->setEnabled(false);
}

void drawTracer(World& world, const vec3& from, const vec3& to, double seconds) {
    shotTracer::draw(world, from, to, colors::yellow, seconds);
}

quat upTo(const vec3& normal) {
    const vec3 n = math::normalizeSafe(normal);
    if (n == vec3{0}) return math::identity;
    return glm::rotation(math::up, n);
}

}  // namespace zen::weaponFx
