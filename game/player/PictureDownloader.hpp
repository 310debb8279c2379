#pragma once
// Downloads of small pictures from the web (profile pictures). The address and the bytes come from
// outside, so a download is bounded in size and time, and the bytes are only decoded once their header
// says they are a PNG or JPEG of a sane size. Without a network (headless runs and the tests) the
// downloader fails every request at once, and callers keep what they had; the windowed game adds
// NetworkPictures to its world, which fetches over http and https for as long as the world lives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/platform/http_download.hpp"
#include "engine/render/texture.hpp"

namespace zen {

struct PictureLimits {
    size_t maxBytes = 2u * 1024u * 1024u;
    double timeoutSeconds = 10.0;  // real seconds; a paused game does not stretch it
    int maxDimension = 1024;       // pixels, each side
};

// One transfer in flight. The downloader fills it on the main thread (from its own pump or a callback
// posted there); the requester polls it once per frame.
class PictureDownload {
public:
    enum class State { Pending, Succeeded, Failed, Cancelled };

    State state() const { return state_; }
    bool finished() const { return state_ != State::Pending; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const std::string& error() const { return error_; }

    // Called by downloaders.
    void succeed(std::vector<uint8_t> bytes);
    void fail(std::string why);
    // Called by the requester when it gives up (time out, owner gone); a downloader drops the transfer.
    void cancel();

private:
    State state_ = State::Pending;
    std::vector<uint8_t> bytes_;
    std::string error_;
};

class PictureDownloader {
public:
    virtual ~PictureDownloader() = default;
    // Starts fetching `url`, which the caller has already checked to be an http or https address. A
    // downloader must stop reading past limits.maxBytes and fail the transfer then.
    virtual std::shared_ptr<PictureDownload> fetch(const std::string& url, const PictureLimits& limits) = 0;

    // The downloader game code uses; the headless one until the application installs another.
    static PictureDownloader& current();
    // nullptr goes back to the headless downloader.
    static void install(std::shared_ptr<PictureDownloader> downloader);
};

class HeadlessPictureDownloader final : public PictureDownloader {
public:
    std::shared_ptr<PictureDownload> fetch(const std::string& url, const PictureLimits& limits) override;
};

// Fetches over the network through the engine's downloader. Finished transfers reach their
// PictureDownload only in pump(), on the thread that calls it; a download its requester cancelled or let
// go of is dropped there too.
class HttpPictureDownloader final : public PictureDownloader {
public:
    std::shared_ptr<PictureDownload> fetch(const std::string& url, const PictureLimits& limits) override;
    void pump();
    size_t inFlight() const { return flights_.size(); }

private:
    struct Flight {
        std::weak_ptr<PictureDownload> download;
        HttpDownloader::TransferId id;
    };
    HttpDownloader http_;
    std::vector<Flight> flights_;
};

// The network for a world: installs an HttpPictureDownloader while the world lives and pumps it at the
// end of every frame, so a routine waiting on a picture sees it finished in the next frame.
class NetworkPictures final : public System {
public:
    NetworkPictures();
    ~NetworkPictures() override;
    void endFrame() override { downloader_->pump(); }
    HttpPictureDownloader& downloader() { return *downloader_; }

private:
    std::shared_ptr<HttpPictureDownloader> downloader_;
};

// Only http and https addresses without spaces or control bytes.
bool isPictureAddress(const std::string& url);

// Width and height from a PNG or JPEG header, without decoding; false for anything else (other picture
// formats included).
bool pictureSize(const std::vector<uint8_t>& bytes, int& width, int& height);

// Decodes downloaded bytes into a texture when they are a PNG or JPEG within the limits; otherwise logs why
// and returns null.
TextureRef decodePicture(const std::vector<uint8_t>& bytes, const PictureLimits& limits, const std::string& name);

}  // namespace zen
