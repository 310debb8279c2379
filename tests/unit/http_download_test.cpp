// Downloads over a real socket: a tiny HTTP server on 127.0.0.1 serves pictures, junk, redirects, endless
// and stalled bodies, and the downloader must keep to its limits and deliver only through its pump.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/platform/http_download.hpp"
#include "engine/render/png.hpp"
#include "game/player/PictureDownloader.hpp"
#include "player_fixture.hpp"

using namespace zen;
using namespace zen::test;
using namespace std::chrono_literals;

namespace {

std::vector<uint8_t> pngBytes(int w, int h) {
    const std::string path = testing::TempDir() + "http_pic_" + std::to_string(::getpid()) + ".png";
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4), 90);
    EXPECT_TRUE(writePng(path, w, h, rgba));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

bool sendAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
bool sendText(int fd, const std::string& s) { return sendAll(fd, s.data(), s.size()); }

// One thread accepts; each connection gets its own thread, so a stalled answer holds up nobody else.
// Every answer closes its connection, so each request is one connection.
class TestServer {
public:
    using Route = std::function<void(int fd)>;

    TestServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;  // any free port
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listener_, 32), 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~TestServer() {
        stopping_ = true;
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            const std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (std::thread& t : workers) t.join();
        ::close(listener_);
    }

    void route(const std::string& path, Route r) { routes_[path] = std::move(r); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    bool stopping() const { return stopping_; }

    std::atomic<int> requests{0};
    std::atomic<int> hangUps{0};  // stalled answers whose client went away

    // Waits, without answering, until the client hangs up or the server stops.
    void stall(int fd) {
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char c;
                if (::recv(fd, &c, 1, 0) <= 0) {
                    ++hangUps;
                    return;
                }
            }
        }
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            const std::lock_guard lock(mutex_);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }
    void serve(int fd) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        const size_t start = request.find(' ') + 1, end = request.find(' ', start);
        if (start != 0 && end != std::string::npos) {
            ++requests;
            auto it = routes_.find(request.substr(start, end - start));
            if (it != routes_.end())
                it->second(fd);
            else
                sendText(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot here\n");
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::map<std::string, Route> routes_;  // filled before any request
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

std::string head(const std::string& status, const std::string& fields) {
    return "HTTP/1.1 " + status + "\r\n" + fields + "Connection: close\r\n\r\n";
}

// The routes the tests share. Bodies past the limit are streamed until the client stops reading;
// `streamed` counts what the server got out, so a test can see the client hung up early.
struct Site {
    TestServer server;
    std::vector<uint8_t> picture = pngBytes(16, 12);
    std::atomic<size_t> streamed{0};
    static constexpr size_t kEndless = 64u * 1024u * 1024u;

    void stream(int fd, size_t total) {
        const std::vector<char> chunk(64 * 1024, 'x');
        for (size_t sent = 0; sent < total && !server.stopping(); sent += chunk.size()) {
            if (!sendAll(fd, chunk.data(), chunk.size())) return;
            streamed += chunk.size();
        }
    }

    Site() {
        server.route("/pic.png", [this](int fd) {
            sendText(fd, head("200 OK", "Content-Type: image/png\r\nContent-Length: " +
                                            std::to_string(picture.size()) + "\r\n"));
            sendAll(fd, picture.data(), picture.size());
        });
        server.route("/page.html", [](int fd) {
            sendText(fd, head("200 OK", "Content-Type: text/html\r\nContent-Length: 14\r\n") + "<html></html>\n");
        });
        server.route("/to-pic", [](int fd) { sendText(fd, head("302 Found", "Location: /pic.png\r\nContent-Length: 0\r\n")); });
        server.route("/to-file", [](int fd) {
            sendText(fd, head("302 Found", "Location: file:///etc/passwd\r\nContent-Length: 0\r\n"));
        });
        server.route("/to-ftp", [this](int fd) {
            sendText(fd, head("301 Moved Permanently",
                              "Location: ftp://127.0.0.1:" + std::to_string(server.port()) + "/pic.png\r\nContent-Length: 0\r\n"));
        });
        server.route("/loop", [](int fd) { sendText(fd, head("302 Found", "Location: /loop\r\nContent-Length: 0\r\n")); });
        server.route("/announced-big", [this](int fd) {
            sendText(fd, head("200 OK", "Content-Length: " + std::to_string(3u * 1024u * 1024u) + "\r\n"));
            stream(fd, 3u * 1024u * 1024u);
        });
        server.route("/endless", [this](int fd) {  // no length at all: the body ends when the connection does
            sendText(fd, "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n\r\n");
            stream(fd, kEndless);
        });
        server.route("/lying-length", [this](int fd) {  // a small length, overridden by chunked framing
            sendText(fd, head("200 OK", "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n"));
            const std::string chunk = "10000\r\n" + std::string(0x10000, 'y') + "\r\n";
            for (size_t sent = 0; sent < kEndless && !server.stopping(); sent += 0x10000) {
                if (!sendText(fd, chunk)) return;
                streamed += 0x10000;
            }
        });
        server.route("/slow", [this](int fd) { server.stall(fd); });
    }
};

struct Outcome {
    std::optional<HttpResponse> response;
};

// Pumps until every outcome has arrived or a few real seconds have passed.
void pumpUntil(HttpDownloader& http, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        http.pump();
        std::this_thread::sleep_for(2ms);
    }
}

}  // namespace

