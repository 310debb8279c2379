// The profile picture: only web addresses, bounded downloads, checked pictures, the old one kept on failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/render/png.hpp"
#include "game/player/PictureDownloader.hpp"
#include "player_fixture.hpp"

using namespace zen;
using namespace zen::test;

namespace {

// Writes a picture with the engine's own encoder and reads the file back, so the decoder meets
// real PNG bytes. Each channel is 200, alpha included. The result is checked with EXPECT because
// gtest's ASSERT macros can't be used in a function that returns a value.
std::vector<uint8_t> pngBytes(int w, int h) {
    const std::string path = testing::TempDir() + "player_pfp_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4), 200);
    EXPECT_TRUE(writePng(path, w, h, rgba));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// Claims a huge picture in its header; the data behind it is junk.
std::vector<uint8_t> lyingPngHeader(uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Width and height are written most significant byte first: 60000 is 0xEA60 and becomes 00 00
    // EA 60.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
    b.insert(b.end(), {8, 6, 0, 0, 0, 1, 2, 3, 4});
    return b;
}

// A JPEG's start and frame header (one grey component) with no picture data behind it.
// A real picture whose header is rewritten to claim a smaller one: its data inflates far past what the
// header allows, which is how a few compressed megabytes become gigabytes.
std::vector<uint8_t> pngClaimingSmaller(int w, int h, uint32_t claimed) {
    std::vector<uint8_t> b = pngBytes(w, h);
    // The width starts at byte 16, after the 8-byte signature and the chunk's 4-byte length and
    // 4-byte name, and the height follows at 20. Only these eight bytes change, so the compressed
    // data still holds the full w by h picture.
    for (size_t at : {16u, 20u})
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(claimed >> (24 - 8 * i));
    return b;
}

// The height comes before the width in a JPEG frame header, so 640x480 is stored as 01 E0 02 80.
std::vector<uint8_t> jpegHeader(uint16_t w, uint16_t h) {
    return {0xff, 0xd8, 0xff, 0xe0, 0, 4, 'J', 'F', 0xff, 0xc0, 0, 11, 8, static_cast<uint8_t>(h >> 8),
            static_cast<uint8_t>(h), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), 1, 1, 0x11, 0};
}

// A whole 1x1 BMP: a picture the decoder could read, but not one the web hands out as a profile picture.
std::vector<uint8_t> bmp1x1() {
    std::vector<uint8_t> b = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                              1, 0, 24, 0};
    // The 30 listed bytes are padded with zeros to the 54 bytes of both headers. The one pixel
    // takes three bytes plus one of row padding, which makes 58, the file size given in the
    // header.
    b.resize(54, 0);
    b.insert(b.end(), {0, 0, 255, 0});
    return b;
}

// Starts nothing: it records each address and hands out a pending download that the test finishes
// by hand. The pointer is shared, so the test and the requester act on the same object. Both lists
// grow together, so an index means the same request in each.
class FakeDownloader final : public PictureDownloader {
public:
    std::vector<std::string> urls;
    std::vector<std::shared_ptr<PictureDownload>> downloads;
    std::shared_ptr<PictureDownload> fetch(const std::string& url, const PictureLimits&) override {
        urls.push_back(url);
        downloads.push_back(std::make_shared<PictureDownload>());
        return downloads.back();
    }
};

// Puts the fake in place for one scope. The destructor takes it out again even when an ASSERT
// leaves the test early, which the headless test at the end depends on, since it must meet the
// built-in downloader.
struct Installed {
    std::shared_ptr<FakeDownloader> fake = std::make_shared<FakeDownloader>();
    Installed() { PictureDownloader::install(fake); }
    ~Installed() { PictureDownloader::install(nullptr); }
};

}  // namespace

