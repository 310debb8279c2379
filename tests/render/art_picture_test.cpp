// The store-page shots, staged through the real binary (zentra --shot), judged where a check can see the
// look: a character's outline is a figure with limbs, not a box; each arena mid-match and each gun in the
// hands is a picture of its own. Skips (never fails) on a machine that cannot make a GL context.
// The pictures stay in $ZENTRA_RENDER_OUT, else the temp folder, for looking at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/picture.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;
using zen::test::Picture;
using zen::test::runZentra;
using zen::test::shellQuote;

namespace {

// Small pictures: a shot is a second or so of play, the tables make a few dozen of them.
constexpr const char* kSize = "480x270";

fs::path shotFolder() {
    const char* env = std::getenv("ZENTRA_RENDER_OUT");
    const fs::path dir = env ? fs::path(env) / "shots" : fs::temp_directory_path() / "zentra_art_shots";
    fs::create_directories(dir);
    return dir;
}

// Stages `shot` into a picture; false (with the test skipped or failed) when it could not.
bool stage(const std::string& shot, Picture& picture) {
    if (zen::test::zentraBinary().empty()) {
        ADD_FAILURE() << "ZENTRA_BINARY is not set (run through ctest)";
        return false;
    }
    std::string file = shot;
    for (char& c : file)
        if (c == ':' || c == '+' || c == ' ') c = '_';
    const fs::path png = shotFolder() / (file + ".png");
    const fs::path profile = fs::temp_directory_path() / ("zentra-art-" + std::to_string(::getpid()) + ".db");
    const auto r = runZentra("--shot " + shellQuote(shot) + " --seed 1 --size " + kSize + " --screenshot " +
                             shellQuote(png.string()) + " --profile " + shellQuote(profile.string()));
    if (r.status == 3 && r.output.find("could not open a window") != std::string::npos) return false;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(profile)) << "a shot only reads the profile; it never makes one";
    return r.status == 0 && picture.load(png.string());
}

bool noWindow() {
    // The first stage tells: a machine without GL cannot open the offscreen window at all.
    const auto r = runZentra("--shot mapshop --size 64x64 --screenshot /dev/null");
    return r.status == 3 && r.output.find("could not open a window") != std::string::npos;
}

// The mean difference of two pictures' channels, 0..255, over a region given in fractions.
double difference(const Picture& a, const Picture& b, float x0, float y0, float x1, float y1) {
    double sum = 0;
    int n = 0;
    for (float fy = y0; fy < y1; fy += 0.01f)
        for (float fx = x0; fx < x1; fx += 0.005f) {
            const glm::ivec3 d = glm::abs(a.at(fx, fy) - b.at(fx, fy));
            sum += (d.r + d.g + d.b) / 3.0;
            ++n;
        }
    return sum / std::max(n, 1);
}

// How a figure fills its own screen rectangle, over a plain backdrop: the share of the rectangle's
// pixels that are the figure's.
struct Outline {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int pixels = 0;
    double fill() const { return pixels / std::max(1.0, double(x1 - x0 + 1) * double(y1 - y0 + 1)); }
};

Outline outline(const Picture& p) {
    Outline o;
    const glm::ivec3 backdrop = p.at(0.01f, 0.01f);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
            const glm::ivec3 c{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
            const glm::ivec3 d = glm::abs(c - backdrop);
            if (d.r + d.g + d.b < 90) continue;
            ++o.pixels;
            o.x0 = std::min(o.x0, x);
            o.y0 = std::min(o.y0, y);
            o.x1 = std::max(o.x1, x);
            o.y1 = std::max(o.y1, y);
        }
    return o;
}

// A box body with a ball head fills most of its rectangle; a figure with its arms and legs apart, and
// a neck, a waist and hands, leaves the gaps between them to the backdrop.
constexpr double kMostFill = 0.60;

TEST(ArtPicture, ACharacterOutlineIsAFigureNotABox) {
    if (noWindow()) GTEST_SKIP() << "no GL context here";
    for (const char* shot : {"soldier-silhouette", "zombie-silhouette"}) {
        SCOPED_TRACE(shot);
        Picture p;
        ASSERT_TRUE(stage(shot, p));
        const Outline o = outline(p);
        std::printf("[ measure  ] %s: %d pixels, a %dx%d rectangle, %.0f%% filled\n", shot, o.pixels, o.x1 - o.x0 + 1,
                    o.y1 - o.y0 + 1, 100 * o.fill());
        ASSERT_GT(o.pixels, p.width * p.height / 100) << "the character is in view";
        EXPECT_GT(o.x0, 0) << "the whole body is in the picture";
        EXPECT_LT(o.x1, p.width - 1);
        EXPECT_GT(o.y0, 0);
        EXPECT_LT(o.y1, p.height - 1);
        EXPECT_LT(o.fill(), kMostFill) << "the outline fills its rectangle like a box";
    }
}

// Every pair of pictures in `shots` differs by at least `least` on average over the region.
void eachLooksLikeItself(const std::vector<std::string>& shots, float x0, float y0, float x1, float y1, double least) {
    std::vector<Picture> pictures(shots.size());
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(shots[i]);
        ASSERT_TRUE(stage(shots[i], pictures[i]));
        EXPECT_GT(pictures[i].colours(7), 40u) << "a lit, textured picture";
    }
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j) {
            const double d = difference(pictures[i], pictures[j], x0, y0, x1, y1);
            std::printf("[ measure  ] %s / %s: %.1f\n", shots[i].c_str(), shots[j].c_str(), d);
            EXPECT_GT(d, least) << shots[i] << " and " << shots[j] << " look alike";
        }
}

TEST(ArtPicture, EachArenaMidMatchIsAPictureOfItsOwn) {
    if (noWindow()) GTEST_SKIP() << "no GL context here";
    eachLooksLikeItself({"arena:Arena", "arena:Crossmaze", "arena:Zombie Land", "arena:Desert", "arena:Dirt"}, 0, 0, 1, 1,
                        20);
}

// Each weapon the player holds is a model of its own. (The sniper with its silencer is left out: the scope is
// its default sight, so the two differ only by the can at the far end of the barrel; the weapon model tests
// check that fitted parts show.)
TEST(ArtPicture, EachGunInTheHandsIsAPictureOfItsOwn) {
    if (noWindow()) GTEST_SKIP() << "no GL context here";
    // The same view behind every one: what differs is in the hands, the lower right of the picture.
    eachLooksLikeItself({"gun:Aks", "gun:Mp5", "gun:Shotgun", "gun:Sniper", "gun:Minigun", "gun:Pistol", "gun:Launcher",
                         "gun:Knife", "gun:Grenade"},
                        0.4f, 0.4f, 1, 1, 3);
}

}  // namespace
