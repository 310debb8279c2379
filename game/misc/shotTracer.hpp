#pragma once
// The thin line a shot leaves between muzzle and hit, shared by the player's guns and the bots. Every
// tracer draws with one material, and in a scene with an effect pool the lines are pooled copies of one
// template, so a firefight makes no objects once the pool has grown to size.
#include "engine/core/engine.hpp"

namespace zen::shotTracer {

inline constexpr float kStartWidth = 0.01f;
inline constexpr float kEndWidth = 0.005f;

// The template: an object named "tracer" with a line renderer in the shared material.
const PrefabRef& prefab();
// A line from `from` to `to` in `color` (both ends) that lasts `seconds`.
GameObject* draw(World& world, const vec3& from, const vec3& to, const Color& color, double seconds);

}  // namespace zen::shotTracer
