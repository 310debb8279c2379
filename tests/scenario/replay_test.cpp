// Recorded sessions through the game binary: an autopilot match recorded and played back ends with the
// identical summary line and the identical profile, headless or in a window; a file that is damaged, cut
// short, of another version or no replay at all is refused and leaves the profile as it was; a replay that
// goes another way than its recording says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <sstream>

#include "app/replay.hpp"
#include "engine/math/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace zen;
using P = PlayerPrefsManager;

namespace {

// A profile past its first run, with 500 in cash.
void seedProfile(const std::string& path, int cash = 500) {
    PlayerPrefs::setStore(SqlitePrefStore::open(path));
    P::WriteFirstRunValues(100, 638'400'000'000'000'000ULL, {});
    PlayerPrefs::setInt(P::CashPref, cash);
    PlayerPrefs::setStore(nullptr);  // closes the file
}

app::ProfileSnapshot profileAt(const std::string& path) {
    const auto store = SqlitePrefStore::open(path);
    return app::snapshotProfile(*store);
}

// The summary line, exactly as printed.
std::string summaryLine(const std::string& output) {
    std::istringstream lines(output);
    std::string line, found;
    while (std::getline(lines, line))
        if (line.rfind("{\"mode\":", 0) == 0) {
            EXPECT_TRUE(found.empty()) << "two summary lines:\n" << output;
            found = line;
        }
    return found;
}

std::string tail(const std::string& s) { return s.substr(s.size() > 3000 ? s.size() - 3000 : 0); }

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string replayArgs(const std::string& file, const std::string& profile) {
    return "--headless --replay " + test::shellQuote(file) + (profile.empty() ? "" : " --profile " + test::shellQuote(profile));
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
    }
};

}  // namespace

TEST_F(Replay, ARecordedAutopilotSurvivalMatchReplaysToTheIdenticalLineAndProfile) {
    test::TempDir dir("zentra-replay");
    const std::string played = dir.file("played.db"), copy = dir.file("copy.db"), file = dir.file("match.zrp");
    seedProfile(played);
    seedProfile(copy);
    ASSERT_EQ(profileAt(played), profileAt(copy));

    const auto recording = test::runZentra("--headless --autopilot survival --profile " + test::shellQuote(played) +
                                           " --record " + test::shellQuote(file));
    ASSERT_EQ(recording.status, 0) << tail(recording.output);
    const std::string line = summaryLine(recording.output);
    ASSERT_NE(line.find("\"cash_before\":500"), std::string::npos) << line;
    const app::ProfileSnapshot after = profileAt(played);
    ASSERT_NE(after, profileAt(copy));  // the match paid

    // Into a copy of the profile it started from, and on the replay's own copy: side by side.
    auto intoCopy = std::async(std::launch::async, [&] { return test::runZentra(replayArgs(file, copy)); });
    auto onScratch = std::async(std::launch::async, [&] { return test::runZentra(replayArgs(file, "")); });
    for (auto* run : {&intoCopy, &onScratch}) {
        const test::ProcessResult r = run->get();
        EXPECT_EQ(r.status, 0) << tail(r.output);
        EXPECT_EQ(summaryLine(r.output), line);
        EXPECT_NE(r.output.find("played as recorded"), std::string::npos) << tail(r.output);
    }
    // Cash, kills, experience, every value: as the recorded match left its profile.
    EXPECT_EQ(profileAt(copy), after) << app::describeProfileDifference(after, profileAt(copy));
    EXPECT_EQ(profileAt(played), after);  // the scratch replay left it alone
}

