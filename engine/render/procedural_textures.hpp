#pragma once
// Textures made from code. The same arguments always give the same pixels, so pictures are repeatable.
#include <cstdint>

#include "engine/math/math.hpp"
#include "engine/render/texture.hpp"

namespace zen::textures {

// Building blocks for textures of one's own.
// A blank square texture named `name`, `size` texels wide (clamped to 4..4096).
TextureRef make(const char* name, int size);
// Writes a colour (channels clamped to 0..1) into texel (x, y).
void put(Texture& t, int x, int y, const Color& c);
// The colour with its red, green and blue times `f`.
Color shade(const Color& c, float f);
// A repeatable value in 0..1 for a texel and a seed.
float hash01(uint32_t x, uint32_t y, uint32_t seed);
// Octaves of value noise in 0..1 at texel (x, y) of a `size`-wide tile that wraps without seams.
float fractal(int x, int y, int size, int baseCells, int octaves, uint32_t seed);

TextureRef checker(int size = 128, int cells = 8, Color a = {0.92f, 0.92f, 0.92f, 1}, Color b = {0.25f, 0.27f, 0.30f, 1});
// Smooth value noise around a base colour.
TextureRef noise(int size = 128, uint32_t seed = 1, Color base = {0.55f, 0.55f, 0.55f, 1}, float variation = 0.25f);
TextureRef bricks(int size = 128, Color brick = {0.62f, 0.28f, 0.20f, 1}, Color mortar = {0.80f, 0.77f, 0.70f, 1});
TextureRef sand(int size = 128, uint32_t seed = 2);
TextureRef grass(int size = 128, uint32_t seed = 3);
// Brushed metal with a few rivets along the edges.
TextureRef metal(int size = 128, uint32_t seed = 4);
// Surfaces for the world: a colour texture with the tangent-space normal map that goes with it, both made
// from one height field so the light picks out what the colour shows (seams, ribs, cracks, grain).
enum class SurfaceKind {
    PaintedMetal,  // paint over steel, panel seams, worn to bare metal at the edges of patches
    Corrugated,    // ribbed steel sheet, the ribs running along v
    Planks,        // boards running along u with dark gaps and grain
    Concrete,      // cast concrete with pores, hairline cracks and stains
    Asphalt,       // dark grit with cracks; the accent paints a dashed road marking along v
    Tiles,         // square tiles in grout (the accent)
    Sand,          // wind ripples and grain
    Grass,         // short blades in patches
    Rock,          // layered, fractured stone
    Bricks,        // running bond in mortar (the accent)
    Metal,         // brushed plates with seams and rivets
    Stone,         // soft value noise: plaster, dressed stone
};
struct SurfaceTextures {
    TextureRef color;
    TextureRef normal;
};
// `base` is the main colour, `accent` the second one where the kind has one (grout, mortar, markings);
// `bump` scales the height field's slopes. Sand, grass and rock are tinted by `base` rather than painted.
SurfaceTextures surface(SurfaceKind kind, int size, uint32_t seed, Color base, Color accent, float bump = 1.0f);

// A tangent-space normal map (rgb = xyz * 0.5 + 0.5) from a wrapping height field of size * size values.
TextureRef normalMap(const char* name, const float* heights, int size, float strength);

// A white disc with a soft edge on transparent, or a ring when `ring` (0..1 of the radius) is above 0:
// round UI images, radial bars, touch sticks.
TextureRef circle(int size = 128, float ring = 0);

}  // namespace zen::textures