TEST(PlayerPicture, HeadersGiveTheSizeAndOnlySanePicturesDecode) {
    int w = 0, h = 0;
    EXPECT_TRUE(pictureSize(jpegHeader(640, 480), w, h));
    EXPECT_EQ(ivec2(w, h), ivec2(640, 480));

    const PictureLimits limits;
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        bool decodes;
        const char* why = "";
    };
    // The two cap cases show that the limit is on a side and not on the area: 1024x2 has 2048
    // pixels and passes, while 1025x1 has about half as many and is refused.
    const Case cases[] = {
        {"small png", pngBytes(6, 4), true},
        {"png at the cap", pngBytes(1024, 2), true},
        {"png over the cap", pngBytes(1025, 1), false},
        {"header claims a giant", lyingPngHeader(60000, 60000), false},
        {"header lies small", lyingPngHeader(4, 4), false},
        {"data inflates past its header", pngClaimingSmaller(512, 512, 8), false, "does not match its 8x8 header"},
        {"jpeg header without data", jpegHeader(8, 8), false},
        {"jpeg header over the cap", jpegHeader(2000, 8), false},
        {"another format", bmp1x1(), false},
        {"not a picture", {'<', 'h', 't', 'm', 'l', '>'}, false},
        {"empty", {}, false},
        {"too many bytes", std::vector<uint8_t>(limits.maxBytes + 1, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log::Capture logs;
        TextureRef t = decodePicture(c.bytes, limits, "pfp");
        EXPECT_EQ(t != nullptr, c.decodes);
        // A refusal must leave a log line and a success must leave none. The capture is made anew
        // for each case, so lines from an earlier refusal can't satisfy a later one.
        EXPECT_EQ(logs.lines().empty(), c.decodes);
        // The text is looked for only where the case names one; an empty reason makes the first
        // half true.
        EXPECT_TRUE(!*c.why || logs.contains(c.why));
    }
}

TEST(PlayerPicture, OnlyWebAddressesAreFetchedAndAFailureKeepsThePreviousPicture) {
    PlayerWorld w;
    Installed net;
    Hero h = makeHero(w.world);
    h.cc->setEnabled(true);
    const TextureRef previous = std::make_shared<Texture>("old", 2, 2);
    h.cc->pfp = previous;
    w.frames(1);

    log::Capture logs;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/p.png", "http://a b/p.png", ""})
        h.cc->setPFP(bad);
    w.frames(2);
    EXPECT_TRUE(net.fake->urls.empty());
    // One message for each of the five addresses, so none is dropped silently. One of them does
    // start with http but has a space in its host.
    EXPECT_EQ(logs.count("not an http or https address"), 5);

    struct Case {
        const char* label;
        std::function<void(PictureDownload&)> finish;
        bool replaced;
    };
    const Case cases[] = {
        {"network error", [](PictureDownload& d) { d.fail("connection refused"); }, false},
        {"not a picture", [](PictureDownload& d) { d.succeed({'G', 'I', 'F', '8', '9', 'a'}); }, false},
        {"too large", [](PictureDownload& d) { d.succeed(lyingPngHeader(5000, 5000)); }, false},
        {"a picture", [](PictureDownload& d) { d.succeed(pngBytes(8, 8)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts each case from the same picture, because a case that succeeds replaces it.
        h.cc->pfp = previous;
        h.cc->setPFP("https://pictures.example/me.png");
        w.frames(2);
        EXPECT_EQ(h.cc->pfp, previous);  // nothing changes while the download runs
        // Ends the request made in this round, which is the newest one in the list.
        c.finish(*net.fake->downloads.back());
        w.frames(2);
        if (c.replaced) {
            ASSERT_NE(h.cc->pfp, nullptr);
            EXPECT_NE(h.cc->pfp, previous);
            EXPECT_EQ(h.cc->pfp->width(), 8);
        } else {
            EXPECT_EQ(h.cc->pfp, previous);
        }
    }
    // One request for each case; the refused addresses above added none.
    EXPECT_EQ(net.fake->urls.size(), 4u);
}

TEST(PlayerPicture, ASlowDownloadIsGivenUpAndCancelledAfterTheTimeLimit) {
    PlayerWorld w;
    Installed net;
    Hero h = makeHero(w.world);
    h.cc->setEnabled(true);
    h.cc->pictureLimits.timeoutSeconds = 1.0;
    w.frames(1);
    log::Capture logs;
    h.cc->setPFP("http://slow.example/p.png");
    // The limit is 1 second. After 0.8 seconds the download must still be running, and after
    // another 0.4, at 1.2 in total, it must have been given up.
    w.seconds(0.8f);
    ASSERT_EQ(net.fake->downloads.size(), 1u);
    EXPECT_EQ(net.fake->downloads[0]->state(), PictureDownload::State::Pending);
    w.seconds(0.4f);
    EXPECT_EQ(net.fake->downloads[0]->state(), PictureDownload::State::Cancelled);
    EXPECT_TRUE(logs.contains("timed out"));
    EXPECT_EQ(h.cc->pfp, nullptr);

    // A character removed mid-download cancels it too.
    h.cc->setPFP("http://slow.example/q.png");
    // Lets the second request start before its owner is destroyed; without it there might be no
    // downloads[1] to look at.
    w.frames(1);
    w.world.destroy(*h.root);
    w.frames(1);
    EXPECT_EQ(net.fake->downloads[1]->state(), PictureDownload::State::Cancelled);
}

// No fake is installed here, so the request goes to the downloader that the build itself provides.
TEST(PlayerPicture, TheHeadlessBuildFailsEveryDownloadCleanly) {
    PlayerWorld w;
    Hero h = makeHero(w.world);
    h.cc->setEnabled(true);
    w.frames(1);
    log::Capture logs;
    h.cc->setPFP("https://pictures.example/me.png");
    w.frames(2);
    EXPECT_EQ(h.cc->pfp, nullptr);
    EXPECT_TRUE(logs.contains("no network access"));
}
