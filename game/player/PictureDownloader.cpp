#include "game/player/PictureDownloader.hpp"

#include "engine/platform/log.hpp"
#include "engine/platform/services.hpp"
#include "engine/render/png.hpp"

namespace zen {

void PictureDownload::succeed(std::vector<uint8_t> bytes) {
    if (state_ != State::Pending) return;
    bytes_ = std::move(bytes);
    state_ = State::Succeeded;
}

void PictureDownload::fail(std::string why) {
    if (state_ != State::Pending) return;
    error_ = std::move(why);
    state_ = State::Failed;
}

void PictureDownload::cancel() {
    if (state_ != State::Pending) return;
    error_ = "cancelled";
    state_ = State::Cancelled;
}

namespace {

std::shared_ptr<PictureDownloader>& installed() {
    static std::shared_ptr<PictureDownloader> downloader = std::make_shared<HeadlessPictureDownloader>();
    return downloader;
}

uint32_t readBigEndian(const std::vector<uint8_t>& b, size_t at, size_t count) {
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) v = (v << 8) | b[at + i];
    return v;
}

bool pngSize(const std::vector<uint8_t>& b, int& w, int& h) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 24 || !std::equal(kSignature, kSignature + 8, b.begin())) return false;
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return false;
    const uint32_t width = readBigEndian(b, 16, 4), height = readBigEndian(b, 20, 4);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

bool jpegSize(const std::vector<uint8_t>& b, int& w, int& h) {
    if (b.size() < 4 || b[0] != 0xff || b[1] != 0xd8) return false;
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xff) return false;
        const uint8_t marker = b[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {  // no length follows
            at += 2;
            continue;
        }
        const size_t length = readBigEndian(b, at + 2, 2);
        if (length < 2) return false;
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (at + 9 > b.size()) return false;
            h = static_cast<int>(readBigEndian(b, at + 5, 2));
            w = static_cast<int>(readBigEndian(b, at + 7, 2));
            return w > 0 && h > 0;
        }
        if (marker == 0xda || marker == 0xd9) return false;  // scan data before any frame header
        at += 2 + length;
    }
    return false;
}

}  // namespace

PictureDownloader& PictureDownloader::current() { return *installed(); }

void PictureDownloader::install(std::shared_ptr<PictureDownloader> downloader) {
    installed() = downloader ? std::move(downloader) : std::make_shared<HeadlessPictureDownloader>();
}

std::shared_ptr<PictureDownload> HeadlessPictureDownloader::fetch(const std::string& /*url*/,
                                                                  const PictureLimits& /*limits*/) {
    auto download = std::make_shared<PictureDownload>();
    download->fail("no network access in this build");
    return download;
}

bool isPictureAddress(const std::string& url) { return AppServices::isWebAddress(url); }

bool pictureSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
    return pngSize(bytes, width, height) || jpegSize(bytes, width, height);
}

TextureRef decodePicture(const std::vector<uint8_t>& bytes, const PictureLimits& limits, const std::string& name) {
    if (bytes.empty() || bytes.size() > limits.maxBytes) {
        log::warn("picture '{}': {} bytes is outside 1..{}; ignored", name, bytes.size(), limits.maxBytes);
        return nullptr;
    }
    int w = 0, h = 0;
    if (!pictureSize(bytes, w, h)) {
        log::warn("picture '{}': not a PNG or JPEG picture; ignored", name);
        return nullptr;
    }
    if (w > limits.maxDimension || h > limits.maxDimension) {
        log::warn("picture '{}': {}x{} is larger than {}x{}; ignored", name, w, h, limits.maxDimension,
                  limits.maxDimension);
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
