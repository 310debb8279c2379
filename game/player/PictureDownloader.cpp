/*
 * Carries a picture from request to texture. A requester calls fetch on the current downloader and
 * gets a PictureDownload that it polls; the network version passes the transfer to its
 * HttpDownloader and fills that object during pump(), so without pumping nothing arrives. The
 * headless version returns one that has already failed. Decoding is a separate step the requester
 * takes with the finished bytes, and it checks their size again.
 */
#include "game/player/PictureDownloader.hpp"

#include "engine/platform/log.hpp"
#include "engine/platform/services.hpp"
#include "engine/render/png.hpp"

namespace zen {

// The first outcome stands: succeed, fail and cancel each act on a Pending download alone. A
// transfer that completes after its requester cancelled changes nothing, and its bytes are
// dropped.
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

}  // namespace

// Don't keep the reference across an install(), which may release the last owner of this
// downloader.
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

// Sweeps before it pumps, so a download given up since the last pump is cancelled before results
// are handed out. One that finishes in this pump keeps its flight until the next sweep, and
// inFlight() counts it until then.
void HttpPictureDownloader::pump() {
    std::erase_if(flights_, [this](const Flight& f) {
        const std::shared_ptr<PictureDownload> d = f.download.lock();
        if (d && d->state() == PictureDownload::State::Pending) return false;
        http_.cancel(f.id);  // given up by its requester, or already delivered (then a no-op)
        return true;
    });
    http_.pump();
}

// Holds its own shared reference, so endFrame() still has a downloader to pump after another was
// installed, and the destructor can compare addresses.
NetworkPictures::NetworkPictures() : downloader_(std::make_shared<HttpPictureDownloader>()) {
    PictureDownloader::install(downloader_);
}

NetworkPictures::~NetworkPictures() {
    // Another world may have installed its own since; leave that one alone.
    if (&PictureDownloader::current() == downloader_.get()) PictureDownloader::install(nullptr);
}

bool pictureSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
    return imageHeaderSize(bytes, width, height);
}

TextureRef decodePicture(const std::vector<uint8_t>& bytes, const PictureLimits& limits, const std::string& name) {
    if (bytes.empty() || bytes.size() > limits.maxBytes) {
        log::warn("picture '{}': {} bytes is outside 1..{}; ignored", name, bytes.size(), limits.maxBytes);
        return nullptr;
    }
    return decodeBoundedImage(bytes, name, limits.maxDimension);
}

}  // namespace zen
