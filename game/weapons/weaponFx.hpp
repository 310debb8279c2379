#pragma once
// Small pieces shared by the weapons: the first-person layer, timed effect copies and tracer lines.
#include <string>

#include "engine/core/engine.hpp"

namespace zen::weaponFx {

// Puts every object under `root` (itself included) that carries a mesh renderer on `layer`.
void setRendererLayer(GameObject& root, int layer);
// A copy of `prefab` that removes itself after `seconds`; null when there is no template.
GameObject* spawnTimed(World& world, const PrefabRef& prefab, const vec3& position, const quat& rotation,
                       double seconds);
// A thin yellow line from `from` to `to` that lasts `seconds`.
void drawTracer(World& world, const vec3& from, const vec3& to, double seconds);
// The rotation that turns the up axis onto `normal`.
quat upTo(const vec3& normal);

}  // namespace zen::weaponFx
