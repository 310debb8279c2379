/*
 * Generates square textures texel by texel from an integer hash, so the same arguments give the
 * same pixels. The hash feeds value noise, the noise is summed into fractal(), and the patterns
 * mix both with stripes, grids and distances. make() fixes the real size, which the patterns read
 * back from the texture, and put() clamps and stores each colour. surface() goes further:
 * surfaceTexel() gives a colour and a height per texel, and once the whole tile is known
 * normalMap() turns the heights into a matching normal map. No state is kept between calls.
 */
#include "engine/render/procedural_textures.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zen::textures {

namespace {

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    // The arithmetic relies on unsigned wrap-around. The shifts fold high bits into the low ones,
    // which matters because hash01 keeps only the low 24 bits.
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

}  // namespace

// 24 bits fit a float exactly, and dividing by the largest such value makes both 0 and 1 possible
// results. Code that scales this to an index must cope with the upper end.
float hash01(uint32_t x, uint32_t y, uint32_t seed) { return static_cast<float>(hash(x, y, seed) & 0xffffff) / 16777215.0f; }

namespace {

// Value noise that wraps every `period` cells, so the texture tiles without seams.
float valueNoise(float x, float y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int ix, int iy) {
        // The second modulo handles negative cells: with period 4, cell -1 becomes (-1 + 4) % 4 =
        // 3, the last cell of the tile.
        const int wx = ((ix % period) + period) % period, wy = ((iy % period) + period) % period;
        return hash01(static_cast<uint32_t>(wx), static_cast<uint32_t>(wy), seed);
    };
    // Smoothstep weights flatten the slope at the lattice points, so cell borders don't show as
    // creases. A fraction of 0.25 becomes 0.15625.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

}  // namespace

// Octaves of value noise in 0..1 at texel (x, y) of a size-wide tile.
float fractal(int x, int y, int size, int baseCells, int octaves, uint32_t seed) {
    // Each octave doubles the cells and halves the weight: 4 base cells and 3 octaves use grids of
    // 4, 8 and 16, weighted 0.5, 0.25 and 0.125. Dividing by their sum, 0.875, brings the result
    // back to 0..1. At least one octave is needed, or the division is 0 / 0.
    float sum = 0, amp = 0.5f, norm = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        // Cells span the tile a whole number of times, and that same number is the noise period,
        // so x = size would land back on x = 0.
        const float u = static_cast<float>(x) / static_cast<float>(size) * static_cast<float>(cells);
        const float v = static_cast<float>(y) / static_cast<float>(size) * static_cast<float>(cells);
        sum += valueNoise(u, v, cells, seed + static_cast<uint32_t>(o) * 101u) * amp;
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

namespace {
// Shading can push a channel above 1, so it is clamped before rounding; without that the cast
// could wrap bright texels to dark ones. 0.5 becomes 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(math::clamp01(v) * 255.0f)); }
}  // namespace

void put(Texture& t, int x, int y, const Color& c) { t.setPixel(x, y, byte(c.r), byte(c.g), byte(c.b), byte(c.a)); }

TextureRef make(const char* name, int size) {
    // The texture may differ in size from the request: 1 gives 4. Callers therefore loop over its
    // width, and the lower bound keeps divisors such as n / 4 from reaching zero.
    size = math::clamp(size, 4, 4096);
    return std::make_shared<Texture>(name, size, size);
}

Color shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

TextureRef checker(int size, int cells, Color a, Color b) {
    auto t = make("Checker", size);
    cells = std::max(1, cells);
    const int n = t->width();
    // Multiplying before dividing spreads the cells evenly: with n = 8 and 2 cells, x from 0 to 3
    // is cell 0 and 4 to 7 is cell 1. With an odd count, the first and last cells share a colour
    // where tiles meet.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) put(*t, x, y, (((x * cells / n) + (y * cells / n)) & 1) ? b : a);
    t->filter = TextureFilter::Linear;
    return t;
}

TextureRef noise(int size, uint32_t seed, Color base, float variation) {
    auto t = make("Noise", size);
    const int n = t->width();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) put(*t, x, y, shade(base, 1 + (fractal(x, y, n, 4, 4, seed) - 0.5f) * 2 * variation));
    return t;
}