TEST(HttpDownload, KeepsToItsLimitsAndReportsWhyATransferFailed) {
    Site site;
    HttpDownloader http;
    const HttpLimits limits{2u * 1024u * 1024u, 2.0, 4};
    struct Case {
        const char* path;
        double timeout;
        const char* error;  // empty: succeeds
        bool decodes;
    };
    const Case cases[] = {
        {"/pic.png", 2.0, "", true},
        {"/to-pic", 2.0, "", true},
        {"/page.html", 2.0, "", false},
        {"/missing.png", 2.0, "HTTP 404", false},
        {"/announced-big", 2.0, "larger than 2097152 bytes", false},
        {"/endless", 2.0, "larger than 2097152 bytes", false},
        {"/lying-length", 2.0, "larger than 2097152 bytes", false},
        {"/to-file", 2.0, "not http or https", false},
        {"/to-ftp", 2.0, "not http or https", false},
        {"/loop", 2.0, "more than 4 redirects", false},
        {"/slow", 0.3, "timed out after 0.3 s", false},
    };
    std::vector<Outcome> outcomes(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        HttpLimits l = limits;
        l.timeoutSeconds = cases[i].timeout;
        http.get(site.server.url(cases[i].path), l, [&outcomes, i](HttpResponse&& r) { outcomes[i].response = std::move(r); });
    }
    // Nothing arrives except through the pump.
    std::this_thread::sleep_for(50ms);
    for (const Outcome& o : outcomes) EXPECT_FALSE(o.response);
    pumpUntil(http, [&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.response.has_value(); });
    });
    EXPECT_EQ(http.pending(), 0u);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(outcomes[i].response);
        const HttpResponse& r = *outcomes[i].response;
        EXPECT_EQ(r.ok, *c.error == '\0') << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_LE(r.body.size(), limits.maxBytes);
        if (!r.ok) {
            EXPECT_TRUE(r.body.empty());
        }
        log::Capture quiet;
        EXPECT_EQ(decodePicture(r.body, PictureLimits{}, "pfp") != nullptr, c.decodes);
    }
    EXPECT_EQ(outcomes[0].response->body, site.picture);
    // The endless bodies were cut off near the limit, not read to their end.
    EXPECT_LT(site.streamed.load(), Site::kEndless);
}

