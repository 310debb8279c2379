#pragma once
// Writing pictures to disk (screenshots, render tests) and reading them, also from outside.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/texture.hpp"

namespace zen {

// RGBA8 rows from the top. Returns false, with a log line, if the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// Reads a PNG (or JPEG, BMP, TGA) file as RGBA8 rows from the top. False, with a log line, on failure.
bool readImage(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
// Decodes image file bytes held in memory (a downloaded picture) into a texture; null if they are not one.
TextureRef decodeImage(const std::vector<uint8_t>& bytes, const std::string& name);

// For pictures from outside (downloads): the width and height a PNG or JPEG header declares, read without
// decoding; false for any other bytes, other image formats included.
bool imageHeaderSize(const std::vector<uint8_t>& bytes, int& width, int& height);
// Decodes a PNG or JPEG from outside only if its header declares at most `maxDimension` a side, its packed
// data unpacks to no more than that header allows (a small header over gigabytes of zeros is refused before
// the decoder grows its buffers), and the decoded size equals the header's. Null, with a log line, otherwise.
TextureRef decodeBoundedImage(const std::vector<uint8_t>& bytes, const std::string& name, int maxDimension);

}  // namespace zen
