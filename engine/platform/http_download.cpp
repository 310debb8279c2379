#include "engine/platform/http_download.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#ifndef ZENTRA_NO_THREADS
#include <thread>
#endif
#include <unordered_map>
#include <utility>

#include "engine/platform/http_checks.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/services.hpp"

namespace zen {
namespace {

#ifndef ZENTRA_NO_THREADS
// libcurl's global set-up is not safe to race with other threads; do it once, before the first worker.
// It is never undone: tearing TLS down while another downloader might still start is worse than the few
// bytes it keeps until the process ends.
bool curlReady() {
    static const bool ready = [] {
        const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (rc != CURLE_OK) log::error("http: libcurl could not start: {}", curl_easy_strerror(rc));
        return rc == CURLE_OK;
    }();
    return ready;
}
#endif

struct Request {
    HttpDownloader::TransferId id;
    std::string url;
    HttpLimits limits;
};

// Owned by the worker thread from the moment it is started until it ends or is cancelled.
struct Transfer {
    HttpDownloader::TransferId id = 0;
    CURL* easy = nullptr;
    HttpLimits limits;
    std::vector<uint8_t> body;
    bool overLimit = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
    }
};

size_t receive(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Stop reading the moment the body would pass the limit; returning short makes libcurl abort.
    if (n > t.limits.maxBytes - t.body.size()) {
        t.overLimit = true;
        return 0;
    }
    t.body.insert(t.body.end(), data, data + n);
    return n;
}

}  // namespace

struct HttpDownloader::Worker {
    // Main thread only.
    std::unordered_map<TransferId, Done> waiting;
    TransferId nextId = 1;

    // Shared with the worker thread, under the mutex.
    std::mutex mutex;
    std::vector<Request> starts;
    std::vector<TransferId> cancels;
    std::vector<std::pair<TransferId, HttpResponse>> ended;
    bool stopping = false;

    // Worker thread only (the multi handle is also woken from the main thread, which libcurl allows).
    CURLM* multi = nullptr;
    std::unordered_map<TransferId, std::unique_ptr<Transfer>> active;
#ifndef ZENTRA_NO_THREADS
    std::thread thread;
    bool running() const { return thread.joinable(); }
    static constexpr const char* kUnavailable = "downloads are not available";
#else
    // A build without threads has no worker: every transfer fails through pump() with the reason.
    bool running() const { return false; }
    static constexpr const char* kUnavailable = "downloads are not available in this build";
#endif

    void run();
    void begin(Request&& request);
    void finish(CURLMsg& message);
    void wake() {
        if (multi) curl_multi_wakeup(multi);
    }
    void post(TransferId id, HttpResponse response) {
        const std::lock_guard lock(mutex);
        ended.emplace_back(id, std::move(response));
    }
};

void HttpDownloader::Worker::run() {
    while (true) {
        std::vector<Request> newStarts;
        std::vector<TransferId> newCancels;
        {
            const std::lock_guard lock(mutex);
            if (stopping) break;
            newStarts.swap(starts);
            newCancels.swap(cancels);
        }
        // Starts first: a transfer cancelled right after it was asked for arrives in the same batch.
        for (Request& r : newStarts) begin(std::move(r));
        for (TransferId id : newCancels) {
            auto it = active.find(id);
            if (it == active.end()) continue;
            curl_multi_remove_handle(multi, it->second->easy);
            active.erase(it);
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE) finish(*message);
        // Sleeps until a socket is ready, a libcurl timer is due, or the main thread wakes it.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
    active.clear();
}

void HttpDownloader::Worker::begin(Request&& request) {
    auto t = std::make_unique<Transfer>();
    t->id = request.id;
    t->limits = request.limits;
    t->easy = curl_easy_init();
    if (!t->easy) {
        post(request.id, HttpResponse{false, 0, {}, "could not start a transfer"});
        return;
    }
    CURL* e = t->easy;
    const long timeoutMs = std::max(1L, std::lround(t->limits.timeoutSeconds * 1000.0));
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);  // an error page is not worth reading
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, std::max(0L, t->limits.maxRedirects));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // No cookie engine: CURLOPT_COOKIEFILE stays unset.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM from a worker thread
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Refused at once when the server announces a larger body; the write callback catches the rest.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->limits.maxBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        post(request.id, HttpResponse{false, 0, {}, "could not start a transfer"});
        return;
    }
    active.emplace(request.id, std::move(t));
}

