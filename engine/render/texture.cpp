/*
 * Creates textures as pixels in memory: a new one starts opaque white with the next id from a
 * shared counter, and setPixel ignores points outside it.
 */
#include "engine/render/texture.hpp"

#include <algorithm>
#include <atomic>

namespace zen {
namespace {
std::atomic<uint64_t> g_nextTextureId{1};
}

Texture::Texture(std::string name, int width, int height)
    : name_(std::move(name)),
      width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255),
      id_(g_nextTextureId++) {}

void Texture::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Four bytes a pixel, row by row: at width 4, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    pixels_[i] = r;
    pixels_[i + 1] = g;
    pixels_[i + 2] = b;
    pixels_[i + 3] = a;
}

}  // namespace zen
