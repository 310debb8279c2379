// A page-sized driver for the browser's picture downloads, used by web/tests/platform.test.cjs: it asks the
// game's own network downloader for each address given, pumps it once per animation frame as a world
// does, checks what arrived the way a profile picture is checked, and prints one line per address:
//   probe: <address> ok <width>x<height> <bytes>
//   probe: <address> failed: <why>
// then "probe: done". Arguments: [--max-bytes N] [--timeout SECONDS] ADDRESS...
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/player/PictureDownloader.hpp"

namespace {

struct Ask {
    std::string url;
    std::shared_ptr<zen::PictureDownload> download;
    bool told = false;
};

zen::HttpPictureDownloader* downloader = nullptr;
std::vector<Ask> asks;
zen::PictureLimits limits;

void frame() {
    downloader->pump();
    bool all = true;
    for (Ask& a : asks) {
        if (a.told) continue;
        if (!a.download->finished()) {
            all = false;
            continue;
        }
        a.told = true;
        if (a.download->state() != zen::PictureDownload::State::Succeeded) {
            std::printf("probe: %s failed: %s\n", a.url.c_str(), a.download->error().c_str());
            continue;
        }
        const zen::TextureRef picture = zen::decodePicture(a.download->bytes(), limits, "probe");
        if (picture)
            std::printf("probe: %s ok %dx%d %zu\n", a.url.c_str(), picture->width(), picture->height(),
                        a.download->bytes().size());
        else
            std::printf("probe: %s failed: not a usable picture (%zu bytes)\n", a.url.c_str(), a.download->bytes().size());
    }
    if (!all) return;
    std::printf("probe: done\n");
    emscripten_cancel_main_loop();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> urls;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--max-bytes" && i + 1 < argc)
            limits.maxBytes = std::stoul(argv[++i]);
        else if (a == "--timeout" && i + 1 < argc)
            limits.timeoutSeconds = std::stod(argv[++i]);
        else
            urls.push_back(a);
    }
    static zen::HttpPictureDownloader http;
    downloader = &http;
    for (const std::string& url : urls) asks.push_back(Ask{url, http.fetch(url, limits)});
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
