#include "game/weapons/weaponFx.hpp"

#include "engine/render/renderers.hpp"

namespace zen::weaponFx {

void setRendererLayer(GameObject& root, int layer) {
    for (MeshRenderer* r : root.getComponentsInChildren<MeshRenderer>(true)) r->gameObject().setLayer(layer);
}

GameObject* spawnTimed(World& world, const PrefabRef& prefab, const vec3& position, const quat& rotation,
                       double seconds) {
    if (!prefab) return nullptr;
    GameObject& copy = world.instantiate(*prefab, position, rotation);
    world.destroy(copy, seconds);
    return &copy;
}

GameObject* spawnMuzzleFlash(World& world, const PrefabRef& prefab, const Transform& muzzle, Transform& weapon,
                             double seconds) {
    if (!prefab) return nullptr;
    const float roll = world.random().range(0.0f, 360.0f);
    GameObject* flash = spawnTimed(world, prefab, muzzle.position(), muzzle.rotation() * math::angleAxis(roll, math::forward),
                                   seconds);
    flash->transform().setParent(&weapon, true);
    flash->addComponent<MuzzleFlashLife>();
    return flash;
}

void MuzzleFlashLife::update() {
    if (!showing_) return;
    // Its first update comes the frame after the shot, which was drawn with the flash on.
    age_ += world().time().deltaTime();
    if (age_ < showSeconds) return;
    showing_ = false;
    for (MeshRenderer* r : gameObject().getComponentsInChildren<MeshRenderer>(true)) r->setEnabled(false);
}

void drawTracer(World& world, const vec3& from, const vec3& to, double seconds) {
    GameObject& tracer = world.createObject("tracer");
    auto& line = tracer.addComponent<LineRenderer>();
    line.startWidth = 0.01f;
    line.endWidth = 0.005f;
    auto material = std::make_shared<Material>("tracer", colors::yellow);
    material->shader = "Diffuse";
    line.material = std::move(material);
    line.startColor = colors::yellow;
    line.endColor = colors::yellow;
    line.positions = {from, to};
    world.destroy(tracer, seconds);
}

quat upTo(const vec3& normal) {
    const vec3 n = math::normalizeSafe(normal);
    if (n == vec3{0}) return math::identity;
    return glm::rotation(math::up, n);
}

}  // namespace zen::weaponFx
