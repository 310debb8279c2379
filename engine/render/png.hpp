#pragma once
// Writing pictures to disk (screenshots, render tests).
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

}  // namespace zen
