// Draws the game's icons for the installable page: the home-screen icons the manifest names, the icon a
// phone's browser puts on the home screen without one, and the tab's icon.
//   zentra_icons OUT_DIR
#include <cstdio>
#include <string>

#include "content/branding/emblem.hpp"
#include "engine/render/png.hpp"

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
        if (!zen::writePng(dir + "/" + icon.file, icon.size, icon.size, zen::emblem::draw(icon.size, icon.shape)))
            return 1;
    }
    return 0;
}
