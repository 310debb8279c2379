/*
 * Drives the game binary through its command line and judges each run by its exit status, its
 * captured output and the files it leaves behind. Runs that play, and the help request, must exit
 * 0, while a refused option or scene must exit 2 with a message that names the problem. Tests that
 * need a profile or a replay file keep it in a directory of their own, so no state passes from one
 * test to the next. Some prepare that state in-process first, through the replay writer or the
 * preference store, and then start the game on it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/replay.hpp"
#include "engine/prefs/pref_store.hpp"
#include "support/process.hpp"

namespace fs = std::filesystem;
using zen::test::runZentra;
using zen::test::shellQuote;

namespace {
// The process id keeps test processes running side by side apart, and the removal clears what an
// earlier process with the same id left. Within one process each caller needs its own name, since
// a second call with the same one deletes the first directory.
fs::path freshDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("zentra-cli-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
}  // namespace

class AppCli : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running.
        if (zen::test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
    }
};

TEST_F(AppCli, HeadlessRunExitsZero) {
    const fs::path dir = freshDir("headless");
    const auto r = runZentra("--headless --frames 120 --profile " + shellQuote((dir / "p.db").string()));
    EXPECT_EQ(r.status, 0) << r.output;
    // The directory started out empty, so the file can only come from this run.
    EXPECT_TRUE(fs::exists(dir / "p.db"));
}

TEST_F(AppCli, BadOptionsExitTwoWithAClearMessage) {
    struct Case {
        // Passed on unquoted, so "--frames ten" arrives as an option and a separate value.
        const char* args;
        // Matched anywhere in the output, so a case need only give the telling part of the
        // message.
        const char* says;
    };
    // Values are wrong in several ways: --safe-area gets three numbers, then a negative one, then
    // five, and "Survival" shows that mode names are case-sensitive.
    const Case cases[] = {
        {"--no-such-option", "unknown option \"--no-such-option\""},
        {"--frames", "needs a value"},
        {"--frames ten", "--frames takes a whole number"},
        {"--frames -3", "--frames takes a whole number"},
        {"--seed x1", "--seed takes"},
        {"--size 12", "--size takes"},
        {"--safe-area 10,0,10", "--safe-area takes four pixel counts"},
        {"--safe-area 10,0,-1,0", "--safe-area takes four pixel counts"},
        {"--safe-area 1,2,3,4,5", "--safe-area takes four pixel counts"},
        {"--headless --scene NoSuchScene --frames 1", "no scene named \"NoSuchScene\""},
        {"--autopilot", "needs a value"},
        {"--headless --autopilot flying", "--autopilot takes survival, versus, story or story2, not \"flying\""},
        {"--headless --autopilot Survival", "--autopilot takes survival, versus, story or story2"},
        {"--headless --autopilot survival --scene Menus", "--autopilot plays from the splash"},
        {"--record", "needs a value"},
        {"--headless --replay", "needs a value"},
        {"--headless --replay s.zrp --seed 4", "--replay plays the session recorded in its file"},
        {"--replay s.zrp --size 800x600", "cannot be combined with --size"},
        {"--headless --replay s.zrp --autopilot story", "cannot be combined with --autopilot"},
        {"--headless --record a.zrp --replay s.zrp", "cannot be combined with --record"},
        {"--export-profile x.db --record a.zrp", "--export-profile runs instead of the game and cannot be combined with --record"},
        // A wrong shot lists every shot there is, one to a line.
        {"--shot arena:Nowhere --screenshot x.png", "no shot named \"arena:Nowhere\"; the shots are:\n  arena:Arena\n"},
        {"--shot gun:Knife+silencer --screenshot x.png", "\n  gun:Sniper+silencer+scope\n"},
        {"--shot soldier", "--shot needs --screenshot PATH"},
        {"--shot soldier --screenshot x.png --frames 9", "--shot stages its own scene and frames"},
    };
    for (const Case& c : cases) {
        const auto r = runZentra(c.args);
        // EXPECT lets the remaining cases run after a failure, and the printed arguments tell
        // which one failed.
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST_F(AppCli, GarbageProfileIsMovedAsideAndAFreshStoreIsUsed) {
    const fs::path dir = freshDir("garbage");
    const fs::path profile = dir / "profile.db";
    {
        std::mt19937 rng(1234);
        // The enclosing block closes the stream, so all 8192 bytes are written out before the game
        // opens the file.
        std::ofstream out(profile, std::ios::binary);
        for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(rng() & 0xff));
    }
    const auto r = runZentra("--headless --frames 10 --profile " + shellQuote(profile.string()));
    EXPECT_EQ(r.status, 0) << r.output;
    int asideCount = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("profile.db.corrupt-", 0) == 0) {
            ++asideCount;
            // An unchanged size shows the unreadable file was kept whole, not truncated or
            // rewritten.
            EXPECT_EQ(fs::file_size(entry.path()), 8192u);
        }
    EXPECT_EQ(asideCount, 1);
    // What is at the path now is a SQLite database.
    std::ifstream in(profile, std::ios::binary);
    // SQLite's header string is 16 bytes with its closing NUL; 15 leaves that out. A shorter file
    // would leave zeros here and fail the comparison.
    std::string magic(15, '\0');
    in.read(magic.data(), 15);
    EXPECT_EQ(magic, "SQLite format 3");
}

// A scene name comes from the command line or from a replay file, so it may hold any byte; printed as it
// is, an escape sequence in it would rewrite the player's terminal.
TEST_F(AppCli, UnknownSceneNamesArePrintedEscaped) {
    const fs::path dir = freshDir("scene-name");
    const std::string hostile = "Menus\x1b]0;owned\x07\x1b[2J\r\"x";
    // Control bytes become \x and two lowercase hex digits, so the carriage return (13) shows as
    // \x0d; the quote gains a backslash and printable characters stay as they are.
    const std::string shown = "Menus\\x1b]0;owned\\x07\\x1b[2J\\x0d\\\"x";

    const auto direct = runZentra("--headless --frames 1 --profile " + shellQuote((dir / "p.db").string()) +
                                  " --scene " + shellQuote(hostile));
    EXPECT_EQ(direct.status, 2) << direct.output;

    zen::app::ReplaySession session;
    session.scene = hostile;
    std::string error;
    const std::string file = (dir / "hostile.zrp").string();
    auto writer = zen::app::ReplayWriter::create(file, session, error);
    ASSERT_TRUE(writer) << error;
    // The file has to be finished before the game replays it; without it the second run would
    // prove nothing about the name.
    ASSERT_TRUE(writer->finish({}));
    const auto replayed = runZentra("--headless --replay " + shellQuote(file));
    EXPECT_EQ(replayed.status, 2) << replayed.output;

    for (const auto* r : {&direct, &replayed}) {
        EXPECT_NE(r->output.find("no scene named \"" + shown + "\""), std::string::npos) << r->output;
        // Checked apart from the escaped text, because the raw name could still be printed
        // elsewhere in the output.
        EXPECT_EQ(r->output.find('\x1b'), std::string::npos) << "an escape byte reached the terminal";
        EXPECT_EQ(r->output.find('\x07'), std::string::npos);
    }
}

// Two games on one profile: the second plays on it without writing, and says so; the first keeps its
// profile to itself.
TEST_F(AppCli, ASecondGameOnAProfileInUseWritesNothingAndSaysSo) {
    const fs::path dir = freshDir("second-game");
    const std::string profile = (dir / "p.db").string();
    // Stays open until the test ends, which is what makes the profile in use while the game runs.
    auto first = zen::SqlitePrefStore::open(profile);
    first->setInt("FirstRun2", 3);
    first->setInt("Cash", 321);
    const auto r = runZentra("--headless --frames 30 --profile " + shellQuote(profile));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("is in use"), std::string::npos) << r.output;
    // This test never sets "Next", so finding it would mean the other game had written here.
    EXPECT_FALSE(first->hasKey("Next")) << "the second game wrote to the first one's profile";
    EXPECT_EQ(first->getInt("Cash"), 321);
}

TEST_F(AppCli, HelpPrintsUsage) {
    const auto r = runZentra("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("--headless"), std::string::npos);
}
