// Renders the Showcase offscreen through the real binary and checks the picture for content where the
// scene puts it. Skips (never fails) on a machine that cannot make a GL context at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "support/picture.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;
using zen::test::Picture;
using zen::test::runZentra;
using zen::test::shellQuote;

namespace {

bool white(glm::ivec3 c) { return c.r > 225 && c.g > 225 && c.b > 225; }
bool green(glm::ivec3 c) { return c.g > 90 && c.g > c.r + 30 && c.g > c.b + 30; }
bool yellow(glm::ivec3 c) { return c.r > 180 && c.g > 150 && c.b < 130; }
bool red(glm::ivec3 c) { return c.r > 120 && c.r > c.g + 60 && c.r > c.b + 60; }
bool skyBlue(glm::ivec3 c) { return c.b > 150 && c.b > c.r + 20; }
bool dark(glm::ivec3 c) { return c.r < 90 && c.g < 90 && c.b < 100; }

class ShowcasePicture : public ::testing::Test {
protected:
    void SetUp() override {
        if (zen::test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
        dir_ = fs::temp_directory_path() / ("zentra-render-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Renders the Showcase at a size; skips the test when this machine cannot make a GL context.
    Picture render(const std::string& size) {
        const fs::path png = dir_ / ("showcase-" + size + ".png");
        const auto r = runZentra("--scene Showcase --frames 30 --size " + size + " --screenshot " +
                                 shellQuote(png.string()) + " --profile " + shellQuote((dir_ / "p.db").string()));
        Picture p;
        if (r.status == 3 && r.output.find("could not open a window") != std::string::npos) {
            skipped_ = true;
            skipReason_ = r.output;
            return p;
        }
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(p.load(png.string())) << r.output;
        return p;
    }

    fs::path dir_;
    bool skipped_ = false;
    std::string skipReason_;
};

}  // namespace

TEST_F(ShowcasePicture, ShowsTheSceneTheUiAndTheWeapon) {
    const Picture p = render("960x540");
    if (skipped_) GTEST_SKIP() << "no OpenGL context on this machine:\n" << skipReason_;
    ASSERT_EQ(p.width, 960);
    ASSERT_EQ(p.height, 540);

    // Not a blank frame: many distinct colours overall.
    EXPECT_GT(p.colours(7), 500u);

    // The sky gradient at the top, bluer above than at the horizon.
    EXPECT_TRUE(skyBlue(p.at(0.5f, 0.12f)));
    // The title text: white glyphs over the sky, in the top-left corner.
    EXPECT_GT(p.count(0.01f, 0.02f, 0.42f, 0.1f, white), 300);
    EXPECT_GT(p.count(0.01f, 0.02f, 0.42f, 0.1f, skyBlue), 300);
    // The radial fill at the top right: green where filled, the dark ring where not.
    EXPECT_GT(p.count(0.88f, 0.02f, 0.98f, 0.2f, green), 800);
    EXPECT_GT(p.count(0.88f, 0.02f, 0.98f, 0.2f, dark), 200);
    // The immediate-mode label at the bottom left: yellow text on a dark box.
    EXPECT_GT(p.count(0.01f, 0.9f, 0.25f, 0.99f, yellow), 40);
    EXPECT_GT(p.count(0.01f, 0.9f, 0.25f, 0.99f, dark), 1000);
    // The red capsule in the middle of the shape row, and the bricks to its left.
    EXPECT_GT(p.count(0.46f, 0.42f, 0.54f, 0.56f, red), 500);
    EXPECT_GT(p.count(0.22f, 0.45f, 0.34f, 0.58f, red), 500);
    // The grass ramp at the right of the row.
    EXPECT_GT(p.count(0.66f, 0.46f, 0.78f, 0.6f, green), 500);
    // The weapon at the bottom right, drawn over the floor.
    EXPECT_GT(p.count(0.7f, 0.82f, 0.9f, 0.98f, dark), 2000);
}

TEST_F(ShowcasePicture, FollowsTheRequestedSize) {
    const Picture p = render("320x240");
    if (skipped_) GTEST_SKIP() << "no OpenGL context on this machine:\n" << skipReason_;
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_TRUE(skyBlue(p.at(0.5f, 0.08f)));
}

TEST_F(ShowcasePicture, HeadlessRunsTheSceneWithoutDrawingAndRefusesScreenshots) {
    const auto ok = runZentra("--headless --scene Showcase --frames 5 --profile " + shellQuote((dir_ / "h.db").string()));
    EXPECT_EQ(ok.status, 0) << ok.output;
    const fs::path png = dir_ / "never.png";
    const auto refused = runZentra("--headless --scene Showcase --frames 5 --screenshot " + shellQuote(png.string()) +
                                   " --profile " + shellQuote((dir_ / "h.db").string()));
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("--screenshot needs a window"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(png));
}
