#pragma once
// The game's emblem, the picture on its home-screen icons and in the browser's tab: a bold orange Z in the
// ring of a sight, on the dark blue of the menus. It is drawn from shapes at the size asked for, so every
// icon is sharp, and small sizes leave out the fine marks that would only blur.
#include <cstdint>
#include <vector>

namespace zen::emblem {

enum class Shape {
    Badge,  // a rounded square on transparent corners: a desktop's app list, the browser's tab
    Full,   // the whole square filled, the emblem inside its middle circle (80 % of the width): for
            // launchers that cut their own shape out of the icon (adaptive icons, iOS's rounded square)
};

// Sizes the emblem can be drawn at.
inline constexpr int kMinSize = 16;
inline constexpr int kMaxSize = 1024;

// RGBA8 rows from the top, `size` x `size` pixels (clamped to kMinSize..kMaxSize).
std::vector<uint8_t> draw(int size, Shape shape);

}  // namespace zen::emblem
