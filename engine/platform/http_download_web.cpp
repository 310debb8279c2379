// The browser build's downloader: the page has no sockets of its own, so each transfer is one fetch by the
// page (web/platform.js), read as a stream under the same byte and time limits as on the desktop. The
// addresses are checked here first, with the desktop's checks; the page reports how a transfer ended and
// pump() turns that into the same responses and words as the desktop's, callbacks running only there.
#include <emscripten.h>

#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/platform/http_checks.hpp"
#include "engine/platform/http_download.hpp"
#include "engine/platform/log.hpp"

namespace zen {
namespace {

// Mirrors `failure` in web/platform.js.
enum Failure : int { kTooLarge = 1, kTimedOut = 2, kStatus = 3, kRedirectedAway = 4, kNetwork = 5, kNotStarted = 6 };

// clang-format off
EM_JS(int, zen_http_start, (double id, const char* url, double maxBytes, double timeoutMs), {
    const p = Module.zentraPlatform;
    if (!p) return 0;
    p.http.start(id, UTF8ToString(url), maxBytes, timeoutMs);
    return 1;
});
EM_JS(int, zen_http_state, (double id), {
    const p = Module.zentraPlatform;
    return p ? p.http.state(id) : 2;
});
EM_JS(void, zen_http_info, (double id, int* out), {
    const p = Module.zentraPlatform;
    const info = p ? p.http.info(id) : { status: 0, code: 6, length: 0 };
    HEAP32[out >> 2] = info.status;
    HEAP32[(out >> 2) + 1] = info.code;
    HEAP32[(out >> 2) + 2] = info.length;
});
EM_JS(void, zen_http_take, (double id, uint8_t* into), {
    const p = Module.zentraPlatform;
    const body = p ? p.http.take(id) : null;
    if (body && into) HEAPU8.set(body, into);
});
EM_JS(void, zen_http_drop, (double id), {
    const p = Module.zentraPlatform;
    if (p) p.http.drop(id);
});
// clang-format on

}  // namespace

struct HttpDownloader::Worker {
    struct Flight {
        Done done;
        HttpLimits limits;
        bool inPage = false;  // the page is fetching it; otherwise it failed before it started
        HttpResponse refused;
    };
    std::unordered_map<TransferId, Flight> waiting;
    std::vector<TransferId> order;  // delivery in the order they were asked for, among those that ended
    TransferId nextId = 1;
};

HttpDownloader::HttpDownloader() : worker_(std::make_unique<Worker>()) {}

HttpDownloader::~HttpDownloader() {
    for (auto& [id, flight] : worker_->waiting)
        if (flight.inPage) zen_http_drop(static_cast<double>(id));
}

HttpDownloader::TransferId HttpDownloader::get(const std::string& url, const HttpLimits& limits, Done done) {
    const TransferId id = worker_->nextId++;
    Worker::Flight flight{std::move(done), limits, false, {}};
    std::string why = refusal(url);
    if (why.empty()) {
        const double timeoutMs = std::max(1.0, std::round(limits.timeoutSeconds * 1000.0));
        flight.inPage = zen_http_start(static_cast<double>(id), url.c_str(), static_cast<double>(limits.maxBytes),
                                       timeoutMs) != 0;
        if (!flight.inPage) why = "downloads are not available in this page";
    }
    if (!why.empty()) flight.refused = HttpResponse{false, 0, {}, "refused: " + why};
    worker_->waiting.emplace(id, std::move(flight));
    worker_->order.push_back(id);
    return id;
}

void HttpDownloader::cancel(TransferId id) {
    auto it = worker_->waiting.find(id);
    if (it == worker_->waiting.end()) return;
    if (it->second.inPage) zen_http_drop(static_cast<double>(id));
    worker_->waiting.erase(it);
    std::erase(worker_->order, id);
}

size_t HttpDownloader::pump() {
    // Collect first: a callback may start or cancel transfers, which changes the lists.
    std::vector<std::pair<TransferId, HttpResponse>> ended;
    for (TransferId id : worker_->order) {
        Worker::Flight& f = worker_->waiting.at(id);
        if (!f.inPage) {
            ended.emplace_back(id, std::move(f.refused));
            continue;
        }
        const double key = static_cast<double>(id);
        const int state = zen_http_state(key);
        if (state == 0) continue;
        int info[3] = {0, 0, 0};  // status, failure, body length
        zen_http_info(key, info);
        HttpResponse r;
        r.status = info[0];
        if (state == 1) {
            r.ok = true;
            r.body.resize(static_cast<size_t>(std::max(info[2], 0)));
            zen_http_take(key, r.body.data());
        } else {
            zen_http_drop(key);
            switch (info[1]) {
                case kTooLarge: r.error = http::tooLarge(f.limits.maxBytes); break;
                case kTimedOut: r.error = http::timedOut(f.limits.timeoutSeconds); break;
                case kStatus: r.error = http::serverAnswered(r.status); break;
                case kRedirectedAway: r.error = http::kRedirectedAway; break;
                case kNotStarted: r.error = "the page could not start the transfer"; break;
                default:
                    // The page is not told why: no connection, or a host on another origin that does not
                    // allow this page to read it.
                    r.error = "the browser could not fetch it (no connection, or the host does not allow this page)";
                    break;
            }
        }
        ended.emplace_back(id, std::move(r));
    }
    size_t delivered = 0;
    for (auto& [id, response] : ended) {
        auto it = worker_->waiting.find(id);
        if (it == worker_->waiting.end()) continue;  // cancelled by an earlier callback
        Done done = std::move(it->second.done);
        worker_->waiting.erase(it);
        std::erase(worker_->order, id);
        if (done) done(std::move(response));
        ++delivered;
    }
    return delivered;
}

size_t HttpDownloader::pending() const { return worker_->waiting.size(); }

std::string HttpDownloader::refusal(std::string_view url) {
    if (std::string why = http::addressRefusal(url); !why.empty()) return why;
    return http::hostRefusal(url);
}

}  // namespace zen