TextureRef bricks(int size, Color brick, Color mortar) {
    auto t = make("Bricks", size);
    const int n = t->width();
    // An even number of rows is needed for the half-brick shift to continue correctly when the
    // tile repeats vertically.
    const int rows = 8, cols = 4;
    const float rowH = static_cast<float>(n) / rows, colW = static_cast<float>(n) / cols;
    const float mortarW = std::max(1.0f, static_cast<float>(n) / 96.0f);
    for (int y = 0; y < n; ++y) {
        const int row = static_cast<int>(static_cast<float>(y) / rowH);
        const float inRowY = static_cast<float>(y) - static_cast<float>(row) * rowH;
        for (int x = 0; x < n; ++x) {
            const float shifted = static_cast<float>(x) + (row & 1 ? colW * 0.5f : 0.0f);
            // A shifted row runs past the right edge and wraps to column 0, so the brick cut by
            // the tile border keeps one tone on both sides. With n = 64, x = 60 in an odd row
            // shifts to 68 and wraps to 4.
            const float wrapped = std::fmod(shifted, static_cast<float>(n));
            const int col = static_cast<int>(wrapped / colW);
            const float inColX = wrapped - static_cast<float>(col) * colW;
            // Mortar is drawn only on the top and left of each brick; the neighbours supply the
            // other two sides, also across the tile border.
            const bool isMortar = inRowY < mortarW || inColX < mortarW;
            // Each brick a slightly different tone, with fine grain on top.
            const float tone = 0.85f + 0.3f * hash01(static_cast<uint32_t>(col), static_cast<uint32_t>(row), 77);
            const float grain = 0.92f + 0.16f * hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 78);
            put(*t, x, y, isMortar ? shade(mortar, grain) : shade(brick, tone * grain));
        }
    }
    return t;
}

TextureRef sand(int size, uint32_t seed) {
    auto t = make("Sand", size);
    const int n = t->width();
    const Color base{0.86f, 0.75f, 0.52f, 1};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Wind ripples plus grain.
            const float ripple = std::sin((static_cast<float>(y) / static_cast<float>(n) * 12 +
                                           fractal(x, y, n, 2, 2, seed) * 3) * 2 * math::pi) * 0.05f;
            // The ripple above makes 12 whole waves down the tile, so it meets itself at the
            // border; the noise only bends its phase.
            const float grain = (hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) - 0.5f) * 0.12f;
            put(*t, x, y, shade(base, 1 + ripple + grain + (fractal(x, y, n, 4, 3, seed + 9) - 0.5f) * 0.15f));
        }
    return t;
}

TextureRef grass(int size, uint32_t seed) {
    auto t = make("Grass", size);
    const int n = t->width();
    const Color dark{0.20f, 0.38f, 0.14f, 1}, light{0.42f, 0.62f, 0.22f, 1};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float patches = fractal(x, y, n, 4, 3, seed);
            // Dividing y by 3 repeats a value over three rows, which stretches the specks into
            // short upright blades.
            const float blades = hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y / 3), seed + 1);
            put(*t, x, y, math::lerp(dark, light, patches * 0.7f + blades * 0.3f));
        }
    return t;
}

TextureRef metal(int size, uint32_t seed) {
    auto t = make("Metal", size);
    const int n = t->width();
    const Color base{0.62f, 0.64f, 0.67f, 1};
    const float rivetR = static_cast<float>(n) / 40.0f;
    for (int y = 0; y < n; ++y) {
        // Hashing the row alone gives one brightness for its whole width, like a brushed finish.
        const float streak = (hash01(0, static_cast<uint32_t>(y), seed) - 0.5f) * 0.10f;
        for (int x = 0; x < n; ++x) {
            float f = 1 + streak + (hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 3) - 0.5f) * 0.05f;
            f += (fractal(x, y, n, 2, 2, seed + 5) - 0.5f) * 0.12f;
            // Plate seams at the edges, rivets just inside them.
            const int edge = std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
            if (edge < std::max(1, n / 64)) f *= 0.6f;
            const float cell = static_cast<float>(n) / 4.0f;
            // Rivet centres lie on the nearest quarter of the width, including both edges, where
            // two half rivets meet when the tile repeats.
            const float cx = std::round(static_cast<float>(x) / cell) * cell, inset = static_cast<float>(n) / 16.0f;
            for (float cy : {inset, static_cast<float>(n) - inset}) {
                const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
                // This replaces the brightness instead of scaling it, so rivets cover the seam and
                // grain. It falls from 1.15 at the centre to 0.75 at the rim.
                if (d < rivetR) f = 1.15f - 0.4f * (d / rivetR);
            }
            put(*t, x, y, shade(base, f));
        }
    }
    return t;
}