TEST(HttpDownload, RefusesAddressesOtherThanHttpBeforeAnyTransfer) {
    Site site;
    HttpDownloader http;
    const std::string bad[] = {
        "ftp://127.0.0.1:" + std::to_string(site.server.port()) + "/pic.png",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "gopher://127.0.0.1/",
        "http://user:secret@127.0.0.1:" + std::to_string(site.server.port()) + "/pic.png",
        "http:///pic.png",
        "http://127.0.0.1/a b.png",
        "",
    };
    std::vector<Outcome> outcomes(std::size(bad));
    for (size_t i = 0; i < std::size(bad); ++i) {
        EXPECT_FALSE(HttpDownloader::refusal(bad[i]).empty()) << bad[i];
        http.get(bad[i], HttpLimits{}, [&outcomes, i](HttpResponse&& r) { outcomes[i].response = std::move(r); });
        EXPECT_FALSE(outcomes[i].response);  // never from inside get()
    }
    EXPECT_EQ(http.pump(), std::size(bad));
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(bad[i]);
        ASSERT_TRUE(outcomes[i].response);
        EXPECT_FALSE(outcomes[i].response->ok);
        EXPECT_EQ(outcomes[i].response->error.rfind("refused: ", 0), 0u) << outcomes[i].response->error;
    }
    EXPECT_EQ(site.server.requests.load(), 0);
    EXPECT_TRUE(HttpDownloader::refusal("HTTPS://pictures.example/me.png?size=64").empty());
}

TEST(HttpDownload, ACancelledOrAbandonedTransferDeliversNothingAndHangsUp) {
    Site site;
    auto waitFor = [](const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (!pred() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
        return pred();
    };
    {
        HttpDownloader http;
        bool delivered = false;
        const auto id = http.get(site.server.url("/slow"), HttpLimits{}, [&](HttpResponse&&) { delivered = true; });
        ASSERT_TRUE(waitFor([&] { return site.server.requests.load() == 1; }));
        http.cancel(id);
        EXPECT_EQ(http.pending(), 0u);
        EXPECT_TRUE(waitFor([&] { return site.server.hangUps.load() == 1; }));
        http.pump();
        EXPECT_FALSE(delivered);
        http.cancel(id);  // twice is harmless

        // Gone with a transfer in flight: the worker stops, the connection closes, no callback runs.
        http.get(site.server.url("/slow"), HttpLimits{}, [&](HttpResponse&&) { delivered = true; });
        ASSERT_TRUE(waitFor([&] { return site.server.requests.load() == 2; }));
    }
    EXPECT_TRUE(waitFor([&] { return site.server.hangUps.load() == 2; }));
}

TEST(HttpDownload, APictureReachesThePlayerOnlyWhileTheWorldHasANetwork) {
    Site site;
    {
        PlayerWorld w;
        NetworkPictures& net = w.world.addSystem<NetworkPictures>();
        Hero h = makeHero(w.world);
        h.cc->setEnabled(true);
        w.frames(1);
        auto framesUntil = [&](const std::function<bool()>& pred) {
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!pred() && std::chrono::steady_clock::now() < deadline) {
                w.frames(1);
                std::this_thread::sleep_for(1ms);
            }
        };

        h.cc->setPFP(site.server.url("/pic.png"));
        framesUntil([&] { return h.cc->pfp != nullptr; });
        ASSERT_NE(h.cc->pfp, nullptr);
        EXPECT_EQ(ivec2(h.cc->pfp->width(), h.cc->pfp->height()), ivec2(16, 12));
        const TextureRef first = h.cc->pfp;

        log::Capture logs;
        for (const char* path : {"/page.html", "/missing.png", "/endless"}) h.cc->setPFP(site.server.url(path));
        framesUntil([&] { return logs.count("the picture stays") == 3; });
        EXPECT_EQ(logs.count("the picture stays"), 3);
        EXPECT_TRUE(logs.contains("HTTP 404"));
        EXPECT_TRUE(logs.contains("larger than"));
        EXPECT_EQ(h.cc->pfp, first);

        // A character removed mid-download lets go of it; the network drops the connection.
        h.cc->setPFP(site.server.url("/slow"));
        framesUntil([&] { return net.downloader().inFlight() == 1 && site.server.hangUps.load() == 0 &&
                                 site.server.requests.load() == 5; });
        w.world.destroy(*h.root);
        framesUntil([&] { return site.server.hangUps.load() == 1; });
        EXPECT_EQ(site.server.hangUps.load(), 1);
        EXPECT_EQ(net.downloader().inFlight(), 0u);
    }
    // The world and its network are gone: back to failing every request at once.
    auto d = PictureDownloader::current().fetch(site.server.url("/pic.png"), PictureLimits{});
    EXPECT_EQ(d->state(), PictureDownload::State::Failed);
    EXPECT_EQ(site.server.requests.load(), 5);
}
