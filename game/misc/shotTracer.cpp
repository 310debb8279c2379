/*
 * Keeps one tracer template and, for each shot, takes a timed copy of it and rewrites its lines.
 * draw spawns from prefab(), then runs paint over the line on the root and the one on the first
 * child, so the glow has to stay child 0. The materials and the template are function statics,
 * made at first use and shared from then on.
 */
#include "game/misc/shotTracer.hpp"

#include "engine/render/renderers.hpp"
#include "game/misc/ObjectPool.hpp"

namespace zen::shotTracer {

namespace {
MaterialRef lineMaterial(const char* name, Color color) {
    auto made = Material::make(name, color);
    made->shader = "Unlit";
    made->unlit = true;
    made->transparent = true;
    made->additive = true;
    return made;
}

// Warm white at the core, a thinner amber haze around it: it reads against sky and sand alike.
const MaterialRef& coreMaterial() {
    static const MaterialRef m = lineMaterial("tracer", {1.0f, 0.94f, 0.78f, 1});
    return m;
}

const MaterialRef& glowMaterial() {
    static const MaterialRef m = lineMaterial("tracerGlow", {1.0f, 0.70f, 0.35f, 0.35f});
    return m;
}

// Overwrites both points and both colours, so nothing of a reused copy's last shot remains. A head
// alpha of 1 gives a tail alpha of 0.15.
void paint(LineRenderer& line, const vec3& from, const vec3& to, const Color& color) {
    line.startColor = Color{color.r, color.g, color.b, color.a * kTailAlpha};
    line.endColor = color;
    line.positions.resize(2);
    line.positions[0] = from;
    line.positions[1] = to;
}
}  // namespace

const PrefabRef& prefab() {
    static const PrefabRef p = makePrefab("tracer", [](GameObject& root) {
        auto& line = root.addComponent<LineRenderer>();
        line.startWidth = kStartWidth;
        line.endWidth = kEndWidth;
        line.material = coreMaterial();
        line.positions.assign(2, vec3{0});
        auto& glow = root.addChild("Glow").addComponent<LineRenderer>();
        glow.startWidth = kGlowStartWidth;
        glow.endWidth = kGlowEndWidth;
        glow.material = glowMaterial();
        glow.positions.assign(2, vec3{0});
    });
    return p;
}

GameObject* draw(World& world, const vec3& from, const vec3& to, const Color& color, double seconds) {
    // The root sits unrotated at the origin, so from and to can go into the lines unchanged.
    GameObject* tracer = ObjectPool::spawnTimed(world, prefab(), vec3{0}, math::identity, seconds);
    if (!tracer) return nullptr;
    if (tracer->name() != "tracer") tracer->setName("tracer");  // a fresh copy, in a scene without a pool
    auto* line = tracer->getComponent<LineRenderer>();
    // Without a core line nothing is painted, but the caller still gets the spawned object.
    if (!line) return tracer;
    paint(*line, from, to, color);
    if (tracer->transform().childCount() > 0)
        if (auto* glow = tracer->transform().child(0).gameObject().getComponent<LineRenderer>())
            paint(*glow, from, to, color);
    return tracer;
}

}  // namespace zen::shotTracer