TextureRef normalMap(const char* name, const float* heights, int size, float strength) {
    // heights must hold size * size values row by row, and size must already be within make()'s
    // limits. Otherwise n would differ from size and the lookups would use the wrong stride.
    auto t = make(name, size);
    const int n = t->width();
    // Adding n before the modulo lets neighbours one step outside wrap to the opposite edge, so
    // the normals tile as well.
    auto h = [&](int x, int y) { return heights[((y + n) % n) * n + ((x + n) % n)]; };
    // Slopes in height units per texel; a texel's worth of height change tilts the normal by 45 degrees at
    // strength 1 on a 64-texel tile, and the same picture at 128 texels gives the same look.
    const float k = strength * static_cast<float>(n) / 64.0f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (h(x + 1, y) - h(x - 1, y)) * 0.5f * k;
            const float dy = (h(x, y + 1) - h(x, y - 1)) * 0.5f * k;
            // x is negated because a normal leans away from rising ground. y is not, because rows
            // run down the image while the normal's y points up it.
            const vec3 nrm = glm::normalize(vec3{-dx, dy, 1.0f});
            // Maps -1..1 to 0..1 for storage: a flat spot, (0, 0, 1), is stored as 128, 128, 255.
            put(*t, x, y, {nrm.x * 0.5f + 0.5f, nrm.y * 0.5f + 0.5f, nrm.z * 0.5f + 0.5f, 1});
        }
    return t;
}

