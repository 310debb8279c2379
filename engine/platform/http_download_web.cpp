// The browser build's downloader. The page has no sockets of its own and no libcurl; until transfers go
// through the browser's fetch, every address is checked the same way as on the desktop and every transfer
// then fails cleanly, its callback running in a later pump() as for any other failure.
#include "engine/platform/http_download.hpp"

#include <unordered_map>
#include <utility>

#include "engine/platform/log.hpp"
#include "engine/platform/services.hpp"

namespace zen {

struct HttpDownloader::Worker {
    std::unordered_map<TransferId, Done> waiting;
    std::vector<std::pair<TransferId, HttpResponse>> ended;
    TransferId nextId = 1;
};

HttpDownloader::HttpDownloader() : worker_(std::make_unique<Worker>()) {}

HttpDownloader::~HttpDownloader() = default;

HttpDownloader::TransferId HttpDownloader::get(const std::string& url, const HttpLimits&, Done done) {
    const TransferId id = worker_->nextId++;
    worker_->waiting.emplace(id, std::move(done));
    std::string why = refusal(url);
    if (why.empty()) {
        why = "downloads are not available in the browser build yet";
        log::warn("http: {}", why);
    }
    worker_->ended.emplace_back(id, HttpResponse{false, 0, {}, "refused: " + why});
    return id;
}

void HttpDownloader::cancel(TransferId id) { worker_->waiting.erase(id); }

size_t HttpDownloader::pump() {
    std::vector<std::pair<TransferId, HttpResponse>> ended;
    ended.swap(worker_->ended);
    size_t delivered = 0;
    for (auto& [id, response] : ended) {
        auto it = worker_->waiting.find(id);
        if (it == worker_->waiting.end()) continue;  // cancelled after it ended
        Done done = std::move(it->second);
        worker_->waiting.erase(it);
        if (done) done(std::move(response));
        ++delivered;
    }
    return delivered;
}

size_t HttpDownloader::pending() const { return worker_->waiting.size(); }

std::string HttpDownloader::refusal(std::string_view url) {
    if (!AppServices::isWebAddress(url)) return "only http and https addresses without spaces are fetched";
    const size_t authority = url.find("://") + 3;
    const size_t end = url.find_first_of("/?#\\", authority);
    const std::string_view host = url.substr(authority, end == std::string_view::npos ? url.npos : end - authority);
    if (host.empty()) return "the address has no host";
    // A name or password in the address would be sent to the server; a picture never needs one.
    if (host.find('@') != std::string_view::npos) return "the address carries a user name or password";
    if (host.front() == ':' || host.front() == '.') return "the address has no host";
    return {};
}

}  // namespace zen
