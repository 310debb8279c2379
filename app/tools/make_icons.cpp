// Draws the game's icons for the installable page: the home-screen icons the manifest names, the icon a
// phone's browser puts on the home screen without one, and the tab's icon.
//   zentra_icons OUT_DIR
// It is built from the emblem alone (no engine library), so the browser build draws the icons again only
// when the emblem or this list changes.
#include <cstdio>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "content/branding/emblem.hpp"

namespace {

struct Icon {
    const char* file;
    int size;
    zen::emblem::Shape shape;
};

constexpr Icon kIcons[] = {
    {"icon-192.png", 192, zen::emblem::Shape::Badge},
    {"icon-512.png", 512, zen::emblem::Shape::Badge},
    {"icon-maskable-192.png", 192, zen::emblem::Shape::Full},
    {"icon-maskable-512.png", 512, zen::emblem::Shape::Full},
    // iOS rounds the corners itself and fills transparency with black.
    {"apple-touch-icon.png", 180, zen::emblem::Shape::Full},
    {"favicon.png", 48, zen::emblem::Shape::Badge},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const Icon& icon : kIcons) {
        const std::string path = dir + "/" + icon.file;
        const auto rgba = zen::emblem::draw(icon.size, icon.shape);
        if (!stbi_write_png(path.c_str(), icon.size, icon.size, 4, rgba.data(), icon.size * 4)) {
            std::fprintf(stderr, "zentra_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
