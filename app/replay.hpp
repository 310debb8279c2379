#pragma once
// Recorded sessions. A headless game is a function of what goes into it: the options, the random seed,
// the profile it starts from, and, frame by frame, the frame time, the local clock, the screen size, the
// focus and the merged input of every device. A recording keeps exactly those; a replay feeds them back
// in the same order, so the session plays again frame for frame, in a window or headless, and ends with
// the same summary and the same profile.
//
// The file: a preamble (magic, format version, the game version that wrote it), then chunks, each a tag,
// a length, the payload and a CRC-32 of all three. One header chunk ('H') first, frame chunks ('F') of up
// to a second of play each, written and flushed as the session goes, and an end chunk ('E') last. A game
// that crashed leaves every whole chunk it wrote: the file plays up to the crash, which is what a bug
// report needs. Every frame also carries a fingerprint of the world after it, so a replay that goes
// another way than the recording says at which frame it did.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/services.hpp"
#include "engine/prefs/pref_store.hpp"

namespace zen {
class World;
}

namespace zen::app {

// The profile's values, sorted by key. Compared bit for bit: a float that reads the same but is stored
// differently still counts as a change.
struct ProfileEntry {
    std::string key;
    PrefStore::Value value;
    bool operator==(const ProfileEntry& other) const;
};
using ProfileSnapshot = std::vector<ProfileEntry>;

ProfileSnapshot snapshotProfile(PrefStore& store);
// Makes the store hold exactly these values.
void restoreProfile(PrefStore& store, const ProfileSnapshot& snapshot);
// The first few differences in words ("Cash is 853, expected 100; Xp is missing"), empty when equal.
std::string describeProfileDifference(const ProfileSnapshot& expected, const ProfileSnapshot& actual);

// What a session started from.
struct ReplaySession {
    bool headless = true;                    // how it was recorded; a replay may play it either way
    std::optional<int64_t> frames;           // its --frames bound
    std::optional<std::string> scene;        // its --scene
    std::optional<AutopilotMode> autopilot;  // its --autopilot
    uint64_t worldSeed = 0;                  // the world's random seed, given or not
    uint64_t pilotSeed = 0;                  // the autopilot's own
    int width = 1280;                        // the size asked for; the frames carry the real one
    int height = 720;
    uint64_t startTicks = 0;                 // the local clock when the world was made
    ProfileSnapshot profile;                 // the profile when the session started
};

// One frame's outside world.
struct ReplayFrame {
    float dt = 0;                 // unscaled frame time handed to World::step
    uint64_t clockTicks = 0;      // the local clock during the frame
    ivec2 screen{0};              // the screen size during the frame
    uint32_t focusLosses = 0;     // focus losses since the frame before
    bool focused = true;          // the focus during the frame
    InputFrame input;             // what the devices reported, merged
    uint32_t fingerprint = 0;     // worldFingerprint() after the frame
};

// How the recorded session ended.
enum class SessionEnd : uint8_t {
    InGame = 0,        // the game quit, or the autopilot was done
    FrameLimit = 1,    // --frames ran out
    WindowClosed = 2,  // the player closed the window
};

struct ReplayEnding {
    SessionEnd how = SessionEnd::InGame;
    int64_t frames = 0;
    int status = 0;            // the session's exit status
    std::string summary;       // the autopilot's line; empty without the autopilot
    ProfileSnapshot profile;   // the profile at the end
};

// A cheap digest of the world's state after a frame: the random stream's position (read from a copy, so
// nothing is drawn), the game clock, the object count and the active scene.
uint32_t worldFingerprint(World& world);

// The CRC-32 (IEEE, as zlib and PNG use it) of `size` bytes, continuing from `crc`.
uint32_t crc32(const void* data, size_t size, uint32_t crc = 0);

// The game version a replay must come from to play here.
std::string_view gameVersion();

// Writes a recording as the session goes. Each write error is kept; later writes are skipped and
// finish() reports it.
class ReplayWriter {
public:
    // Null with `error` saying why when the file cannot be made. The file is the owner's only (0600): it
    // holds the profile's values. An existing regular file there is replaced; anything else is refused.
    static std::unique_ptr<ReplayWriter> create(const std::string& path, const ReplaySession& session,
                                                std::string& error);
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    void addFrame(const ReplayFrame& frame);
    // Writes the end, flushes and closes. False, with error() saying why, when any write failed.
    bool finish(const ReplayEnding& ending);

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    int64_t frameCount() const { return frames_; }

private:
    ReplayWriter(std::FILE* file, std::string path);
    void writeChunk(char tag, const std::vector<uint8_t>& payload);
    void flushFrames();

    std::FILE* file_;
    std::string path_;
    std::string error_;
    std::vector<uint8_t> pending_;  // frames not written yet
    int pendingCount_ = 0;
    int64_t frames_ = 0;
    struct EncoderState;
    std::unique_ptr<EncoderState> state_;
};

// Reads a recording. The whole file is checked when it is opened (chunks, checksums, every frame
// decoded once), so a damaged file is refused before anything is played or changed.
class ReplayReader {
public:
    // The largest file read: hours of play are a few tens of megabytes.
    static constexpr size_t kMaxFileBytes = 512u * 1024u * 1024u;

    // Null with `error` saying why the file cannot be played: missing, not a replay, from another
    // version of the game, or damaged (with the byte offset where it goes wrong).
    static std::unique_ptr<ReplayReader> open(const std::string& path, std::string& error);
    static std::unique_ptr<ReplayReader> fromBytes(std::vector<uint8_t> bytes, std::string& error);
    ~ReplayReader();

    const ReplaySession& session() const { return session_; }
    // Missing when the recorded game stopped before it could write its end (a crash, say).
    const std::optional<ReplayEnding>& ending() const { return ending_; }
    int64_t frameCount() const { return frameCount_; }

    // The next frame, in order; false after the last.
    bool next(ReplayFrame& frame);

private:
    ReplayReader() = default;
    bool parse(std::string& error);

    std::vector<uint8_t> bytes_;
    ReplaySession session_;
    std::optional<ReplayEnding> ending_;
    int64_t frameCount_ = 0;
    struct Chunk {
        size_t offset, size;
    };
    std::vector<Chunk> frameChunks_;
    struct DecoderState;
    std::unique_ptr<DecoderState> play_;
};

// The services a recorded or replayed session sees. The screen size and the focus are those of the start
// of the frame, set once a frame from the live services (recording) or from the file (replay), so that
// a resize or a focus change lands at the same point in both. While recording, cursor, sleep and
// vibration go on to the live services; a replay passes on only the sleep timeout, and opens no web
// address.
class FrameServices final : public AppServices {
public:
    // `live` is the window's services, or null for a headless session; it must outlive this.
    FrameServices(AppServices* live, bool replaying);

    // Recording: takes this frame's screen and focus from the live services (or keeps the set size).
    void sample(ReplayFrame& frame);
    // Replay: this frame's screen and focus as recorded.
    void apply(const ReplayFrame& frame);
    void setScreenSize(ivec2 size) { screen_ = size; }

    void quit() override { quitRequested_ = true; }
    ivec2 screenSize() const override { return screen_; }
    void setSleepTimeout(int seconds) override;
    void setCursorLocked(bool locked) override;
    void setCursorVisible(bool visible) override;
    void vibrate() override;

protected:
    bool openWebAddress(const std::string& url) override;

private:
    AppServices* live_;
    bool replaying_;
    ivec2 screen_{1280, 720};
    uint64_t seenLosses_ = 0;
};

}  // namespace zen::app