TEST_F(Replay, DamagedForeignOrMismatchedFilesAreRefusedAndChangeNothing) {
    test::TempDir dir("zentra-replay");
    const std::string file = dir.file("short.zrp"), target = dir.file("target.db"), other = dir.file("other.db");
    seedProfile(dir.file("played.db"));
    seedProfile(target);
    seedProfile(other, 1);
    const auto recording = test::runZentra("--headless --frames 90 --profile " + test::shellQuote(dir.file("played.db")) +
                                           " --record " + test::shellQuote(file));
    ASSERT_EQ(recording.status, 0) << tail(recording.output);
    const std::vector<uint8_t> bytes = readAll(file);
    ASSERT_GT(bytes.size(), 200u);
    const app::ProfileSnapshot targetBefore = profileAt(target), otherBefore = profileAt(other);

    std::vector<uint8_t> flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x04;
    std::vector<uint8_t> foreign(bytes.begin(), bytes.begin() + 18);  // magic and format
    const std::string version = "9.9.9";
    foreign.push_back(static_cast<uint8_t>(version.size()));
    foreign.insert(foreign.end(), version.begin(), version.end());
    const uint32_t crc = app::crc32(foreign.data(), foreign.size());
    for (int i = 0; i < 4; ++i) foreign.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    foreign.insert(foreign.end(), bytes.begin() + 19 + bytes[18] + 4, bytes.end());
    const std::string text = "not a replay at all\n";

    struct Case {
        const char* name;
        std::vector<uint8_t> contents;
        const char* says;
    };
    const Case cases[] = {
        {"flipped", flipped, "is damaged at byte"},
        {"cut", {bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 2 / 3)}, "the file is cut short"},
        {"foreign", foreign, "was recorded by Zentra 9.9.9"},
        {"text", {text.begin(), text.end()}, "is not a Zentra replay"},
        {"empty", {}, "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".zrp");
        writeAll(path, c.contents);
        const auto r = test::runZentra(replayArgs(path, target));
        EXPECT_EQ(r.status, 2) << tail(r.output);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << tail(r.output);
        EXPECT_NE(r.output.find("nothing was played or changed"), std::string::npos) << tail(r.output);
        EXPECT_EQ(summaryLine(r.output), "");
        EXPECT_EQ(profileAt(target), targetBefore);
    }

    // A sound file into a profile it did not start from.
    const auto mismatch = test::runZentra(replayArgs(file, other));
    EXPECT_EQ(mismatch.status, 2) << tail(mismatch.output);
    EXPECT_NE(mismatch.output.find("is not the one the replay starts from (Cash is 1, expected 500)"), std::string::npos)
        << tail(mismatch.output);
    EXPECT_EQ(profileAt(other), otherBefore);

    // Refused before it is opened for writing: not moved aside, not switched to another journal, no
    // companion or lock file beside it, byte for byte as it was.
    {
        test::TempDir own("zentra-replay-target");
        seedProfile(own.file("other.db"), 1);
        std::string junk(8192, '\0');
        for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919 + 13) % 251);
        test::writeBytes(own.file("damaged.db"), junk);
        for (const char* name : {"other.db", "damaged.db"}) {
            SCOPED_TRACE(name);
            const std::string before = test::readBytes(own.file(name));
            const std::set<std::string> namesBefore = own.names();
            const auto r = test::runZentra(replayArgs(file, own.file(name)));
            EXPECT_EQ(r.status, 2) << tail(r.output);
            EXPECT_NE(r.output.find("nothing was changed"), std::string::npos) << tail(r.output);
            EXPECT_EQ(own.names(), namesBefore);
            EXPECT_TRUE(test::readBytes(own.file(name)) == before) << "the refused profile changed";
        }
    }

    // What a crash leaves, the file up to its last whole part: it plays, and says there is no outcome.
    size_t lastPart = 0;
    for (size_t at = 19 + bytes[18] + 4; at + 5 <= bytes.size();) {
        lastPart = at;
        at += 5 + (bytes[at + 1] | bytes[at + 2] << 8 | bytes[at + 3] << 16 | static_cast<size_t>(bytes[at + 4]) << 24) + 4;
    }
    ASSERT_EQ(bytes[lastPart], 'E');
    writeAll(dir.file("crashed.zrp"), {bytes.begin(), bytes.begin() + static_cast<long>(lastPart)});
    const auto crashed = test::runZentra(replayArgs(dir.file("crashed.zrp"), ""));
    EXPECT_EQ(crashed.status, 1) << tail(crashed.output);
    EXPECT_NE(crashed.output.find("ends after 90 frames without the end of its session"), std::string::npos)
        << tail(crashed.output);

    // Another world seed, with its part's checksum mended: the file reads, but the game goes its own way,
    // and the replay says so from the first frame.
    std::vector<uint8_t> reseeded = bytes;
    const uint64_t defaultSeed = Random().seed();
    std::vector<uint8_t> seedBytes;
    for (int i = 0; i < 8; ++i) seedBytes.push_back(static_cast<uint8_t>(defaultSeed >> (8 * i)));
    const auto seedAt = std::search(reseeded.begin(), reseeded.end(), seedBytes.begin(), seedBytes.end());
    ASSERT_NE(seedAt, reseeded.end());
    *seedAt ^= 0x01;
    const size_t header = 19 + bytes[18] + 4;
    const size_t headerSize = bytes[header + 1] | bytes[header + 2] << 8;
    const uint32_t mended = app::crc32(reseeded.data() + header, 5 + headerSize);
    for (int i = 0; i < 4; ++i) reseeded[header + 5 + headerSize + i] = static_cast<uint8_t>(mended >> (8 * i));
    writeAll(dir.file("reseeded.zrp"), reseeded);
    const auto diverged = test::runZentra(replayArgs(dir.file("reseeded.zrp"), ""));
    EXPECT_EQ(diverged.status, 1) << tail(diverged.output);
    EXPECT_NE(diverged.output.find("went differently from the recording: the world differs from frame 1 on"),
              std::string::npos) << tail(diverged.output);

    // And the file itself plays, into the profile it started from and on a copy of the recorded one.
    for (const std::string& profile : {target, std::string()}) {
        const auto good = test::runZentra(replayArgs(file, profile));
        EXPECT_EQ(good.status, 0) << tail(good.output);
        EXPECT_NE(good.output.find("90 frames played as recorded"), std::string::npos) << tail(good.output);
    }
}

TEST_F(Replay, AWindowedRecordingReplaysIdenticallyHeadlessAndInAWindow) {
    test::TempDir dir("zentra-replay");
    const std::string file = dir.file("window.zrp");
    // Real frame times, a real window size: what the file must carry for a headless replay to match.
    const auto recording = test::runZentra("--autopilot versus --frames 40 --size 960x540 --profile " +
                                           test::shellQuote(dir.file("p.db")) + " --record " + test::shellQuote(file));
    ASSERT_EQ(recording.status, 1) << tail(recording.output);  // the autopilot's run is cut short by --frames
    const std::string line = summaryLine(recording.output);
    ASSERT_NE(line.find("\"frames\":40,\"error\":\"stopped at the --frames limit"), std::string::npos) << line;

    const std::string shot = dir.file("last.png");
    auto headless = std::async(std::launch::async, [&] { return test::runZentra(replayArgs(file, "")); });
    auto windowed = std::async(std::launch::async, [&] {
        return test::runZentra("--replay " + test::shellQuote(file) + " --screenshot " + test::shellQuote(shot));
    });
    for (auto* run : {&headless, &windowed}) {
        const test::ProcessResult r = run->get();
        EXPECT_EQ(r.status, 1) << tail(r.output);  // as the recorded session's
        EXPECT_EQ(summaryLine(r.output), line);
        EXPECT_NE(r.output.find("40 frames played as recorded"), std::string::npos) << tail(r.output);
    }
    EXPECT_TRUE(fs::exists(shot));
}