void HttpDownloader::Worker::finish(CURLMsg& message) {
    // The message does not outlive the handle's removal; read it first.
    const CURLcode rc = message.data.result;
    CURL* easy = message.easy_handle;
    Transfer* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    curl_multi_remove_handle(multi, easy);
    auto it = raw ? active.find(raw->id) : active.end();
    if (it == active.end()) return;
    const std::unique_ptr<Transfer> t = std::move(it->second);
    active.erase(it);

    HttpResponse r;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
    long redirects = 0;
    curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_COUNT, &redirects);
    if (rc == CURLE_OK && r.status >= 200 && r.status < 300) {
        r.ok = true;
        r.body = std::move(t->body);
    } else if (rc == CURLE_OK || rc == CURLE_HTTP_RETURNED_ERROR) {
        r.error = http::serverAnswered(r.status);
    } else if (t->overLimit || rc == CURLE_FILESIZE_EXCEEDED) {
        r.error = http::tooLarge(t->limits.maxBytes);
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        r.error = http::timedOut(t->limits.timeoutSeconds);
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0) {
        r.error = http::kRedirectedAway;
    } else if (rc == CURLE_TOO_MANY_REDIRECTS) {
        r.error = http::tooManyRedirects(t->limits.maxRedirects);
    } else {
        r.error = t->errorText[0] ? std::string(t->errorText) : std::string(curl_easy_strerror(rc));
    }
    post(t->id, std::move(r));
}

HttpDownloader::HttpDownloader() : worker_(std::make_unique<Worker>()) {
#ifndef ZENTRA_NO_THREADS
    if (!curlReady()) return;
    worker_->multi = curl_multi_init();
    if (!worker_->multi) {
        log::error("http: could not make a transfer set; downloads will fail");
        return;
    }
    worker_->thread = std::thread([w = worker_.get()] { w->run(); });
#endif
}

HttpDownloader::~HttpDownloader() {
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    worker_->wake();
#ifndef ZENTRA_NO_THREADS
    if (worker_->thread.joinable()) worker_->thread.join();
#endif
    if (worker_->multi) curl_multi_cleanup(worker_->multi);
}

HttpDownloader::TransferId HttpDownloader::get(const std::string& url, const HttpLimits& limits, Done done) {
    const TransferId id = worker_->nextId++;
    worker_->waiting.emplace(id, std::move(done));
    std::string why = refusal(url);
    if (why.empty() && !worker_->running()) why = Worker::kUnavailable;
    if (!why.empty()) {
        worker_->post(id, HttpResponse{false, 0, {}, "refused: " + why});
        return id;
    }
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->starts.push_back(Request{id, url, limits});
    }
    worker_->wake();
    return id;
}

void HttpDownloader::cancel(TransferId id) {
    if (worker_->waiting.erase(id) == 0) return;
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->cancels.push_back(id);
    }
    worker_->wake();
}

size_t HttpDownloader::pump() {
    std::vector<std::pair<TransferId, HttpResponse>> ended;
    {
        const std::lock_guard lock(worker_->mutex);
        ended.swap(worker_->ended);
    }
    size_t delivered = 0;
    for (auto& [id, response] : ended) {
        auto it = worker_->waiting.find(id);
        if (it == worker_->waiting.end()) continue;  // cancelled after it ended
        Done done = std::move(it->second);
        worker_->waiting.erase(it);
        // A callback may start or cancel other transfers; nothing here is held across it.
        if (done) done(std::move(response));
        ++delivered;
    }
    return delivered;
}

size_t HttpDownloader::pending() const { return worker_->waiting.size(); }

std::string HttpDownloader::refusal(std::string_view url) {
    if (std::string why = http::addressRefusal(url); !why.empty()) return why;
    CURLU* parsed = curl_url();
    if (!parsed) return "the address could not be read";
    std::string why;
    const std::string text(url);
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        why = "the address could not be read";
    } else {
        char* part = nullptr;
        if (curl_url_get(parsed, CURLUPART_HOST, &part, 0) != CURLUE_OK || !part || !*part)
            why = "the address has no host";
        curl_free(part);
        part = nullptr;
        // A name or password in the address would be sent to the server; a picture never needs one.
        if (why.empty() && curl_url_get(parsed, CURLUPART_USER, &part, 0) == CURLUE_OK)
            why = "the address carries a user name or password";
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return why;
}

}  // namespace zen
