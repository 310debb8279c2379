#include "engine/render/png.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_FALLBACK_ON_FAILURE
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb_image.h>

#include <algorithm>
#include <limits>

#include "engine/platform/log.hpp"

namespace zen {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        log::error("png: {}x{} picture with {} bytes is not a whole RGBA image; \"{}\" not written", width, height,
                   rgba.size(), path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        log::error("png: could not write \"{}\"", path);
        return false;
    }
    return true;
}

bool readImage(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) {
        log::error("image: could not read \"{}\": {}", path, stbi_failure_reason());
        return false;
    }
    rgba.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(data);
    return true;
}

TextureRef decodeImage(const std::vector<uint8_t>& bytes, const std::string& name) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        log::warn("image: \"{}\" has {} bytes; not a picture", name, bytes.size());
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        log::warn("image: \"{}\" could not be decoded: {}", name, stbi_failure_reason());
        return nullptr;
    }
    auto t = std::make_shared<Texture>(name, w, h);
    std::copy(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4, t->pixels().begin());
    stbi_image_free(data);
    return t;
}

}  // namespace zen
