// Renders each arena offscreen through the real binary, from its preview camera behind the objective
// screen, and checks that the world shows: lit, textured, many colours, and each arena its own look.
// Skips (never fails) on a machine that cannot make a GL context at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/render/png.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;
using zen::test::runZentra;
using zen::test::shellQuote;

namespace {

constexpr std::array<const char*, 5> kArenas = {"Arena", "Crossmaze", "Zombie Land", "Desert", "Dirt"};

struct WorldBand {
    std::set<int> colours;  // 4 bits a channel
    std::array<double, 3> mean{};
    int commonest = 0;      // pixels of the most frequent colour
    int pixels = 0;
};

// The band of the picture between the objective screen's title bar and its card, where only the world is.
WorldBand worldBand(int width, int height, const std::vector<uint8_t>& rgba) {
    WorldBand b;
    std::vector<int> histogram(4096, 0);
    for (int y = height * 16 / 100; y < height * 55 / 100; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            const int key = (rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | rgba[i + 2] >> 4;
            b.colours.insert(key);
            ++histogram[static_cast<size_t>(key)];
            for (int c = 0; c < 3; ++c) b.mean[static_cast<size_t>(c)] += rgba[i + static_cast<size_t>(c)];
            ++b.pixels;
        }
    for (double& m : b.mean) m /= std::max(1, b.pixels);
    for (int n : histogram) b.commonest = std::max(b.commonest, n);
    return b;
}

TEST(ArenaPicture, EachArenaShowsALitWorldOfItsOwnLook) {
    if (zen::test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
    const fs::path dir = fs::temp_directory_path() / ("zentra-arenas-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<WorldBand> bands;
    for (const char* arena : kArenas) {
        SCOPED_TRACE(arena);
        const fs::path png = dir / (std::string(arena) + ".png");
        // A few frames: the scene is built in the first, drawn from the preview camera after that.
        const auto r = runZentra("--scene " + shellQuote(arena) + " --frames 4 --seed 1 --size 480x270 --screenshot " +
                                 shellQuote(png.string()) + " --profile " + shellQuote((dir / "p.db").string()));
        if (r.status == 3 && r.output.find("could not open a window") != std::string::npos) {
            fs::remove_all(dir);
            GTEST_SKIP() << r.output;
        }
        ASSERT_EQ(r.status, 0) << r.output;
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(zen::readImage(png.string(), w, h, rgba)) << r.output;
        ASSERT_EQ(w, 480);
        const WorldBand b = worldBand(w, h, rgba);
        // A blank or flat frame has a handful; even the dark, foggy dusk of Zombie Land has dozens.
        EXPECT_GE(b.colours.size(), 30u) << "a textured, lit and shadowed world has many tones";
        EXPECT_LT(b.commonest, b.pixels / 3) << "no colour covers the view: not blank, not all sky or fog";
        const double brightness = (b.mean[0] + b.mean[1] + b.mean[2]) / 3;
        EXPECT_GT(brightness, 40) << "lit";
        EXPECT_LT(brightness, 235) << "not washed out";
        bands.push_back(b);
    }
    fs::remove_all(dir);
    // Each arena looks like itself: no two have nearly the same average colour.
    for (size_t i = 0; i < bands.size(); ++i)
        for (size_t j = i + 1; j < bands.size(); ++j) {
            double d = 0;
            for (size_t c = 0; c < 3; ++c) d += std::abs(bands[i].mean[c] - bands[j].mean[c]);
            EXPECT_GT(d, 12) << kArenas[i] << " and " << kArenas[j] << " look alike";
        }
}

}  // namespace