namespace {

float u01(int v, int n) { return static_cast<float>(v) / static_cast<float>(n); }

// Thin lines where a noise field crosses its middle: cracks. 1 on the line, 0 away from it.
float crackLine(int x, int y, int n, uint32_t seed, float width) {
    // width is measured in noise values, not texels, so a line is broader where the noise changes
    // slowly. With width 0.008, a value of 0.504 gives 0.5.
    const float f = fractal(x, y, n, 3, 3, seed);
    return math::clamp01(1.0f - std::fabs(f - 0.5f) / width);
}

// Heights sit roughly in 0..1 but aren't clamped; normalMap() uses only the differences between
// neighbours.
struct Texel {
    float height;
    Color color;
};

// Works out one texel from its arguments alone, so texels can be visited in any order. n must be
// at least 4, since several kinds divide by n / 4. The offsets added to seed give each feature its
// own noise; with equal seeds, features would line up.
Texel surfaceTexel(SurfaceKind kind, int x, int y, int n, uint32_t seed, const Color& base, const Color& accent) {
    const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    // Centred on zero, so grain * 0.06 below means at most 0.03 either way and doesn't shift the
    // average tone.
    const float grain = hash01(ux, uy, seed) - 0.5f;
    switch (kind) {
    case SurfaceKind::PaintedMetal: {
        // Two panels a tile, seams between them; paint worn off where a broad noise peaks.
        const int seamW = std::max(1, n / 64);
        const bool seam = (y % (n / 2)) < seamW || x < seamW;
        const float wearField = fractal(x, y, n, 4, 4, seed + 3);
        // Wear begins where the noise passes 0.66 and is complete about 0.083 later, which gives
        // patches with fairly sharp borders.
        const float wear = math::clamp01((wearField - 0.66f) * 12.0f);
        // Faint rain streaks, stronger towards the bottom of the tile.
        const float streak = (hash01(ux / 3, 0, seed + 7) - 0.5f) * 0.06f * u01(y, n);
        const Color bare{0.50f, 0.50f, 0.50f, 1};
        Color c = math::lerp(shade(base, 0.96f + grain * 0.06f - streak), shade(bare, 0.9f + grain * 0.2f), wear);
        float h = 0.6f - wear * 0.25f;
        // Seams come last: they darken whatever paint or bare metal is there and replace its
        // height.
        if (seam) {
            c = shade(c, 0.55f);
            h = 0.2f;
        }
        return {h, c};
    }
    case SurfaceKind::Corrugated: {
        const float ribs = 8;
        // Eight whole waves fit the tile, so the ribs continue across its border. The same wave
        // serves as height and brightness, so crests are lighter.
        const float wave = 0.5f + 0.5f * std::sin(u01(x, n) * ribs * 2 * math::pi);
        // Rust appears above a noise value of 0.62 and is twice as strong at the bottom of the
        // tile as at the top.
        const float rust = math::clamp01((fractal(x, y, n, 4, 3, seed) - 0.62f) * 5.0f) * (0.5f + 0.5f * u01(y, n));
        Color c = shade(base, 0.84f + 0.22f * wave + grain * 0.04f);
        c = math::lerp(c, Color{0.42f, 0.25f, 0.15f, 1}, rust * 0.6f);
        return {wave, c};
    }
    case SurfaceKind::Planks: {
        const int boards = 4;
        const int boardH = n / boards;
        const int board = y / boardH, inBoard = y % boardH;
        const int gapW = std::max(1, n / 64);
        // Boards end at staggered joints.
        const int joint = static_cast<int>(hash01(static_cast<uint32_t>(board), 1, seed) * static_cast<float>(n));
        // The joint can equal n, since hash01 reaches 1; adding n keeps the remainder from going
        // negative and wraps the gap across the border.
        const bool gap = inBoard < gapW || ((x - joint + n) % n) < gapW;
        const float tone = 0.82f + 0.3f * hash01(static_cast<uint32_t>(board), 2, seed);
        // 40 whole rings run down the tile and the noise bends them into grain. They feed both
        // tone and height.
        const float rings = 0.5f + 0.5f * std::sin((u01(y, n) * 40.0f + fractal(x, y, n, 2, 3, seed + 5) * 6.0f) * 2 * math::pi);
        Color c = shade(base, tone * (0.9f + 0.14f * rings + grain * 0.05f));
        float h = 0.6f + 0.08f * rings;
        if (gap) {
            c = shade(base, 0.35f);
            h = 0.1f;
        }
        return {h, c};
    }
    case SurfaceKind::Concrete: {
        const float body = fractal(x, y, n, 4, 4, seed);
        // The crack line is multiplied by a second, broader noise, so cracks show only in some
        // areas instead of tracing every contour.
        const float crack = crackLine(x, y, n, seed + 11, 0.008f) * math::clamp01((fractal(x, y, n, 2, 2, seed + 13) - 0.55f) * 6);
        const float stain = math::clamp01((fractal(x, y, n, 2, 3, seed + 17) - 0.58f) * 3.0f);
        // About 1.5% of texels become pores, each a single texel darker and deeper than the
        // surface around it.
        const bool pore = hash01(ux, uy, seed + 19) > 0.985f;
        Color c = shade(base, 0.9f + (body - 0.5f) * 0.24f + grain * 0.05f - stain * 0.18f);
        float h = 0.5f + (body - 0.5f) * 0.3f;
        if (pore) {
            c = shade(c, 0.8f);
            h -= 0.25f;
        }
        c = shade(c, 1 - crack * 0.28f);
        h -= crack * 0.4f;
        return {h, c};
    }
    case SurfaceKind::Asphalt: {
        const float body = fractal(x, y, n, 8, 3, seed);
        const float chip = hash01(ux, uy, seed + 1);
        const float crack = crackLine(x, y, n, seed + 23, 0.01f) * math::clamp01((fractal(x, y, n, 2, 2, seed + 29) - 0.5f) * 6);
        Color c = shade(base, 0.86f + (body - 0.5f) * 0.2f + (chip > 0.9f ? 0.25f : 0.0f) + grain * 0.06f);
        float h = 0.5f + (chip - 0.5f) * 0.3f;
        // The accent's alpha acts as a switch here: zero leaves plain asphalt.
        if (accent.a > 0) {
            // A dashed marking down the middle of the tile, worn at its edges.
            const float across = std::fabs(u01(x, n) - 0.5f);
            // At n = 256 the dash covers the 15 columns from 121 to 135 and rows 26 to 153. It
            // stops short of the top and bottom, so repeated tiles give separate dashes.
            const bool dash = across < 0.03f && u01(y, n) > 0.1f && u01(y, n) < 0.6f;
            if (dash && fractal(x, y, n, 8, 2, seed + 31) < 0.72f) {
                c = shade(accent, 0.92f + grain * 0.1f);
                h += 0.08f;
            }
        }
        // Cracks are applied after the marking so that they cut through the paint.
        c = shade(c, 1 - crack * 0.5f);
        h -= crack * 0.4f;
        return {h, c};
    }
    case SurfaceKind::Tiles: {
        const int tiles = 4, cell = n / tiles;
        const int tx = x / cell, ty = y / cell, ix = x % cell, iy = y % cell;
        const int groutW = std::max(1, n / 64);
        // The distance to the nearest side of this tile. Every side has its own grout, so a line
        // between two tiles is twice groutW wide.
        const int edge = std::min(std::min(ix, cell - 1 - ix), std::min(iy, cell - 1 - iy));
        const float tone = 0.9f + 0.16f * hash01(static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), seed);
        if (edge < groutW) return {0.1f, shade(accent, 0.95f + grain * 0.1f)};
        // A rounded lip at each tile's edge catches the light.
        const float lip = math::clamp01(static_cast<float>(edge - groutW + 1) / static_cast<float>(std::max(1, n / 32)));
        return {0.3f + 0.5f * lip, shade(base, tone + grain * 0.04f)};
    }
    case SurfaceKind::Sand: {
        const float ripple = std::sin((u01(y, n) * 10 + fractal(x, y, n, 2, 2, seed) * 2.5f) * 2 * math::pi);
        const float patch = fractal(x, y, n, 4, 3, seed + 9) - 0.5f;
        // Ripple and grain go into both height and colour, so lit crests are also slightly paler;
        // the broad patches affect colour only.
        return {0.5f + 0.25f * ripple + grain * 0.1f, shade(base, 1 + ripple * 0.045f + grain * 0.1f + patch * 0.14f)};
    }
    case SurfaceKind::Grass: {
        const float patches = fractal(x, y, n, 4, 3, seed);
        const float blades = hash01(ux, uy / 3, seed + 1);
        const Color dark = shade(base, 0.55f), light = shade(base, 1.08f);
        const bool soil = fractal(x, y, n, 4, 2, seed + 4) < 0.22f;
        // The weights add up to 1, which keeps the blend between dark and light. The height below
        // favours the blades, so the normal map shows them more than the patches.
        Color c = math::lerp(dark, light, patches * 0.65f + blades * 0.35f);
        if (soil) c = math::lerp(c, Color{0.36f, 0.29f, 0.2f, 1}, 0.6f);
        return {blades * 0.6f + patches * 0.4f, c};
    }
    case SurfaceKind::Rock: {
        const float strata = 0.5f + 0.5f * std::sin((u01(y, n) * 6 + fractal(x, y, n, 2, 3, seed) * 1.6f) * 2 * math::pi);
        const float body = fractal(x, y, n, 4, 5, seed + 3);
        const float crack = crackLine(x, y, n, seed + 37, 0.02f);
        Color c = shade(base, 0.78f + 0.22f * strata + (body - 0.5f) * 0.35f + grain * 0.05f);
        c = shade(c, 1 - crack * 0.4f);
        // Cracks are cut out of the mix of lumps and six horizontal bands, so the height can dip
        // below zero here.
        return {body * 0.7f + strata * 0.3f - crack * 0.4f, c};
    }
    case SurfaceKind::Bricks: {
        const int rows = 8, cols = 4;
        const float rowH = static_cast<float>(n) / rows, colW = static_cast<float>(n) / cols;
        const float mortarW = std::max(1.0f, static_cast<float>(n) / 64.0f);
        const int row = static_cast<int>(static_cast<float>(y) / rowH);
        const float inRowY = static_cast<float>(y) - static_cast<float>(row) * rowH;
        // The same half-brick shift and wrap as in bricks(), with mortar in the accent colour and
        // set lower than the brick faces.
        const float shifted = std::fmod(static_cast<float>(x) + (row & 1 ? colW * 0.5f : 0.0f), static_cast<float>(n));
        const int col = static_cast<int>(shifted / colW);
        const float inColX = shifted - static_cast<float>(col) * colW;
        if (inRowY < mortarW || inColX < mortarW) return {0.15f, shade(accent, 0.94f + grain * 0.12f)};
        const float tone = 0.84f + 0.3f * hash01(static_cast<uint32_t>(col), static_cast<uint32_t>(row), seed + 77);
        const float chip = fractal(x, y, n, 8, 2, seed + 5);
        return {0.55f + chip * 0.2f, shade(base, tone * (0.94f + grain * 0.1f))};
    }
    case SurfaceKind::Metal: {
        const float streak = (hash01(0, uy, seed) - 0.5f) * 0.10f;
        float f = 1 + streak + grain * 0.05f + (fractal(x, y, n, 2, 2, seed + 5) - 0.5f) * 0.12f;
        float h = 0.5f + streak;
        const int edge = std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
        if (edge < std::max(1, n / 64)) {
            f *= 0.6f;
            h = 0.1f;
        }
        const float cell = static_cast<float>(n) / 4.0f, inset = static_cast<float>(n) / 16.0f;
        const float cx = std::round(static_cast<float>(x) / cell) * cell, rivetR = static_cast<float>(n) / 40.0f;
        // Rivets run after the seam test and override it, in height as well as brightness: 0.9 at
        // the centre down to 0.6 at the rim, above the plate at about 0.5.
        for (float cy : {inset, static_cast<float>(n) - inset}) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            if (d < rivetR) {
                f = 1.15f - 0.4f * (d / rivetR);
                h = 0.9f - 0.3f * (d / rivetR);
            }
        }
        return {h, shade(base, f)};
    }
    case SurfaceKind::Stone: {
        const float body = fractal(x, y, n, 4, 4, seed);
        // One noise drives both outputs, so raised parts are also lighter.
        return {body, shade(base, 1 + (body - 0.5f) * 0.4f + grain * 0.04f)};
    }
    }
    // Reached only for a value that matches none of the kinds: a flat texel in the plain base
    // colour.
    return {0.5f, base};
}

