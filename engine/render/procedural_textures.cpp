#include "engine/render/procedural_textures.hpp"

#include <algorithm>
#include <cmath>

namespace zen::textures {

namespace {

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

}  // namespace

float hash01(uint32_t x, uint32_t y, uint32_t seed) { return static_cast<float>(hash(x, y, seed) & 0xffffff) / 16777215.0f; }

namespace {

// Value noise that wraps every `period` cells, so the texture tiles without seams.
float valueNoise(float x, float y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int ix, int iy) {
        const int wx = ((ix % period) + period) % period, wy = ((iy % period) + period) % period;
        return hash01(static_cast<uint32_t>(wx), static_cast<uint32_t>(wy), seed);
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

}  // namespace

// Octaves of value noise in 0..1 at texel (x, y) of a size-wide tile.
float fractal(int x, int y, int size, int baseCells, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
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
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(math::clamp01(v) * 255.0f)); }
}  // namespace

void put(Texture& t, int x, int y, const Color& c) { t.setPixel(x, y, byte(c.r), byte(c.g), byte(c.b), byte(c.a)); }

TextureRef make(const char* name, int size) {
    size = math::clamp(size, 4, 4096);
    return std::make_shared<Texture>(name, size, size);
}

Color shade(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

TextureRef checker(int size, int cells, Color a, Color b) {
    auto t = make("Checker", size);
    cells = std::max(1, cells);
    const int n = t->width();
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
    const int rows = 8, cols = 4;
    const float rowH = static_cast<float>(n) / rows, colW = static_cast<float>(n) / cols;
    const float mortarW = std::max(1.0f, static_cast<float>(n) / 96.0f);
    for (int y = 0; y < n; ++y) {
        const int row = static_cast<int>(static_cast<float>(y) / rowH);
        const float inRowY = static_cast<float>(y) - static_cast<float>(row) * rowH;
        for (int x = 0; x < n; ++x) {
            const float shifted = static_cast<float>(x) + (row & 1 ? colW * 0.5f : 0.0f);
            const float wrapped = std::fmod(shifted, static_cast<float>(n));
            const int col = static_cast<int>(wrapped / colW);
            const float inColX = wrapped - static_cast<float>(col) * colW;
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
        const float streak = (hash01(0, static_cast<uint32_t>(y), seed) - 0.5f) * 0.10f;
        for (int x = 0; x < n; ++x) {
            float f = 1 + streak + (hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 3) - 0.5f) * 0.05f;
            f += (fractal(x, y, n, 2, 2, seed + 5) - 0.5f) * 0.12f;
            // Plate seams at the edges, rivets just inside them.
            const int edge = std::min(std::min(x, n - 1 - x), std::min(y, n - 1 - y));
            if (edge < std::max(1, n / 64)) f *= 0.6f;
            const float cell = static_cast<float>(n) / 4.0f;
            const float cx = std::round(static_cast<float>(x) / cell) * cell, inset = static_cast<float>(n) / 16.0f;
            for (float cy : {inset, static_cast<float>(n) - inset}) {
                const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
                if (d < rivetR) f = 1.15f - 0.4f * (d / rivetR);
            }
            put(*t, x, y, shade(base, f));
        }
    }
    return t;
}

TextureRef circle(int size, float ring) {
    auto t = make("Circle", size);
    const int n = t->width();
    const float c = static_cast<float>(n) * 0.5f, r = c - 1.0f;
    const float inner = r * (1.0f - math::clamp01(ring));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
            float a = math::clamp01(r - d + 0.5f);
            if (ring > 0) a = std::min(a, math::clamp01(d - inner + 0.5f));
            put(*t, x, y, {1, 1, 1, a});
        }
    t->wrap = TextureWrap::Clamp;
    return t;
}

}  // namespace zen::textures
