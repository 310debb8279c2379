#pragma once
// The game's own textures, made from code like the engine's: the same arguments always give the same
// pixels, so pictures are repeatable.
#include <cstdint>

#include "engine/render/procedural_textures.hpp"

namespace zen::textures {

// Red splats on transparent; for hit effects and the bloody screen overlay.
TextureRef bloodSplats(int size = 128, uint32_t seed = 5);
// The overlay a hit paints over the player's view: ragged dark stains that keep to the edges and
// corners, the middle third left clear, so a player under fire still sees what shoots at them.
TextureRef bloodScreen(int size = 256, uint32_t seed = 5);
// A sniper scope: black outside the lens, clear lens with a thin reticle.
TextureRef scopeOverlay(int size = 256);
// A white cross with a gap in the middle, on transparent.
TextureRef crosshair(int size = 64);
// Four short diagonal strokes around the centre, on transparent.
TextureRef hitMarker(int size = 64);

}  // namespace zen::textures
