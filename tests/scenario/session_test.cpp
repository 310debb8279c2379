// The game as a platform that paces frames itself drives it: started once, stepped a frame at a time,
// finished. It must end exactly as the desktop binary's own loop ends the same run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/replay.hpp"
#include "app/session.hpp"
#include "game/profile/ProfileSchema.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;
using namespace zen;
using app::Session;

namespace {

fs::path freshDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("zentra-session-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The autopilot's summary: the one line of output that is a JSON object starting with "mode".
std::string summaryIn(const std::string& output) {
    std::istringstream lines(output);
    std::string line, found;
    while (std::getline(lines, line))
        if (line.rfind("{\"mode\":", 0) == 0) found = line;
    return found;
}

class SessionSteps : public ::testing::Test {
protected:
    void TearDown() override { profile::useStore(nullptr); }  // the session left its profile in place
};

}  // namespace

TEST_F(SessionSteps, SteppedFrameByFrameAStoryLevelEndsWithTheBinarysStatusAndSummary) {
    if (test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
    const fs::path dir = freshDir("story");

    app::Options options;
    options.headless = true;
    options.autopilot = app::AutopilotMode::Story;
    options.seed = 2;
    options.profile = (dir / "stepped.db").string();
    options.pacedByPlatform = true;
    int status = -1;
    testing::internal::CaptureStdout();
    std::unique_ptr<Session> session = Session::start(options, status);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(status, 0);
    int64_t frames = 0;
    while (session->frame()) ++frames;
    EXPECT_FALSE(session->frame()) << "an ended session stays ended";
    const int stepped = session->finish();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(session->finish(), stepped) << "finishing again changes nothing";
    session.reset();

    const auto binary = test::runZentra("--headless --autopilot story --seed 2 --profile " +
                                        test::shellQuote((dir / "looped.db").string()));
    const std::string summary = summaryIn(output);
    ASSERT_FALSE(summary.empty()) << output;
    EXPECT_NE(summary.find("\"result\":\"won\""), std::string::npos) << summary;
    EXPECT_EQ(summary, summaryIn(binary.output));
    EXPECT_EQ(stepped, binary.status) << binary.output;
    EXPECT_GT(frames, 60);
}

TEST_F(SessionSteps, StartRefusalsComeBackAsAStatusWithoutASession) {
    const fs::path dir = freshDir("refused");
    struct Case {
        const char* what;
        app::Options options;
        int status;
    };
    app::Options shot;
    shot.headless = true;
    shot.screenshot = (dir / "s.png").string();
    app::Options noScene;
    noScene.headless = true;
    noScene.scene = "NoSuchScene";
    noScene.profile = (dir / "p.db").string();
    app::Options noReplay;
    noReplay.headless = true;
    noReplay.replay = (dir / "missing.zrp").string();
    for (const Case& c : {Case{"a screenshot without a window", shot, 2}, Case{"an unknown scene", noScene, 2},
                          Case{"a replay that is not there", noReplay, 2}}) {
        int status = 0;
        EXPECT_EQ(Session::start(c.options, status), nullptr) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
}

// A page that is closed mid-game stops the session from outside: the recording is still closed, as the
// recording of a window closed by the player.
TEST_F(SessionSteps, FinishedBeforeTheGameEndsTheRecordingEndsAsAClosedWindow) {
    const fs::path dir = freshDir("record");
    app::Options options;
    options.headless = true;
    options.seed = 7;
    options.profile = (dir / "p.db").string();
    options.record = (dir / "s.zrp").string();
    int status = -1;
    std::unique_ptr<Session> session = Session::start(options, status);
    ASSERT_NE(session, nullptr);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(session->frame());
    EXPECT_EQ(session->finish(), 0);
    EXPECT_FALSE(session->frame());
    session.reset();

    std::string error;
    const auto replay = app::ReplayReader::open(*options.record, error);
    ASSERT_NE(replay, nullptr) << error;
    EXPECT_EQ(replay->frameCount(), 10);
    ASSERT_TRUE(replay->ending().has_value());
    EXPECT_EQ(replay->ending()->how, app::SessionEnd::WindowClosed);
    EXPECT_EQ(replay->ending()->frames, 10);
}
