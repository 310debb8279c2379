// The recording file and the pieces a replay is made of: a file read back holds what was written, frame
// for frame and bit for bit; damage anywhere, a file of another version and lengths that claim too much
// are refused with a message; the profile, the focus and the input go back in as they came out.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/replay.hpp"
#include "engine/input/input.hpp"
#include "support/temp_dir.hpp"

using namespace zen;
using namespace zen::app;

namespace {

// The values are chosen to expose narrow or lossy storage: the ticks are beyond what a double
// holds exactly and the world seed uses both halves of 64 bits. The frames setting of 5000 is not
// tied to how many frames a test really records.
ReplaySession sampleSession() {
    ReplaySession s;
    s.headless = false;
    s.frames = 5000;
    s.scene = "Showcase";
    s.autopilot = AutopilotMode::Versus;
    s.worldSeed = 0xfeed'beef'0000'0001ULL;
    s.pilotSeed = 7;
    s.width = 800;
    s.height = 480;
    s.startTicks = 638'400'000'000'000'000ULL;
    // Covers an int, a string with quotes inside and a float. The negative zero must stay at index
    // 2, where the read-back test looks for its sign.
    s.profile = {{"Cash", int32_t{-12}}, {"Name", std::string("Pilot \"one\"")}, {"Sensitivity", -0.0f}};
    return s;
}

// Frames that use every field, with names repeated across chunks and values that only compare equal
// bit for bit (negative zero), a clock going back and several focus losses in one frame.
std::vector<ReplayFrame> sampleFrames(int count) {
    std::vector<ReplayFrame> frames;
    uint64_t ticks = 638'400'000'000'000'000ULL;
    for (int i = 0; i < count; ++i) {
        ReplayFrame f;
        f.dt = i % 7 == 0 ? 0.1f : 1.0f / 60.0f;
        // Frame 3 sets the clock back by more than the earlier frames advanced it, so a recording
        // that assumed a rising clock would fail here.
        ticks = i == 3 ? ticks - 36'000'000'000ULL : ticks + 166'666;
        f.clockTicks = ticks;
        f.screen = i < 10 ? ivec2{800, 480} : ivec2{1024, 600};
        // Three losses in one frame, although focus is merely off from frame 5 to 8. The count
        // therefore cannot be worked out from the focused flag and has to be stored.
        f.focusLosses = i == 5 ? 3 : 0;
        f.focused = i < 5 || i > 8;
        InputFrame& in = f.input;
        if (i % 3 == 0) in.keys.set(static_cast<size_t>(Key::W)).set(static_cast<size_t>(Key::LeftShift));
        in.mouseButtons[1] = i % 4 == 0;
        // Integer division keeps x the same for five frames at a time: 0 in frames 0 to 4, then 1
        // in frames 5 to 9. This gives both unchanged and changed positions.
        in.mousePosition = {static_cast<float>(i / 5), 300.5f};
        in.hasMousePosition = i % 2 == 0;
        // Frame 2 has a negative zero, which == cannot tell from zero; expectSameFrame compares
        // the bits for this reason.
        in.mouseDelta = i == 2 ? vec2{-0.0f, 0.0f} : vec2{0.25f * static_cast<float>(i), -1};
        in.scroll = i == 4 ? -1.0f : 0.0f;
        in.analogAxes["Horizontal"] = std::sin(static_cast<float>(i));
        // Only odd frames have this entry, so a reader that carried names over from the frame
        // before would be caught on the even ones.
        if (i % 2) in.deltaAxes["Mouse X"] = 0.01f * static_cast<float>(i);
        in.buttons["Fire1"] = i % 5 != 0;
        // A button that is present but false is not the same as an absent one, and the map
        // comparison tells them apart.
        if (i == 6) in.buttons["Jump"] = false;
        // Pointer ids run from large to negative (100 + i here, -1 below), so both signs have to
        // survive.
        if (i % 9 == 0) in.pointers.push_back({100 + i, PointerEvent::Phase::Down, {10.5f, 20.25f}});
        if (i % 9 == 1) in.pointers.push_back({-1, PointerEvent::Phase::Up, {10.5f, 20.25f}});
        // Text outside ASCII, given as its UTF-8 bytes, which must come back unchanged.
        if (i == 11) in.text = "Pilot\xc3\xa9";
        // The unsigned product wraps without harm, and since the multiplier is odd each frame gets
        // a different fingerprint. A frame read back in the wrong place would not match.
        f.fingerprint = 0x9e37'79b9u * static_cast<uint32_t>(i + 1);
        frames.push_back(std::move(f));
    }
    return frames;
}

void expectSameFrame(const ReplayFrame& a, const ReplayFrame& b) {
    // Floats are compared by their bits because 0.0f == -0.0f is true. The two vec2 fields below
    // are cast whole to 64 bits for the same reason.
    EXPECT_EQ(std::bit_cast<uint32_t>(a.dt), std::bit_cast<uint32_t>(b.dt));
    EXPECT_EQ(a.clockTicks, b.clockTicks);
    EXPECT_EQ(a.screen, b.screen);
    EXPECT_EQ(a.focusLosses, b.focusLosses);
    EXPECT_EQ(a.focused, b.focused);
    EXPECT_EQ(a.fingerprint, b.fingerprint);
    const InputFrame &x = a.input, &y = b.input;
    EXPECT_EQ(x.keys, y.keys);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(x.mouseButtons[k], y.mouseButtons[k]);
    EXPECT_EQ(std::bit_cast<uint64_t>(x.mousePosition), std::bit_cast<uint64_t>(y.mousePosition));
    EXPECT_EQ(x.hasMousePosition, y.hasMousePosition);
    EXPECT_EQ(std::bit_cast<uint64_t>(x.mouseDelta), std::bit_cast<uint64_t>(y.mouseDelta));
    EXPECT_EQ(std::bit_cast<uint32_t>(x.scroll), std::bit_cast<uint32_t>(y.scroll));
    // The maps compare names as well as values, so an entry that is missing on one side fails even
    // if the other side holds zero.
    EXPECT_EQ(x.analogAxes, y.analogAxes);
    EXPECT_EQ(x.deltaAxes, y.deltaAxes);
    EXPECT_EQ(x.buttons, y.buttons);
    // Must stop here on a mismatch, as the loop below indexes both lists by the size of the first.
    ASSERT_EQ(x.pointers.size(), y.pointers.size());
    for (size_t p = 0; p < x.pointers.size(); ++p) {
        EXPECT_EQ(x.pointers[p].id, y.pointers[p].id);
        EXPECT_EQ(x.pointers[p].phase, y.pointers[p].phase);
        EXPECT_EQ(x.pointers[p].position, y.pointers[p].position);
    }
    EXPECT_EQ(x.text, y.text);
}

std::vector<uint8_t> readAll(const std::string& path) {
    // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives
    // an empty result instead of an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a whole recording and returns its bytes.
std::vector<uint8_t> record(const test::TempDir& dir, const ReplaySession& session, const std::vector<ReplayFrame>& frames,
                            const std::optional<ReplayEnding>& ending) {
    const std::string path = dir.file("session.zrp");
    std::string error;
    auto writer = ReplayWriter::create(path, session, error);
    EXPECT_TRUE(writer) << error;
    // EXPECT_TRUE does not stop the function, so this return keeps the loop from using a null
    // writer. Callers then see an empty recording.
    if (!writer) return {};
    for (const ReplayFrame& f : frames) writer->addFrame(f);
    // Without an ending the writer is just destroyed, which leaves the file of a session that
    // never finished.
    if (ending) {
        EXPECT_TRUE(writer->finish(*ending)) << writer->error();
    }
    // The writer has to be gone before the file is read, so that everything it still holds has
    // reached the disk.
    writer.reset();
    return readAll(path);
}

// Callers pass the number of frames they add, so that the ending agrees with the frame parts. Its
// profile differs from the session's, so mixing up the two snapshots would show.
ReplayEnding sampleEnding(int64_t frames) {
    ReplayEnding e;
    e.how = SessionEnd::FrameLimit;
    e.frames = frames;
    e.status = 1;
    e.summary = R"({"mode":"versus","map":"Arena","seconds":3,"kills":0})";
    e.profile = {{"Cash", int32_t{130}}, {"Level", 2.5f}};
    return e;
}

// The bytes before the first chunk: magic, format, version, checksum.
size_t preambleSize(const std::vector<uint8_t>& b) { return 14 + 4 + 1 + b[18] + 4; }

// Where each chunk starts, walking the tag-length-payload-checksum layout.
std::vector<size_t> chunkStarts(const std::vector<uint8_t>& b) {
    std::vector<size_t> out;
    // The first chunk follows the preamble, whose length depends on the version text: for one of 5
    // bytes it is 14 + 4 + 1 + 5 + 4 = 28. The loop needs a tag and a length, 5 bytes together,
    // before it may read b[at + 4].
    for (size_t at = preambleSize(b); at + 5 <= b.size();) {
        out.push_back(at);
        // The length is little-endian. The top byte is made unsigned before the shift, because it
        // would otherwise be promoted to int and could reach the sign bit.
        const uint32_t size = b[at + 1] | b[at + 2] << 8 | b[at + 3] << 16 | static_cast<uint32_t>(b[at + 4]) << 24;
        // Steps over tag and length (5), the payload, and the checksum (4). A chunk at 28 with a
        // payload of 100 bytes is followed by one at 137.
        at += 5 + size + 4;
    }
    return out;
}

// Overwrites four existing bytes in little-endian order, so 0x01020304 becomes 04 03 02 01. It
// does not extend the vector or renew a checksum; the caller does both where needed.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(ReplayFile, ReadsBackTheSessionEveryFrameAndTheEndingBitForBit) {
    test::TempDir dir("zentra-replay");
    const ReplaySession session = sampleSession();
    const auto frames = sampleFrames(150);  // three frame chunks, the last one partly full
    const ReplayEnding ending = sampleEnding(150);
    std::string error;
    auto reader = ReplayReader::fromBytes(record(dir, session, frames, ending), error);
    ASSERT_TRUE(reader) << error;

    const ReplaySession& s = reader->session();
    EXPECT_EQ(s.headless, session.headless);
    EXPECT_EQ(s.frames, session.frames);
    EXPECT_EQ(s.scene, session.scene);
    EXPECT_EQ(s.autopilot, session.autopilot);
    EXPECT_EQ(s.worldSeed, session.worldSeed);
    EXPECT_EQ(s.pilotSeed, session.pilotSeed);
    EXPECT_EQ(ivec2(s.width, s.height), ivec2(800, 480));
    EXPECT_EQ(s.startTicks, session.startTicks);
    EXPECT_EQ(s.profile, session.profile);
    // The comparison above would accept +0.0 as well, so the sign is checked separately.
    EXPECT_TRUE(std::signbit(std::get<float>(s.profile[2].value)));

    ASSERT_EQ(reader->frameCount(), 150);
    // One frame object is reused for every read, so next() has to clear what the frame before left
    // in it. A leftover "Mouse X" or typed text would fail the comparison.
    ReplayFrame f;
    for (const ReplayFrame& expected : frames) {
        ASSERT_TRUE(reader->next(f));
        expectSameFrame(f, expected);
    }
    // After the last frame next() reports false; the ending is not delivered as a frame.
    EXPECT_FALSE(reader->next(f));

    ASSERT_TRUE(reader->ending());
    EXPECT_EQ(reader->ending()->how, SessionEnd::FrameLimit);
    EXPECT_EQ(reader->ending()->frames, 150);
    EXPECT_EQ(reader->ending()->status, 1);
    EXPECT_EQ(reader->ending()->summary, ending.summary);
    EXPECT_EQ(reader->ending()->profile, ending.profile);
    // The recording contains the player's profile, so the file must be readable and writable by
    // its owner alone.
    EXPECT_EQ(std::filesystem::status(dir.file("session.zrp")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(ReplayFile, AnyFlippedBitIsRefusedAsDamage) {
    test::TempDir dir("zentra-replay");
    // 70 frames make two frame parts, so the flips below also reach a boundary between parts and
    // one that is only partly filled.
    const auto bytes = record(dir, sampleSession(), sampleFrames(70), sampleEnding(70));
    ASSERT_FALSE(bytes.empty());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The lowest and the highest bit of every byte, which includes the lengths and the
        // checksums themselves. Each flip works on a fresh copy so that damage does not add up.
        for (const uint8_t bit : {uint8_t{0x01}, uint8_t{0x80}}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= bit;
            std::string error;
            const auto reader = ReplayReader::fromBytes(damaged, error);
            ASSERT_FALSE(reader) << "byte " << i;
            // Past the magic every flip is damage; in it, the file is no replay at all.
            EXPECT_NE(error.find(i < 14 ? "not a Zentra replay" : "damaged at byte"), std::string::npos)
                << "byte " << i << ": " << error;
        }
    }
}

TEST(ReplayFile, ACutFileIsRefusedUnlessItStopsBetweenPartsWhereItPlaysWithoutAnEnding) {
    test::TempDir dir("zentra-replay");
    const auto bytes = record(dir, sampleSession(), sampleFrames(130), sampleEnding(130));
    const std::vector<size_t> starts = chunkStarts(bytes);
    // 130 frames are split into 60, 60 and 10.
    ASSERT_EQ(starts.size(), 5u);  // settings, three frame parts, end
    // Tries every shorter length, from an empty file to one that lacks only its last byte.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        const auto reader = ReplayReader::fromBytes({bytes.begin(), bytes.begin() + static_cast<long>(n)}, error);
        // The search skips starts[0]: a cut there leaves the preamble without settings, and a
        // replay cannot begin without them.
        const bool betweenParts = std::find(starts.begin() + 1, starts.end(), n) != starts.end();
        ASSERT_EQ(static_cast<bool>(reader), betweenParts) << "cut at " << n << ": " << error;
        if (reader) {
            // What a crashed game leaves: its whole parts, no ending.
            EXPECT_FALSE(reader->ending());
            // A cut at starts[k] keeps k - 1 frame parts: none for k = 1, 60 frames for 2, 120 for
            // 3. For k = 4 the product is 180, so the minimum brings it down to the 130 that were
            // recorded.
            EXPECT_EQ(reader->frameCount(), std::min<int64_t>(130, 60 * static_cast<int64_t>(
                                                                     std::find(starts.begin(), starts.end(), n) - starts.begin() - 1)));
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(ReplayFile, AnotherVersionOrFormatIsRefusedNamingBoth) {
    test::TempDir dir("zentra-replay");
    const auto bytes = record(dir, sampleSession(), sampleFrames(3), sampleEnding(3));
    // Rewrites the preamble as another build would, with a checksum that holds.
    auto foreign = [&](const std::string& version, uint32_t format) {
        // Keeps the magic, writes a new format and version, and appends the original chunks
        // unchanged. The version may have another length, because the chunks are copied from where
        // the original preamble ends.
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + 14);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(format >> (8 * i)));
        b.push_back(static_cast<uint8_t>(version.size()));
        b.insert(b.end(), version.begin(), version.end());
        // Covers everything from the magic to the version text. With a wrong checksum the file
        // would count as damaged, and the version check would not be what refuses it.
        const uint32_t crc = crc32(b.data(), b.size());
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        b.insert(b.end(), bytes.begin() + static_cast<long>(preambleSize(bytes)), bytes.end());
        return b;
    };
    std::string error;
    // The control case: rebuilding the preamble with the same version and format gives a file that
    // is accepted, so the refusals below come from the changed fields and not from the rebuilding.
    ASSERT_TRUE(ReplayReader::fromBytes(foreign(std::string(gameVersion()), 1), error)) << error;
    struct Case {
        std::string version;
        uint32_t format;
        std::string says;
    };
    const Case cases[] = {
        {"0.0.9", 1, "recorded by Zentra 0.0.9 (replay format 1)"},
        {std::string(gameVersion()), 2, "(replay format 2)"},
        {"", 1, "of an unknown version"},
    };
    for (const Case& c : cases) {
        const auto reader = ReplayReader::fromBytes(foreign(c.version, c.format), error);
        EXPECT_FALSE(reader) << c.version;
        // Each message has to name the recording's origin and, in the next check, the running
        // version, so the player can tell which of the two differs.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("this is Zentra " + std::string(gameVersion())), std::string::npos) << error;
    }
}

TEST(ReplayFile, LengthsThatClaimMoreThanTheFileHoldsAreRefusedNotAllocated) {
    test::TempDir dir("zentra-replay");
    ReplaySession session;  // no profile: the settings part ends with a profile count of zero
    // With no frames and no ending the file is the preamble and the settings part alone, so the
    // edits below have just one length and one checksum to keep right.
    const auto bytes = record(dir, session, {}, std::nullopt);
    const size_t header = chunkStarts(bytes).at(0);
    // Two length bytes are enough because this settings part is far below 64 KiB.
    const uint32_t size = bytes[header + 1] | bytes[header + 2] << 8;
    // Confirms that the last payload byte is the count of zero, which is the byte replaced next. A
    // new field after the profile would fail here first.
    ASSERT_EQ(bytes[header + 5 + size - 1], 0);

    // A count of four billion profile values, with checksums that hold: only the bounds can catch it.
    std::vector<uint8_t> crafted(bytes.begin(), bytes.begin() + static_cast<long>(header + 5 + size - 1));
    // Each byte carries 7 bits, lowest first, with the top bit set while more follow: 4 x 7 + 4 =
    // 32 bits, all ones, gives 4294967295. Five bytes replace one, so the payload grows by 4.
    crafted.insert(crafted.end(), {0xff, 0xff, 0xff, 0xff, 0x0f});
    putU32(crafted, header + 1, size + 4);
    crafted.resize(crafted.size() + 4);
    // The checksum covers the tag and length (5 bytes) as well as the payload (size + 4), so it is
    // computed only after the new length has been written.
    putU32(crafted, crafted.size() - 4, crc32(crafted.data() + header, size + 4 + 5));
    std::string error;
    EXPECT_FALSE(ReplayReader::fromBytes(crafted, error));
    EXPECT_NE(error.find("the profile's value count 4294967295 is out of bounds"), std::string::npos) << error;

    // A part that says it is 4 GiB long.
    std::vector<uint8_t> huge = bytes;
    // The old checksum stays and no longer matches, yet the message must be about the length: the
    // bound has to be checked before the reader goes looking for a payload.
    putU32(huge, header + 1, 0xffffffffu);
    EXPECT_FALSE(ReplayReader::fromBytes(huge, error));
    EXPECT_NE(error.find("more than a replay part holds"), std::string::npos) << error;
}

TEST(ReplayFile, TheWriterRefusesWhatIsNotARegularFile) {
    test::TempDir dir("zentra-replay");
    std::string error;
    // The temporary folder itself is given as the path, which exists but is a directory.
    EXPECT_FALSE(ReplayWriter::create(dir.path().string(), ReplaySession{}, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // The writer does not create missing parent folders; it reports that the file cannot be
    // written.
    EXPECT_FALSE(ReplayWriter::create(dir.file("no/such/folder/x.zrp"), ReplaySession{}, error));
    EXPECT_NE(error.find("cannot write the replay"), std::string::npos) << error;
}

// What the writer takes, the reader plays: a value at the limit makes a file that reads back, one byte
// more is refused before the file is made, and an end the reader would refuse is not written.
TEST(ReplayFile, TheWriterRefusesUpFrontWhatTheReaderWouldRefuse) {
    test::TempDir dir("zentra-replay");
    constexpr size_t kLimit = 1024 * 1024;
    struct Case {
        const char* name;
        ReplaySession session;
        const char* says;  // empty: accepted
    };
    std::vector<Case> cases;
    cases.push_back({"a value at the limit", sampleSession(), ""});
    cases.back().session.profile.push_back({"TouchLayout", std::string(kLimit, 'x')});
    cases.push_back({"a value over the limit", sampleSession(), "more than a replay holds"});
    cases.back().session.profile.push_back({"TouchLayout", std::string(kLimit + 1, 'x')});
    cases.push_back({"a key over the limit", sampleSession(), "a key of 4097 bytes"});
    // The key goes in at the front, so the names stay in ascending order like the rest of the
    // sample profile.
    cases.back().session.profile.insert(cases.back().session.profile.begin(), {std::string(4097, 'A'), 1});
    cases.push_back({"many values, each within the limit", sampleSession(), "more than a replay holds (16 MiB"});
    // 17 values of 1 MiB each pass the limit for one value, but together they exceed the 16 MiB
    // for the whole. Counting from 10 gives every name two digits, V10 to V26, so they sort in the
    // order they are added.
    for (int i = 0; i < 17; ++i)
        cases.back().session.profile.push_back({"V" + std::to_string(10 + i), std::string(kLimit, 'v')});
    cases.push_back({"a scene name longer than any", sampleSession(), "longer than a replay holds"});
    cases.back().session.scene = std::string(257, 's');

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("rec.zrp");
        std::error_code ec;
        // An accepted case leaves its file behind, which would make the check for a leftover fail
        // in the next refused one. The error code keeps a failed removal from throwing.
        std::filesystem::remove(path, ec);
        std::string error;
        auto writer = ReplayWriter::create(path, c.session, error);
        if (*c.says) {
            EXPECT_FALSE(writer);
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_FALSE(std::filesystem::exists(path)) << "a refused recording left a file";
            continue;
        }
        ASSERT_TRUE(writer) << error;
        ReplayEnding end;
        // The ending carries the same profile, so the value at the limit has to pass both in the
        // settings and in the ending.
        end.profile = c.session.profile;
        ASSERT_TRUE(writer->finish(end)) << writer->error();
        auto reader = ReplayReader::open(path, error);
        ASSERT_TRUE(reader) << error;
        EXPECT_EQ(reader->session().profile, c.session.profile);
    }

    // The profile grew past the limit during the session: no end that would make the file unplayable.
    std::string error;
    auto writer = ReplayWriter::create(dir.file("grew.zrp"), sampleSession(), error);
    ASSERT_TRUE(writer) << error;
    ReplayEnding end;
    end.profile = {{"Notes", std::string(kLimit + 1, 'n')}};
    // The session's own profile was within the limits, so create() could not foresee this and
    // finish() has to check again.
    EXPECT_FALSE(writer->finish(end));
    EXPECT_NE(writer->error().find("more than a replay holds"), std::string::npos) << writer->error();
    // The failed finish() must not have spoiled the file: it still opens, as a recording without
    // an ending, just like one left by a crash.
    auto reader = ReplayReader::open(dir.file("grew.zrp"), error);
    ASSERT_TRUE(reader) << error;
    EXPECT_FALSE(reader->ending());
}

TEST(ReplayProfile, ASnapshotRestoresEveryTypeAndNamesWhatDiffers) {
    MemoryPrefStore live;
    live.setInt("Cash", 853);
    live.setFloat("Sensitivity", 2.5f);
    live.setString("PlayerName", "Pilot");
    const ProfileSnapshot start = snapshotProfile(live);
    ASSERT_EQ(start.size(), 3u);

    MemoryPrefStore copy;
    copy.setInt("Stale", 1);  // a restore leaves nothing of what was there
    restoreProfile(copy, start);
    EXPECT_EQ(snapshotProfile(copy), start);
    // An empty description means that the profiles are equal.
    EXPECT_EQ(describeProfileDifference(start, snapshotProfile(copy)), "");

    // These four edits give one difference of each kind: a changed value, a missing key, another
    // type and an extra key.
    copy.setInt("Cash", 100);
    copy.deleteKey("PlayerName");
    copy.setString("Sensitivity", "2.5");  // the same reading in another type is another value
    copy.setInt("Xp", 10);
    // The differences come out in key order, not in the order of the edits. Strings are quoted and
    // numbers are not, which is what makes "2.5" and 2.5 readable as different.
    EXPECT_EQ(describeProfileDifference(start, snapshotProfile(copy)),
              "Cash is 100, expected 853; PlayerName is missing (expected \"Pilot\"); Sensitivity is \"2.5\", "
              "expected 2.5; Xp is 10, expected no value");
}

TEST(ReplayServices, FocusLossesAndTheScreenPlayBackAsTheyWereSampled) {
    auto live = std::make_shared<HeadlessServices>();
    // The recording side samples the live services; the replaying side has none behind it and can
    // answer only from the frames it is given.
    FrameServices recording(live.get(), false);
    FrameServices replaying(nullptr, true);
    // Per frame: the live focus changes made before it is sampled.
    const std::vector<std::vector<bool>> changes = {{}, {false}, {}, {true, false, true}, {false, true, false}, {true}};
    // Focus may change several times before a frame is sampled. In frame 4 it goes off, on and off
    // again: the state ends as it was, but two losses have to be counted.
    for (size_t i = 0; i < changes.size(); ++i) {
        for (const bool focused : changes[i]) live->setFocus(focused);
        live->setScreenSize({640 + static_cast<int>(i), 360});
        ReplayFrame frame;
        recording.sample(frame);
        // The frame is the only link between the two sides, so whatever it does not carry would
        // differ in the checks below.
        replaying.apply(frame);
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(recording.hasFocus(), live->hasFocus());
        EXPECT_EQ(recording.focusLosses(), live->focusLosses());
        EXPECT_EQ(replaying.hasFocus(), live->hasFocus());
        EXPECT_EQ(replaying.focusLosses(), live->focusLosses());
        EXPECT_EQ(replaying.screenSize(), live->screenSize());
    }
    // The total over all frames: one loss in frame 1, one in frame 3 and two in frame 4.
    EXPECT_EQ(live->focusLosses(), 4u);
    // A replay opens no web address the recorded player opened.
    EXPECT_TRUE(replaying.openUrl("https://example.com/rate"));
    EXPECT_TRUE(live->openedUrls().empty());
}

TEST(ReplayInput, ARecordedFrameReadsTheSameInAnInputWithoutDevices) {
    Input recorded, replayed;
    auto device = std::make_shared<ScriptedDevice>();
    recorded.addDevice(device);
    InputFrame kept;
    // One tap copies the finished frame out and the other puts it in place of what the deviceless
    // input collected. Both share kept, so the recorded input must begin its frame first; in the
    // other order the replay would be one frame behind.
    recorded.setFrameTap([&kept](InputFrame& frame) { kept = frame; });
    replayed.setFrameTap([&kept](InputFrame& frame) { frame = kept; });

    for (int i = 0; i < 40; ++i) {
        device->setKey(Key::D, i < 20);
        device->setButton("Fire1", i % 3 == 0);
        device->addLook("Mouse X", 0.5f);
        if (i == 7) device->tap({120, 80});
        recorded.beginFrame(1.0f / 60.0f);
        // The same time step as the recorded input, since the frame passed through the tap is
        // compared here together with what each input makes of it.
        replayed.beginFrame(1.0f / 60.0f);
        SCOPED_TRACE("frame " + std::to_string(i));
        // Compared exactly, without a tolerance: the smallest difference would add up over a long
        // replay.
        EXPECT_EQ(replayed.getAxis("Horizontal"), recorded.getAxis("Horizontal"));
        EXPECT_EQ(replayed.getAxisRaw("Mouse X"), recorded.getAxisRaw("Mouse X"));
        // Fire1 is down in one frame of every three, so its presses keep recurring and the
        // replayed input has to report each of them in the same frame.
        EXPECT_EQ(replayed.getButtonDown("Fire1"), recorded.getButtonDown("Fire1"));
        EXPECT_EQ(replayed.getMouseButtonDown(0), recorded.getMouseButtonDown(0));
        EXPECT_EQ(replayed.pointerEvents().size(), recorded.pointerEvents().size());
        EXPECT_EQ(replayed.mousePosition(), recorded.mousePosition());
    }
}
