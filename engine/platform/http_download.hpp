#pragma once
// Small downloads over http and https (pictures a player points the game at). Addresses and bytes come
// from outside, so every transfer is bounded: only http and https, also after a redirect; a few redirects;
// a byte limit enforced while receiving; a real-time limit; TLS certificates verified; no cookies, no
// user names or passwords. Transfers run on one worker thread; their results reach the owner only through
// pump(), which the owner calls on its own (main) thread, so callbacks never race the frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zen {

struct HttpLimits {
    size_t maxBytes = 2u * 1024u * 1024u;
    double timeoutSeconds = 10.0;  // real seconds, from the start of the transfer to its last byte
    long maxRedirects = 4;
};

struct HttpResponse {
    bool ok = false;
    long status = 0;  // the last HTTP status seen, 0 when none arrived
    std::vector<uint8_t> body;
    std::string error;  // why it failed; empty when ok
};

class HttpDownloader {
public:
    using TransferId = uint64_t;
    using Done = std::function<void(HttpResponse&&)>;

    HttpDownloader();
    // Drops every transfer (no callback runs) and joins the worker.
    ~HttpDownloader();
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // Starts fetching `url`. `done` runs exactly once, inside a later pump(), unless the transfer is
    // cancelled first. An address this downloader will not fetch fails without touching the network.
    TransferId get(const std::string& url, const HttpLimits& limits, Done done);
    // The owner no longer wants the result: `done` will not run and the worker drops the connection.
    void cancel(TransferId id);
    // Runs the callbacks of the transfers that ended since the last call. Returns how many ran.
    size_t pump();
    // Transfers started and neither delivered nor cancelled yet.
    size_t pending() const;

    // Why `url` is refused before any transfer, or empty when it may be fetched: an http or https address
    // with a host, without a user name or password, spaces or control bytes.
    static std::string refusal(std::string_view url);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace zen
