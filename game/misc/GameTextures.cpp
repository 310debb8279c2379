/*
 * Paints blood splats, a blood frame, a scope, a crosshair and a hit marker on the CPU, pixel by
 * pixel. The functions share no state: each makes a texture, reads the side length back from it so
 * the proportions follow the real width, works out colour and alpha from distances or noise, and
 * returns it with clamped wrapping. Four of them skip the pixels they do not cover and therefore
 * clear the picture first; the scope writes every pixel and needs no clearing.
 */
#include "game/misc/GameTextures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zen::textures {

TextureRef bloodSplats(int size, uint32_t seed) {
    auto t = make("BloodSplats", size);
    const int n = t->width();
    std::fill(t->pixels().begin(), t->pixels().end(), 0);
    struct Blob {
        float x, y, r;
    };
    // Holds 5 splats with 7 droplets each, 40 blobs, and every pixel is tested against all of
    // them.
    std::vector<Blob> blobs;
    for (uint32_t i = 0; i < 5; ++i) {
        const float cx = (0.2f + 0.6f * hash01(i, 1, seed)) * static_cast<float>(n);
        const float cy = (0.2f + 0.6f * hash01(i, 2, seed)) * static_cast<float>(n);
        const float r = (0.06f + 0.10f * hash01(i, 3, seed)) * static_cast<float>(n);
        blobs.push_back({cx, cy, r});
        // The salts 10+k, 20+k and 30+k stay apart for k up to 6, so angle, distance and size of a
        // droplet do not repeat one another's hash.
        for (uint32_t k = 0; k < 7; ++k) {  // droplets thrown out from each splat
            const float a = hash01(i, 10 + k, seed) * 2 * math::pi;
            const float d = r * (1.3f + 1.4f * hash01(i, 20 + k, seed));
            blobs.push_back({cx + std::cos(a) * d, cy + std::sin(a) * d, r * (0.12f + 0.2f * hash01(i, 30 + k, seed))});
        }
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float cover = 0;
            // The edge wobble depends on the pixel alone: one noise lookup, not one per blob.
            const float wobble = 1 + 0.25f * (fractal(x, y, n, 8, 2, seed) - 0.5f);
            for (const Blob& b : blobs) {
                const float d = std::hypot(static_cast<float>(x) - b.x, static_cast<float>(y) - b.y) / (b.r * wobble);
                // d is the distance in blob radii, so a blob is solid up to 5/6 of its radius and
                // fades to nothing at 1; d = 0.9 gives 0.6. Taking the maximum keeps overlapping
                // blobs from adding up.
                cover = std::max(cover, math::clamp01((1.0f - d) * 6.0f));
            }
            if (cover <= 0) continue;
            const float dark = 0.75f + 0.25f * fractal(x, y, n, 4, 2, seed + 1);
            put(*t, x, y, {0.55f * dark, 0.03f, 0.03f, cover * 0.92f});
        }
    t->wrap = TextureWrap::Clamp;
    return t;
}

TextureRef bloodScreen(int size, uint32_t seed) {
    auto t = make("BloodScreen", size);
    const int n = t->width();
    std::fill(t->pixels().begin(), t->pixels().end(), 0);
    const float fn = static_cast<float>(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / fn * 2 - 1, v = (static_cast<float>(y) + 0.5f) / fn * 2 - 1;
            // How far towards the frame the pixel is: 0 in the clear middle, 1 at the edge, more in a corner.
            const float edge = std::max(std::fabs(u), std::fabs(v)) + 0.35f * std::fabs(u * v);
            // Ragged splashes: noise pushes the stain's inner border in and out round the frame.
            const float ragged = 0.6f * fractal(x, y, n, 5, 2, seed) + 0.4f * fractal(x, y, n, 14, 2, seed + 9);
            // The stain begins where edge passes 0.74 + 0.28 * ragged and is solid 1/6 further
            // out. With ragged = 0.5 it begins at 0.88, and an edge of 0.95 gives (0.95 - 0.88) *
            // 6 = 0.42.
            const float cover = math::clamp01((edge - 0.74f - 0.28f * ragged) * 6.0f);
            if (cover <= 0) continue;
            const float dark = 0.55f + 0.35f * fractal(x, y, n, 16, 2, seed + 3);
            put(*t, x, y, {0.62f * dark, 0.03f, 0.04f, cover * 0.75f});
        }
    t->wrap = TextureWrap::Clamp;
    return t;
}