// The result names the colour texture and, with a suffix, the normal map. These are string
// literals, so the pointer stays valid after the call.
const char* surfaceName(SurfaceKind kind) {
    switch (kind) {
    case SurfaceKind::PaintedMetal: return "PaintedMetal";
    case SurfaceKind::Corrugated: return "Corrugated";
    case SurfaceKind::Planks: return "Planks";
    case SurfaceKind::Concrete: return "Concrete";
    case SurfaceKind::Asphalt: return "Asphalt";
    case SurfaceKind::Tiles: return "Tiles";
    case SurfaceKind::Sand: return "Sand";
    case SurfaceKind::Grass: return "Grass";
    case SurfaceKind::Rock: return "Rock";
    case SurfaceKind::Bricks: return "Bricks";
    case SurfaceKind::Metal: return "Metal";
    case SurfaceKind::Stone: return "Stone";
    }
    return "Surface";
}

}  // namespace

SurfaceTextures surface(SurfaceKind kind, int size, uint32_t seed, Color base, Color accent, float bump) {
    SurfaceTextures out;
    out.color = make(surfaceName(kind), size);
    const int n = out.color->width();
    // The whole height field is collected first, because a normal needs its neighbours, including
    // those across the tile border.
    std::vector<float> heights(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Texel t = surfaceTexel(kind, x, y, n, seed, base, accent);
            heights[static_cast<size_t>(y * n + x)] = t.height;
            // Alpha is forced to 1. Otherwise an accent whose alpha only serves as a switch would
            // leave see-through grout or markings.
            put(*out.color, x, y, Color{t.color.r, t.color.g, t.color.b, 1});
        }
    const std::string normalName = std::string(surfaceName(kind)) + "Normal";
    out.normal = normalMap(normalName.c_str(), heights.data(), n, bump);
    return out;
}

TextureRef circle(int size, float ring) {
    auto t = make("Circle", size);
    const int n = t->width();
    // The radius stops one texel short of the border, which leaves room for the soft edge.
    const float c = static_cast<float>(n) * 0.5f, r = c - 1.0f;
    // ring is a fraction of the radius: at n = 64 the radius is 31, so 0.25 puts the inner edge at
    // 23.25. Zero gives a filled disc.
    const float inner = r * (1.0f - math::clamp01(ring));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
            // Coverage falls from 1 to 0 over one texel around the radius, measured from texel
            // centres, which smooths the outline.
            float a = math::clamp01(r - d + 0.5f);
            if (ring > 0) a = std::min(a, math::clamp01(d - inner + 0.5f));
            // Colour stays white even where alpha is zero, so filtering across the edge doesn't
            // mix in a dark fringe.
            put(*t, x, y, {1, 1, 1, a});
        }
    // Unlike the tiling patterns, this one must not pick up texels from the opposite side when
    // sampled at its border.
    t->wrap = TextureWrap::Clamp;
    return t;
}

}  // namespace zen::textures
