#pragma once
// The render layers the game gives meaning to. The first-person weapon sits on a layer of its own, drawn
// by a camera of its own over the world after a depth clear, so the gun never sinks into a wall.
namespace zen {

inline constexpr int kWeaponLayer = 9;

}  // namespace zen
