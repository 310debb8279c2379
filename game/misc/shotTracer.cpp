#include "game/misc/shotTracer.hpp"

#include "engine/render/renderers.hpp"
#include "game/misc/ObjectPool.hpp"

namespace zen::shotTracer {

namespace {
const MaterialRef& material() {
    static const MaterialRef m = [] {
        auto made = Material::make("tracer", colors::yellow);
        made->shader = "Diffuse";
        return made;
    }();
    return m;
}
}  // namespace

const PrefabRef& prefab() {
    static const PrefabRef p = makePrefab("tracer", [](GameObject& root) {
        auto& line = root.addComponent<LineRenderer>();
        line.startWidth = kStartWidth;
        line.endWidth = kEndWidth;
        line.material = material();
        line.positions.assign(2, vec3{0});
    });
    return p;
}

GameObject* draw(World& world, const vec3& from, const vec3& to, const Color& color, double seconds) {
    GameObject* tracer = ObjectPool::spawnTimed(world, prefab(), vec3{0}, math::identity, seconds);
    if (!tracer) return nullptr;
    if (tracer->name() != "tracer") tracer->setName("tracer");  // a fresh copy, in a scene without a pool
    auto* line = tracer->getComponent<LineRenderer>();
    if (!line) return tracer;
    line->startColor = color;
    line->endColor = color;
    line->positions.resize(2);
    line->positions[0] = from;
    line->positions[1] = to;
    return tracer;
}

}  // namespace zen::shotTracer
