#pragma once
// A texture as pixels in memory. Procedural textures are made into one of these; the GPU backend uploads it
// the first time it is drawn and again whenever `revision` changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zen {

enum class TextureFilter { Nearest, Linear };
enum class TextureWrap { Repeat, Clamp };

class Texture {
public:
    Texture(std::string name, int width, int height);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA8, rows from the top.
    std::vector<uint8_t>& pixels() { return pixels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    // Call after changing pixels so the GPU copy is refreshed.
    void touch() { ++revision_; }
    uint64_t revision() const { return revision_; }
    uint64_t id() const { return id_; }

    TextureFilter filter = TextureFilter::Linear;
    TextureWrap wrap = TextureWrap::Repeat;
    bool mipmaps = true;

private:
    std::string name_;
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    uint64_t revision_ = 1;
    uint64_t id_;
};

using TextureRef = std::shared_ptr<Texture>;

}  // namespace zen
