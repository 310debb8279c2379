#pragma once
// The streak a shot leaves between muzzle and hit, shared by the player's guns and the bots: a thin hot
// core inside a wider soft glow, both bright at the head (the hit) and fading along the tail towards the
// muzzle. Every tracer draws with the same two materials, and in a scene with an effect pool the lines are
// pooled copies of one template, so a firefight makes no objects once the pool has grown to size.
#include "engine/core/engine.hpp"

namespace zen::shotTracer {

inline constexpr float kStartWidth = 0.01f;
inline constexpr float kEndWidth = 0.005f;
// The glow around the core: slim by the muzzle, right in front of the shooter's eyes, and wider far off,
// where it has to stay a few pixels wide to be seen at all.
inline constexpr float kGlowStartWidth = 0.012f;
inline constexpr float kGlowEndWidth = 0.05f;
// How much of the head's colour is left at the tail's end.
inline constexpr float kTailAlpha = 0.15f;

// The template: an object named "tracer" with the core's line renderer and a child "Glow" with its own.
const PrefabRef& prefab();
// A streak from `from` to `to` in `color` that lasts `seconds`.
GameObject* draw(World& world, const vec3& from, const vec3& to, const Color& color, double seconds);

}  // namespace zen::shotTracer