TextureRef scopeOverlay(int size) {
    auto t = make("ScopeOverlay", size);
    const int n = t->width();
    const float c = static_cast<float>(n) * 0.5f, r = static_cast<float>(n) * 0.46f;
    // Half the thickness of the reticle lines: 1 pixel up to size 256, where the lines come out
    // two pixels wide, then growing with the size.
    const float line = std::max(1.0f, static_cast<float>(n) / 256.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
            const float d = std::hypot(dx, dy);
            // Soft-edged lens: black outside, a darkened rim, clear inside.
            const float outside = math::clamp01((d - r) / (static_cast<float>(n) * 0.01f));
            float alpha = outside;
            if (d < r) alpha = std::max(alpha, math::clamp01((d - r * 0.88f) / (r * 0.12f)) * 0.6f);
            const bool reticle = (std::fabs(dx) < line || std::fabs(dy) < line) && d < r;
            const bool gap = d < r * 0.06f;
            // Set last, so the lines stay solid across the darkened rim. The gap leaves a clear
            // disc round the aim point, about 7 pixels in radius at size 256.
            if (reticle && !gap) alpha = 1;
            put(*t, x, y, {0, 0, 0, alpha});
        }
    t->wrap = TextureWrap::Clamp;
    return t;
}

TextureRef crosshair(int size) {
    auto t = make("Crosshair", size);
    const int n = t->width();
    std::fill(t->pixels().begin(), t->pixels().end(), 0);
    const float c = static_cast<float>(n) * 0.5f;
    const float half = std::max(1.0f, static_cast<float>(n) / 32.0f);
    const float gap = static_cast<float>(n) * 0.12f, arm = static_cast<float>(n) * 0.42f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Folding the offsets to positive values lets one test cover both opposite arms.
            const float dx = std::fabs(static_cast<float>(x) + 0.5f - c), dy = std::fabs(static_cast<float>(y) + 0.5f - c);
            const bool horizontal = dy < half && dx > gap && dx < arm;
            const bool vertical = dx < half && dy > gap && dy < arm;
            // The same two bars grown by one pixel on each side; testing it after the white arms
            // leaves just the border dark.
            const bool outline = (dy < half + 1 && dx > gap - 1 && dx < arm + 1) || (dx < half + 1 && dy > gap - 1 && dy < arm + 1);
            if (horizontal || vertical)
                put(*t, x, y, colors::white);
            else if (outline)
                put(*t, x, y, {0, 0, 0, 0.6f});  // a dark rim keeps it readable on bright ground
        }
    t->wrap = TextureWrap::Clamp;
    return t;
}

TextureRef hitMarker(int size) {
    auto t = make("HitMarker", size);
    const int n = t->width();
    std::fill(t->pixels().begin(), t->pixels().end(), 0);
    const float c = static_cast<float>(n) * 0.5f;
    const float half = std::max(1.0f, static_cast<float>(n) / 28.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = std::fabs(static_cast<float>(x) + 0.5f - c), dy = std::fabs(static_cast<float>(y) + 0.5f - c);
            // Strokes along the diagonals between 18% and 45% of the way out.
            const float along = (dx + dy) / std::sqrt(2.0f), across = std::fabs(dx - dy) / std::sqrt(2.0f);
            const float from = static_cast<float>(n) * 0.18f, to = static_cast<float>(n) * 0.45f;
            if (along > from && along < to && across < half) put(*t, x, y, colors::white);
        }
    t->wrap = TextureWrap::Clamp;
    return t;
}

}  // namespace zen::textures
