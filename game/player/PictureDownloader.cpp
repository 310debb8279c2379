#include "game/player/PictureDownloader.hpp"

#include <stb_image.h>

#include <algorithm>
#include <limits>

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

bool isPngOrJpeg(const std::vector<uint8_t>& b) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const uint8_t kJpeg[3] = {0xff, 0xd8, 0xff};
    return (b.size() >= 8 && std::equal(kPng, kPng + 8, b.begin())) ||
           (b.size() >= 3 && std::equal(kJpeg, kJpeg + 3, b.begin()));
}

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
    while (at + 12 <= b.size()) {
        const uint32_t length = bigEndian32(&b[at]);
        if (length > b.size() - at - 12) return false;
        const uint8_t* type = &b[at + 4];
        const uint8_t* data = &b[at + 8];
        const bool first = at == 8;
        if (first != std::equal(type, type + 4, "IHDR")) return false;  // no header, or a second one
        if (first) {
            if (length != 13) return false;
            const uint64_t w = bigEndian32(data), h = bigEndian32(data + 4);
            const unsigned depth = data[8], colour = data[9], interlaced = data[12];
            static const unsigned kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            if (colour > 6 || kChannels[colour] == 0 || depth == 0 || depth > 16) return false;
            const uint64_t bitsPerPixel = uint64_t{kChannels[colour]} * depth;
            auto rows = [&](uint64_t pw, uint64_t ph) { return pw && ph ? ph * (1 + (pw * bitsPerPixel + 7) / 8) : 0; };
            if (!interlaced) {
                expected = rows(w, h);
            } else {
                // The seven passes of the interlaced layout: start and step, across and down.
                static const unsigned kPass[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                                     {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
                for (const auto& p : kPass)
                    expected += rows(w > p[0] ? (w - p[0] + p[1] - 1) / p[1] : 0, h > p[2] ? (h - p[2] + p[3] - 1) / p[3] : 0);
            }
        } else if (std::equal(type, type + 4, "IDAT")) {
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::equal(type, type + 4, "IEND")) {
            break;
        }
        at += 12 + size_t{length};
    }
    if (compressed.empty() || expected == 0 || expected > uint64_t{std::numeric_limits<int>::max() - 1} ||
        compressed.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    // One byte of room past the expected size tells "fits exactly" from "goes on".
    std::vector<char> out(static_cast<size_t>(expected) + 1);
    const int n = stbi_zlib_decode_buffer(out.data(), static_cast<int>(out.size()),
                                          reinterpret_cast<const char*>(compressed.data()),
                                          static_cast<int>(compressed.size()));
    return n >= 0 && static_cast<uint64_t>(n) <= expected;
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

std::shared_ptr<PictureDownload> HttpPictureDownloader::fetch(const std::string& url, const PictureLimits& limits) {
    auto download = std::make_shared<PictureDownload>();
    HttpLimits http;
    http.maxBytes = limits.maxBytes;
    http.timeoutSeconds = limits.timeoutSeconds;
    // The callback holds the download weakly: a requester that let go of it gets nothing delivered.
    const std::weak_ptr<PictureDownload> weak = download;
    const HttpDownloader::TransferId id = http_.get(url, http, [weak](HttpResponse&& r) {
        const std::shared_ptr<PictureDownload> d = weak.lock();
        if (!d) return;
        if (r.ok)
            d->succeed(std::move(r.body));
        else
            d->fail(std::move(r.error));
    });
    flights_.push_back(Flight{weak, id});
    return download;
}

void HttpPictureDownloader::pump() {
    std::erase_if(flights_, [this](const Flight& f) {
        const std::shared_ptr<PictureDownload> d = f.download.lock();
        if (d && d->state() == PictureDownload::State::Pending) return false;
        http_.cancel(f.id);  // given up by its requester, or already delivered (then a no-op)
        return true;
    });
    http_.pump();
}

NetworkPictures::NetworkPictures() : downloader_(std::make_shared<HttpPictureDownloader>()) {
    PictureDownloader::install(downloader_);
}

NetworkPictures::~NetworkPictures() {
    // Another world may have installed its own since; leave that one alone.
    if (&PictureDownloader::current() == downloader_.get()) PictureDownloader::install(nullptr);
}

bool pictureSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
    // The decoder reads more formats than these two; a picture from the web is only ever one of them.
    if (!isPngOrJpeg(bytes) || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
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
