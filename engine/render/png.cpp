/*
 * Converts between encoded pictures and RGBA8 pixels, with the bodies of both stb libraries
 * compiled in here. Files go through writePng and readImage, while bytes in memory become a
 * Texture through decodeImage. decodeBoundedImage puts checks in front of that decoder, cheapest
 * first: signature and header size, then the dimension limit, then a trial inflate for PNG, and
 * after decoding a comparison with the header. Failures are logged and reported as false or null,
 * except in the header helpers, which leave the message to their caller.
 */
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
namespace {

// The size tests come first so that the comparison doesn't read past a short buffer. A match
// covers the signature only and says nothing about the bytes after it.
bool isPngOrJpeg(const std::vector<uint8_t>& b) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const uint8_t kJpeg[3] = {0xff, 0xd8, 0xff};
    return (b.size() >= 8 && std::equal(kPng, kPng + 8, b.begin())) ||
           (b.size() >= 3 && std::equal(kJpeg, kJpeg + 3, b.begin()));
}

// Each byte is widened before its shift, so the top one can't land in a signed int's sign bit.
// Bytes 0, 0, 1, 2 give 258. The caller must make sure that four bytes are there.
uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The decoder grows its inflate buffer for as long as the compressed data goes on, so two megabytes of
// zeros behind a small header would become gigabytes. Inflate once into a buffer of exactly the size the
// header allows and refuse a picture whose data does not fit it.
bool pngDataFitsHeader(const std::vector<uint8_t>& b) {
    size_t at = 8;
    std::vector<uint8_t> compressed;
    uint64_t expected = 0;
    // A chunk is a four-byte length, a four-byte type, the data and a four-byte checksum: 12 bytes
    // around the data. The checksum is not verified here.
    while (at + 12 <= b.size()) {
        const uint32_t length = bigEndian32(&b[at]);
        // The loop condition keeps this subtraction from wrapping, and comparing this way avoids
        // adding an arbitrary length to the position.
        if (length > b.size() - at - 12) return false;
        const uint8_t* type = &b[at + 4];
        const uint8_t* data = &b[at + 8];
        const bool first = at == 8;
        if (first != std::equal(type, type + 4, "IHDR")) return false;  // no header, or a second one
        if (first) {
            if (length != 13) return false;
            const uint64_t w = bigEndian32(data), h = bigEndian32(data + 4);
            const unsigned depth = data[8], colour = data[9], interlaced = data[12];
            // Indexed by the header's colour type; a zero entry marks a type that the next line
            // refuses.
            static const unsigned kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            if (colour > 6 || kChannels[colour] == 0 || depth == 0 || depth > 16) return false;
            const uint64_t bitsPerPixel = uint64_t{kChannels[colour]} * depth;
            // Each row holds one filter byte and then its pixels packed into whole bytes. At 24
            // bits per pixel, 10x4 gives 4 * (1 + 30) = 124; at 1 bit, 10 pixels round up to 2
            // bytes. An empty pass has no filter bytes either, hence the zero.
            auto rows = [&](uint64_t pw, uint64_t ph) { return pw && ph ? ph * (1 + (pw * bitsPerPixel + 7) / 8) : 0; };
            if (!interlaced) {
                expected = rows(w, h);
            } else {
                // The seven passes of the interlaced layout: start and step, across and down.
                static const unsigned kPass[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                                     {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
                // A pass takes every step-th pixel from its start, rounded up: width 10 with start
                // 4 and step 8 gives (6 + 7) / 8 = 1. The comparison with the start prevents
                // unsigned wrap on pictures too small for a pass.
                for (const auto& p : kPass)
                    expected += rows(w > p[0] ? (w - p[0] + p[1] - 1) / p[1] : 0, h > p[2] ? (h - p[2] + p[3] - 1) / p[3] : 0);
            }
        } else if (std::equal(type, type + 4, "IDAT")) {
            // One zlib stream may be split over several of these chunks, so they are joined before
            // inflating.
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::equal(type, type + 4, "IEND")) {
            break;
        }
        at += 12 + size_t{length};
    }
    // The decoder takes its sizes as int. The limit on expected is one lower so that the extra
    // byte added below still fits.
    if (compressed.empty() || expected == 0 || expected > uint64_t{std::numeric_limits<int>::max() - 1} ||
        compressed.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    // One byte of room past the expected size tells "fits exactly" from "goes on".
    std::vector<char> out(static_cast<size_t>(expected) + 1);
    const int n = stbi_zlib_decode_buffer(out.data(), static_cast<int>(out.size()),
                                          reinterpret_cast<const char*>(compressed.data()),
                                          static_cast<int>(compressed.size()));
    // A negative result means bad data or more output than the buffer holds; exactly one byte too
    // many fills the spare byte and fails the comparison. Data that comes out short passes here
    // and is left to the real decode.
    return n >= 0 && static_cast<uint64_t>(n) <= expected;
}

}  // namespace


bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Widening before multiplying keeps large dimensions from overflowing int. Bytes beyond width
    // * height * 4 are ignored.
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
    // Asking for four channels makes stb expand grey or RGB pictures to RGBA; channels receives
    // the file's own count, which isn't used. On failure rgba keeps its contents, but width and
    // height shouldn't be relied on.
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
    // The decoder takes the length as int, so a larger buffer has to be turned away before the
    // cast.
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
    // The copy relies on the Texture already holding w * h * 4 bytes. The decoder's buffer stays
    // owned by stb and is freed separately.
    std::copy(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4, t->pixels().begin());
    stbi_image_free(data);
    return t;
}

bool imageHeaderSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
    // The decoder reads more formats than these two; a picture from outside is only ever one of them.
    if (!isPngOrJpeg(bytes) || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    // Local variables keep the caller's width and height untouched unless the whole check
    // succeeds.
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

TextureRef decodeBoundedImage(const std::vector<uint8_t>& bytes, const std::string& name, int maxDimension) {
    int w = 0, h = 0;
    if (!imageHeaderSize(bytes, w, h)) {
        log::warn("picture '{}': not a PNG or JPEG picture; ignored", name);
        return nullptr;
    }
    // The limit is inclusive and applies to each side, before any memory is spent on pixels.
    if (w > maxDimension || h > maxDimension) {
        log::warn("picture '{}': {}x{} is larger than {}x{}; ignored", name, w, h, maxDimension, maxDimension);
        return nullptr;
    }
    // The signature check has passed, so there is a first byte and 0x89 means PNG. JPEG data has
    // no such trial and goes straight to the decoder.
    if (bytes[0] == 0x89 && !pngDataFitsHeader(bytes)) {
        log::warn("picture '{}': its data does not match its {}x{} header; ignored", name, w, h);
        return nullptr;
    }
    TextureRef texture = decodeImage(bytes, name);
    // The header may lie about what the data holds; trust only what came out of the decoder.
    if (texture && (texture->width() != w || texture->height() != h)) {
        log::warn("picture '{}': decoded size differs from its header; ignored", name);
        return nullptr;
    }
    return texture;
}

}  // namespace zen
