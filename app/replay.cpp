/*
 * Records a session as a compact binary file and reads it back to be played frame by frame. The
 * file is a preamble, then chunks tagged H (session and starting profile), F (frames) and E
 * (ending), each with its own checksum. A frame is stored as its difference from the one before,
 * so writer and reader each carry a PreviousFrame that must change in step. The reader decodes the
 * whole file once on opening to find damage, then again as next is called. FrameServices gives the
 * game the same screen and focus changes in both runs.
 */
#include "app/replay.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"

namespace zen::app {
namespace {

constexpr char kMagic[] = "ZENTRA-REPLAY\n";
constexpr size_t kMagicSize = sizeof(kMagic) - 1;
// Bumped whenever the layout of a chunk changes; a replay of another format is refused, not guessed at.
constexpr uint32_t kFormat = 1;

// Bounds for everything a length in the file claims, so a damaged length is caught, not allocated.
constexpr uint32_t kMaxChunkBytes = 16u * 1024u * 1024u;
constexpr size_t kMaxNameBytes = 64;        // axis and button names
constexpr size_t kMaxNames = 256;
constexpr size_t kMaxTextBytes = 64 * 1024;  // characters typed in one frame
constexpr size_t kMaxKeyBytes = 4096;        // a profile key
constexpr size_t kMaxValueBytes = 1024 * 1024;
constexpr size_t kMaxSummaryBytes = 64 * 1024;
constexpr size_t kMaxVersionBytes = 64;
constexpr size_t kMaxSceneBytes = 256;
// A second of play at 60 frames a second per frame chunk: a crash loses at most that much.
constexpr int kFramesPerChunk = 60;
// Closes a chunk early when frames are large: four frames with the full 64 KiB of text reach it,
// long before sixty have gathered.
constexpr size_t kChunkFlushBytes = 256 * 1024;

// What a frame carries beyond its fingerprint. Fields equal to the frame before (frame time, mouse
// position) or empty are left out.
enum FrameField : uint32_t {
    // The bit positions are part of the file, and encodeFrame and decodeFrame handle the fields in
    // one fixed order. Moving a bit or adding one changes the format.
    kDt = 1u << 0,
    kClock = 1u << 1,
    kScreen = 1u << 2,
    kFocus = 1u << 3,
    kKeys = 1u << 4,
    kMouseButtons = 1u << 5,
    kMousePosition = 1u << 6,
    kHasMousePosition = 1u << 7,
    kMouseDelta = 1u << 8,
    kScroll = 1u << 9,
    kAnalogAxes = 1u << 10,
    kDeltaAxes = 1u << 11,
    kButtons = 1u << 12,
    kPointers = 1u << 13,
    kText = 1u << 14,
    // The fifteen low bits, 0x7fff. A bit outside them makes decodeFrame refuse the frame, so a
    // new field has to widen this mask too.
    kKnownFields = (1u << 15) - 1,
};

// ---------------------------------------------------------------- bytes

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    // Lowest byte first, by shifts, so the file is the same on machines of either byte order:
    // 0x01020304 becomes 04 03 02 01.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Seven bits a byte, lowest first, with the top bit saying that more follow. 300 becomes AC
    // 02: its low seven bits are 2C, marked with 80, and 300 >> 7 is 2. Values under 128 take a
    // single byte.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            out_.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<uint8_t>(v));
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. A plain cast of -1 would take ten bytes.
    void svarint(int64_t v) { varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    // The bits are stored, so a NaN or a negative zero comes back exactly.
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void str(std::string_view s) {
        varint(s.size());
        out_.insert(out_.end(), s.begin(), s.end());
    }

private:
    std::vector<uint8_t>& out_;
};

// Reads within [begin, end) of a buffer; any read past the end or any value out of its bounds throws,
// and the reader's caller turns that into "damaged at byte N".
struct Damage {
    // Counted from the start of the file, as the readers index the whole buffer even when bounded
    // to one chunk.
    size_t offset;
    std::string what;
};

// Keeps a reference to the buffer, which must outlive the reader and stay unchanged meanwhile. The
// position stays at or below end_, since need runs before bytes are taken.
class ByteReader {
public:
    ByteReader(const std::vector<uint8_t>& bytes, size_t begin, size_t end) : b_(bytes), at_(begin), end_(end) {}
    size_t offset() const { return at_; }
    bool atEnd() const { return at_ == end_; }
    size_t remaining() const { return end_ - at_; }
    [[noreturn]] void fail(std::string what) const { throw Damage{at_, std::move(what)}; }

    uint8_t u8() {
        need(1);
        return b_[at_++];
    }
    uint32_t u32() {
        need(4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b_[at_++]) << (8 * i);
        return v;
    }
    uint64_t u64() {
        need(8);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b_[at_++]) << (8 * i);
        return v;
    }
    uint64_t varint() {
        uint64_t v = 0;
        // Shifts run from 0 to 63, so ten bytes are the most it reads; a tenth that still claims
        // more to come fails instead of shifting past the width of v, which would be undefined.
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t byte = u8();
            v |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return v;
        }
        fail("a number runs on past 64 bits");
    }
    uint64_t varint(uint64_t max, const char* what) {
        const uint64_t v = varint();
        if (v > max) fail(fmt::format("{} {} is out of bounds (at most {})", what, v, max));
        return v;
    }
    int64_t svarint() {
        const uint64_t v = varint();
        // Undoes the folding: 3 gives 1 ^ -1, which is -2, and 4 gives 2 ^ 0, which is 2.
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    float f32() { return std::bit_cast<float>(u32()); }
    bool flag() {
        const uint8_t v = u8();
        if (v > 1) fail("a yes-or-no byte holds " + std::to_string(v));
        return v == 1;
    }
    std::string str(size_t max, const char* what) {
        // The length passes two tests before the string is built: the limit for its kind, then the
        // bytes left. A damaged length that fails them therefore allocates no string.
        const size_t n = static_cast<size_t>(varint(max, what));
        need(n);
        std::string s(reinterpret_cast<const char*>(b_.data() + at_), n);
        at_ += n;
        return s;
    }

private:
    void need(size_t n) const {
        // Compares with what is left instead of adding n to at_, which could wrap for a huge n.
        if (n > end_ - at_) fail("it ends in the middle of a value");
    }
    const std::vector<uint8_t>& b_;
    size_t at_;
    size_t end_;
};

// ---------------------------------------------------------------- profile and session

void writeProfile(ByteWriter& w, const ProfileSnapshot& profile) {
    w.varint(profile.size());
    for (const ProfileEntry& e : profile) {
        w.str(e.key);
        // The variant's index is the type byte: 0 a whole number, 1 a float, 2 a text, as
        // readProfile's cases expect. Reordering the alternatives of PrefStore::Value would change
        // the file format.
        w.u8(static_cast<uint8_t>(e.value.index()));
        if (const auto* i = std::get_if<int32_t>(&e.value)) w.svarint(*i);
        else if (const auto* f = std::get_if<float>(&e.value)) w.f32(*f);
        else w.str(std::get<std::string>(e.value));
    }
}

ProfileSnapshot readProfile(ByteReader& r) {
    // Every entry takes at least three bytes, which bounds the count by what is left.
    const size_t count = static_cast<size_t>(r.varint(r.remaining() / 3, "the profile's value count"));
    ProfileSnapshot out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        ProfileEntry e;
        e.key = r.str(kMaxKeyBytes, "a profile key's length");
        // Strictly rising, so a repeated key is refused as well. snapshotProfile sorts what is
        // written, and describeProfileDifference relies on the order.
        if (!out.empty() && !(out.back().key < e.key)) r.fail("the profile's keys are out of order");
        switch (r.u8()) {
            case 0: {
                const int64_t v = r.svarint();
                if (v < INT32_MIN || v > INT32_MAX) r.fail("a profile number does not fit 32 bits");
                e.value = static_cast<int32_t>(v);
                break;
            }
            case 1: e.value = r.f32(); break;
            case 2: e.value = r.str(kMaxValueBytes, "a profile text's length"); break;
            default: r.fail("a profile value of an unknown type");
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The fields have no tags, so readSession must take them in this same order. The optional frames
// and scene are a byte 0 or 1, followed by the value if it is 1.
void writeSession(ByteWriter& w, const ReplaySession& s) {
    w.u8(s.headless ? 1 : 0);
    w.u8(s.frames ? 1 : 0);
    if (s.frames) w.svarint(*s.frames);
    w.u8(s.scene ? 1 : 0);
    if (s.scene) w.str(*s.scene);
    // Zero means no autopilot and the modes are shifted up by one: Survival is 1, Story2 is 4. The
    // numbers follow the order of the enum, so a new mode belongs at its end, and the bound in
    // readSession moves with it.
    w.u8(s.autopilot ? static_cast<uint8_t>(1 + static_cast<int>(*s.autopilot)) : 0);
    w.u64(s.worldSeed);
    w.u64(s.pilotSeed);
    w.varint(static_cast<uint64_t>(s.width));
    w.varint(static_cast<uint64_t>(s.height));
    w.u64(s.startTicks);
    writeProfile(w, s.profile);
}

ReplaySession readSession(ByteReader& r) {
    ReplaySession s;
    s.headless = r.flag();
    if (r.flag()) {
        s.frames = r.svarint();
        if (*s.frames < 0) r.fail("the recorded frame bound is negative");
    }
    if (r.flag()) s.scene = r.str(kMaxSceneBytes, "the scene name's length");
    if (const uint8_t pilot = r.u8(); pilot > 1 + static_cast<int>(AutopilotMode::Story2)) r.fail("an unknown autopilot mode");
    else if (pilot > 0) s.autopilot = static_cast<AutopilotMode>(pilot - 1);
    s.worldSeed = r.u64();
    s.pilotSeed = r.u64();
    s.width = static_cast<int>(r.varint(16384, "the width"));
    s.height = static_cast<int>(r.varint(16384, "the height"));
    s.startTicks = r.u64();
    s.profile = readProfile(r);
    return s;
}

// ---------------------------------------------------------------- frames

// Names of axes and buttons go into the file once; later frames refer to them by number.
struct NameTable {
    // The writer looks numbers up in ids; the reader fills just names and goes by position. A
    // name's number is its place in names.
    std::map<std::string, uint32_t, std::less<>> ids;
    std::vector<std::string> names;
};

void writeName(ByteWriter& w, NameTable& t, const std::string& name) {
    if (const auto it = t.ids.find(name); it != t.ids.end()) {
        w.varint(it->second);
        return;
    }
    const auto id = static_cast<uint32_t>(t.names.size());
    // A number equal to the table's size announces a new name, and its text follows. The first
    // name is written as 0 and its text, and from then on as 0 alone.
    w.varint(id);
    w.str(name);
    t.ids.emplace(name, id);
    t.names.push_back(name);
}

std::string readName(ByteReader& r, NameTable& t) {
    // The bound includes the size itself, since that number stands for a new name. Anything above
    // it would skip a number and is damage.
    const size_t id = static_cast<size_t>(r.varint(t.names.size(), "a name number"));
    if (id < t.names.size()) return t.names[id];
    if (t.names.size() >= kMaxNames) r.fail("more axis and button names than any game has");
    std::string name = r.str(kMaxNameBytes, "a name's length");
    t.names.push_back(name);
    return name;
}

// Sorted by name so that the file does not depend on a hash map's order.
template <class Map>
std::vector<std::pair<std::string, typename Map::mapped_type>> sorted(const Map& m) {
    std::vector<std::pair<std::string, typename Map::mapped_type>> out(m.begin(), m.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace

namespace {
// The frame before, which the next frame is written against and read against: writer and reader keep
// the same picture of it.
struct PreviousFrame {
    // These starting values are part of the format: a first frame that matches them leaves those
    // fields out. ticks is replaced by the session's startTicks on both sides before the first
    // frame.
    float dt = 0;
    uint64_t ticks = 0;
    ivec2 screen{0};
    bool focused = true;
    vec2 mouse{0};
    NameTable names;
};
}  // namespace

struct ReplayWriter::EncoderState : PreviousFrame {};

struct ReplayReader::DecoderState : PreviousFrame {
    size_t chunk = 0;                      // the frame chunk being read
    std::unique_ptr<ByteReader> reader;   // within it
    uint64_t leftInChunk = 0;
};

namespace {

template <class State>
void encodeFrame(ByteWriter& w, State& s, const ReplayFrame& f) {
    const InputFrame& in = f.input;
    uint32_t fields = 0;
    // Compared as bits: a change from 0 to -0 is then recorded, and a NaN equals itself, neither
    // of which == would give.
    if (std::bit_cast<uint32_t>(f.dt) != std::bit_cast<uint32_t>(s.dt)) fields |= kDt;
    if (f.clockTicks != s.ticks) fields |= kClock;
    if (f.screen != s.screen) fields |= kScreen;
    // A focus lost and regained within one frame leaves focused unchanged, so the count has to be
    // looked at too.
    if (f.focusLosses > 0 || f.focused != s.focused) fields |= kFocus;
    if (in.keys.any()) fields |= kKeys;
    if (in.mouseButtons[0] || in.mouseButtons[1] || in.mouseButtons[2]) fields |= kMouseButtons;
    if (std::bit_cast<uint64_t>(in.mousePosition) != std::bit_cast<uint64_t>(s.mouse)) fields |= kMousePosition;
    if (in.hasMousePosition) fields |= kHasMousePosition;
    // Minus zero compares equal to zero, yet leaving it out would make the reader produce plus
    // zero. The sign test keeps it in the file.
    if (in.mouseDelta != vec2{0} || std::signbit(in.mouseDelta.x) || std::signbit(in.mouseDelta.y)) fields |= kMouseDelta;
    if (std::bit_cast<uint32_t>(in.scroll) != 0) fields |= kScroll;
    if (!in.analogAxes.empty()) fields |= kAnalogAxes;
    if (!in.deltaAxes.empty()) fields |= kDeltaAxes;
    if (!in.buttons.empty()) fields |= kButtons;
    if (!in.pointers.empty()) fields |= kPointers;
    if (!in.text.empty()) fields |= kText;

    w.varint(fields);
    if (fields & kDt) w.f32(f.dt);
    // The subtraction is unsigned and wraps, and the cast makes a step back a small negative
    // number: from 100 to 95 gives -5, which takes one byte. The reader's addition wraps back in
    // the same way.
    if (fields & kClock) w.svarint(static_cast<int64_t>(f.clockTicks - s.ticks));  // a wall clock may go back
    if (fields & kScreen) {
        w.varint(static_cast<uint32_t>(f.screen.x));
        w.varint(static_cast<uint32_t>(f.screen.y));
    }
    if (fields & kFocus) {
        w.varint(f.focusLosses);
        w.u8(f.focused ? 1 : 0);
    }
    if (fields & kKeys) {
        w.varint(in.keys.count());
        for (size_t k = 0; k < in.keys.size(); ++k)
            if (in.keys[k]) w.varint(k);
    }
    if (fields & kMouseButtons)
        w.u8(static_cast<uint8_t>((in.mouseButtons[0] ? 1 : 0) | (in.mouseButtons[1] ? 2 : 0) | (in.mouseButtons[2] ? 4 : 0)));
    if (fields & kMousePosition) {
        w.f32(in.mousePosition.x);
        w.f32(in.mousePosition.y);
    }
    if (fields & kMouseDelta) {
        w.f32(in.mouseDelta.x);
        w.f32(in.mouseDelta.y);
    }
    if (fields & kScroll) w.f32(in.scroll);
    // Analog axes come before delta axes here and in decodeFrame. New names are numbered as they
    // are met, so both sides must keep this order to agree on the numbers.
    for (const auto* axes : {&in.analogAxes, &in.deltaAxes}) {
        if (axes->empty()) continue;
        w.varint(axes->size());
        for (const auto& [name, value] : sorted(*axes)) {
            writeName(w, s.names, name);
            w.f32(value);
        }
    }
    if (fields & kButtons) {
        w.varint(in.buttons.size());
        for (const auto& [name, down] : sorted(in.buttons)) {
            writeName(w, s.names, name);
            w.u8(down ? 1 : 0);
        }
    }
    if (fields & kPointers) {
        w.varint(in.pointers.size());
        for (const PointerEvent& p : in.pointers) {
            w.svarint(p.id);
            w.u8(static_cast<uint8_t>(p.phase));
            w.f32(p.position.x);
            w.f32(p.position.y);
        }
    }
    if (fields & kText) w.str(in.text);
    // Written for each frame, without a bit in fields, so a frame takes five bytes at the least.
    w.u32(f.fingerprint);

    // Must cover the same fields as the end of decodeFrame; a value kept on one side and not on
    // the other would falsify the frames that follow.
    s.dt = f.dt;
    s.ticks = f.clockTicks;
    s.screen = f.screen;
    s.focused = f.focused;
    s.mouse = in.mousePosition;
}

template <class State>
void decodeFrame(ByteReader& r, State& s, ReplayFrame& f) {
    const uint64_t fields = r.varint();
    if (fields & ~uint64_t{kKnownFields}) r.fail("a frame holds fields this game does not know");
    InputFrame& in = f.input;
    in = InputFrame{};
    f.dt = fields & kDt ? r.f32() : s.dt;
    f.clockTicks = fields & kClock ? s.ticks + static_cast<uint64_t>(r.svarint()) : s.ticks;
    if (fields & kScreen) {
        f.screen.x = static_cast<int>(r.varint(16384 * 4, "a screen width"));
        f.screen.y = static_cast<int>(r.varint(16384 * 4, "a screen height"));
    } else {
        f.screen = s.screen;
    }
    f.focusLosses = 0;
    f.focused = s.focused;
    if (fields & kFocus) {
        f.focusLosses = static_cast<uint32_t>(r.varint(1000, "a count of focus losses in one frame"));
        f.focused = r.flag();
    }
    if (fields & kKeys) {
        const size_t n = static_cast<size_t>(r.varint(kKeyCount, "a count of keys held"));
        for (size_t i = 0; i < n; ++i) in.keys.set(static_cast<size_t>(r.varint(kKeyCount - 1, "a key number")));
    }
    if (fields & kMouseButtons) {
        const uint8_t b = r.u8();
        if (b > 7) r.fail("an unknown mouse button");
        for (int i = 0; i < 3; ++i) in.mouseButtons[i] = (b >> i) & 1;
    }
    if (fields & kMousePosition) {
        in.mousePosition.x = r.f32();
        in.mousePosition.y = r.f32();
    } else {
        // Carried over even when hasMousePosition is false, since the writer compares and keeps
        // the position regardless of that flag.
        in.mousePosition = s.mouse;
    }
    in.hasMousePosition = (fields & kHasMousePosition) != 0;
    if (fields & kMouseDelta) {
        in.mouseDelta.x = r.f32();
        in.mouseDelta.y = r.f32();
    }
    if (fields & kScroll) in.scroll = r.f32();
    for (const uint32_t field : {uint32_t{kAnalogAxes}, uint32_t{kDeltaAxes}}) {
        if (!(fields & field)) continue;
        auto& axes = field == kAnalogAxes ? in.analogAxes : in.deltaAxes;
        const size_t n = static_cast<size_t>(r.varint(kMaxNames, "a count of axes"));
        for (size_t i = 0; i < n; ++i) {
            // The name is read in its own statement because an assignment evaluates its right side
            // first: in one expression f32 would take the bytes of the name.
            std::string name = readName(r, s.names);
            axes[std::move(name)] = r.f32();
        }
    }
    if (fields & kButtons) {
        const size_t n = static_cast<size_t>(r.varint(kMaxNames, "a count of buttons"));
        for (size_t i = 0; i < n; ++i) {
            std::string name = readName(r, s.names);
            in.buttons[std::move(name)] = r.flag();
        }
    }
    if (fields & kPointers) {
        // Each event takes at least ten bytes.
        const size_t n = static_cast<size_t>(r.varint(r.remaining() / 10, "a count of pointer events"));
        in.pointers.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            PointerEvent p;
            const int64_t id = r.svarint();
            if (id < INT32_MIN || id > INT32_MAX) r.fail("a pointer number does not fit 32 bits");
            p.id = static_cast<int>(id);
            const uint8_t phase = r.u8();
            if (phase > static_cast<uint8_t>(PointerEvent::Phase::Up)) r.fail("an unknown pointer phase");
            p.phase = static_cast<PointerEvent::Phase>(phase);
            p.position.x = r.f32();
            p.position.y = r.f32();
            in.pointers.push_back(p);
        }
    }
    if (fields & kText) in.text = r.str(kMaxTextBytes, "the length of the text typed in a frame");
    f.fingerprint = r.u32();

    s.dt = f.dt;
    s.ticks = f.clockTicks;
    s.screen = f.screen;
    s.focused = f.focused;
    s.mouse = in.mousePosition;
}

// What the reader would refuse in a profile, said before anything is written: the reader and the writer
// share one set of limits, so every file the game writes can be played.
std::string profileProblem(const ProfileSnapshot& profile, const char* which) {
    for (const ProfileEntry& e : profile) {
        if (e.key.size() > kMaxKeyBytes)
            return fmt::format("{} has a key of {} bytes, more than a replay holds ({} bytes at most)", which,
                               e.key.size(), kMaxKeyBytes);
        if (const auto* text = std::get_if<std::string>(&e.value); text && text->size() > kMaxValueBytes)
            return fmt::format("{} holds {} bytes under the key \"{}\", more than a replay holds ({} KiB at most)", which,
                               text->size(), escapeForMessage(e.key.substr(0, 40)), kMaxValueBytes >> 10);
    }
    return {};
}

std::string describeValue(const PrefStore::Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
    const std::string& s = std::get<std::string>(v);
    return "\"" + (s.size() > 40 ? s.substr(0, 40) + "..." : s) + "\"";
}

std::string versionMismatch(const std::string& theirs, uint32_t format) {
    return fmt::format("was recorded by Zentra {} (replay format {}); this is Zentra {} (replay format {}), "
                       "which plays only replays recorded by the same version",
                       theirs.empty() ? "of an unknown version" : theirs, format, gameVersion(), kFormat);
}

}  // namespace

// ---------------------------------------------------------------- free functions

bool ProfileEntry::operator==(const ProfileEntry& other) const {
    // The kinds must agree first: a whole number 1 and a float 1 are different values. Floats are
    // then compared by their bits, so a NaN matches itself and 0 differs from -0.
    if (key != other.key || value.index() != other.value.index()) return false;
    if (const auto* f = std::get_if<float>(&value))
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(other.value));
    return value == other.value;
}

ProfileSnapshot snapshotProfile(PrefStore& store) {
    ProfileSnapshot out;
    for (std::string& key : store.keys()) {
        // A value the store cannot read reads as missing in the game too.
        if (std::optional<PrefStore::Value> v = store.value(key)) out.push_back({std::move(key), std::move(*v)});
    }
    // Needed by readProfile, which refuses unsorted keys, and by describeProfileDifference, which
    // walks two lists side by side.
    std::sort(out.begin(), out.end(), [](const ProfileEntry& a, const ProfileEntry& b) { return a.key < b.key; });
    return out;
}

void restoreProfile(PrefStore& store, const ProfileSnapshot& snapshot) {
    // Clears the store first, so that a key the snapshot lacks does not survive from before.
    store.deleteAll();
    for (const ProfileEntry& e : snapshot) {
        if (const auto* i = std::get_if<int32_t>(&e.value)) store.setInt(e.key, *i);
        else if (const auto* f = std::get_if<float>(&e.value)) store.setFloat(e.key, *f);
        else store.setString(e.key, std::get<std::string>(e.value));
    }
}

std::string describeProfileDifference(const ProfileSnapshot& expected, const ProfileSnapshot& actual) {
    std::vector<std::string> lines;
    size_t count = 0;
    // Counts each difference but keeps the text of the first four; seven differences end in "and 3
    // more".
    auto note = [&](std::string line) {
        if (++count <= 4) lines.push_back(std::move(line));
    };
    size_t i = 0, j = 0;
    // Walks both sorted lists like a merge. With expected a, c and actual b, c: a is smaller and
    // reported missing, b is smaller and reported as unexpected, then both stand at c and the
    // values are compared.
    while (i < expected.size() || j < actual.size()) {
        if (j == actual.size() || (i < expected.size() && expected[i].key < actual[j].key)) {
            note(fmt::format("{} is missing (expected {})", expected[i].key, describeValue(expected[i].value)));
            ++i;
        } else if (i == expected.size() || actual[j].key < expected[i].key) {
            note(fmt::format("{} is {}, expected no value", actual[j].key, describeValue(actual[j].value)));
            ++j;
        } else {
            if (!(expected[i] == actual[j]))
                note(fmt::format("{} is {}, expected {}", actual[j].key, describeValue(actual[j].value),
                                 describeValue(expected[i].value)));
            ++i;
            ++j;
        }
    }
    if (count == 0) return "";
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "; ") + l;
    if (count > lines.size()) out += fmt::format("; and {} more", count - lines.size());
    return out;
}

uint32_t worldFingerprint(World& world) {
    // FNV-1a over the state that moves whenever the game does.
    uint32_t h = 2166136261u;
    // Takes eight bytes, lowest first, whatever the value's size, so the result does not depend on
    // the machine's byte order.
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint8_t>(v >> (8 * i));
            h *= 16777619u;
        }
    };
    // A copy: drawing from the world's own generator would change the game being measured.
    Random probe = world.random();
    mix(probe.next());
    mix(std::bit_cast<uint64_t>(world.time().time()));
    mix(world.liveObjectCount());
    for (const char c : world.activeScene().name()) mix(static_cast<uint8_t>(c));
    return h;
}

// Can run in pieces: the result of one call, passed in as crc, continues as if the data had been
// one block, because the inversion on entry undoes the one on return. writeChunk uses this to
// cover head and payload with one checksum.
uint32_t crc32(const void* data, size_t size, uint32_t crc) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

std::string_view gameVersion() { return ZENTRA_VERSION; }

// ---------------------------------------------------------------- writer

ReplayWriter::ReplayWriter(std::FILE* file, std::string path)
    : file_(file), path_(std::move(path)), state_(std::make_unique<EncoderState>()) {}

ReplayWriter::~ReplayWriter() {
    // A file still open here means finish did not run: frames waiting in pending_ are lost and
    // there is no E chunk, but the chunks already flushed remain, and parse accepts a file without
    // an ending.
    if (file_) std::fclose(file_);
}

std::unique_ptr<ReplayWriter> ReplayWriter::create(const std::string& path, const ReplaySession& session,
                                                   std::string& error) {
    // Everything the reader checks in a header is checked here, before the file is touched.
    if (session.scene && session.scene->size() > kMaxSceneBytes) {
        error = fmt::format("cannot record: a scene name of {} bytes is longer than a replay holds ({} at most)",
                            session.scene->size(), kMaxSceneBytes);
        return nullptr;
    }
    if (const std::string problem = profileProblem(session.profile, "the profile"); !problem.empty()) {
        error = "cannot record: " + problem + "; nothing was recorded";
        return nullptr;
    }
    // Built in memory first, so its size can be judged before a file at path is emptied.
    std::vector<uint8_t> header;
    ByteWriter hw(header);
    writeSession(hw, session);
    if (header.size() > kMaxChunkBytes) {
        error = fmt::format("cannot record: the profile takes {} MiB, more than a replay holds ({} MiB at most); "
                            "nothing was recorded", header.size() >> 20, kMaxChunkBytes >> 20);
        return nullptr;
    }

    struct stat st{};
    // stat failing is no error here, as the file may not exist yet; open then creates it or
    // reports why not.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = fmt::format("cannot write the replay to {}: it is not a regular file", path);
        return nullptr;
    }
    // Non-blocking, so that a named pipe put there meanwhile is refused instead of hanging the game.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = fmt::format("cannot write the replay to {}: {}", path, std::strerror(errno));
        return nullptr;
    }
    // Asked again of the open descriptor, since the path may lead elsewhere by now. open was given
    // no O_TRUNC, so until this test has passed nothing in an existing file is lost.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = fmt::format("cannot write the replay to {}: it is not a regular file", path);
        return nullptr;
    }
    // open's mode applies to a file it creates; fchmod gives one that already existed the same
    // owner-only access.
    if (::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0) {
        // Comes before close, which may overwrite errno.
        error = fmt::format("cannot write the replay to {}: {}", path, std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = fmt::format("cannot write the replay to {}: {}", path, std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    // From here the writer owns the file, so an early return closes it through the destructor.
    std::unique_ptr<ReplayWriter> w(new ReplayWriter(file, path));
    std::vector<uint8_t> preamble(kMagic, kMagic + kMagicSize);
    ByteWriter pw(preamble);
    pw.u32(kFormat);
    pw.u8(static_cast<uint8_t>(gameVersion().size()));
    preamble.insert(preamble.end(), gameVersion().begin(), gameVersion().end());
    // Covers the bytes so far, magic included. With a version of five characters the preamble is
    // 14 + 4 + 1 + 5 + 4 = 28 bytes.
    pw.u32(crc32(preamble.data(), preamble.size()));
    if (std::fwrite(preamble.data(), 1, preamble.size(), file) != preamble.size())
        w->error_ = std::strerror(errno);

    w->writeChunk('H', header);
    // The base for the first frame's clock difference; the reader starts from the same value in
    // fromBytes.
    w->state_->ticks = session.startTicks;
    // One test covers the preamble and the header, because writeChunk does nothing once error_ is
    // set.
    if (w->failed()) {
        error = fmt::format("cannot write the replay to {}: {}", path, w->error_);
        return nullptr;
    }
    return w;
}

void ReplayWriter::writeChunk(char tag, const std::vector<uint8_t>& payload) {
    if (failed()) return;
    if (payload.size() > kMaxChunkBytes) {
        error_ = "a part of the recording is larger than a replay may hold";
        return;
    }
    // A chunk is a tag byte, four bytes of length, the payload and four bytes of checksum. The
    // checksum covers tag and length too, so a changed length is noticed as well.
    std::vector<uint8_t> head;
    ByteWriter hw(head);
    hw.u8(static_cast<uint8_t>(tag));
    hw.u32(static_cast<uint32_t>(payload.size()));
    uint32_t crc = crc32(head.data(), head.size());
    crc = crc32(payload.data(), payload.size(), crc);
    std::vector<uint8_t> tail;
    ByteWriter(tail).u32(crc);
    // Flushed at once: whatever the game does next, this chunk is in the file.
    if (std::fwrite(head.data(), 1, head.size(), file_) != head.size() ||
        std::fwrite(payload.data(), 1, payload.size(), file_) != payload.size() ||
        std::fwrite(tail.data(), 1, tail.size(), file_) != tail.size() || std::fflush(file_) != 0)
        error_ = std::strerror(errno);
}

void ReplayWriter::flushFrames() {
    if (pendingCount_ == 0) return;
    std::vector<uint8_t> payload;
    // The count leads the frames, and next reads it when it enters the chunk. Name numbers and
    // differences carry on from chunk to chunk, so a chunk cannot be decoded without those before
    // it.
    ByteWriter(payload).varint(static_cast<uint64_t>(pendingCount_));
    payload.insert(payload.end(), pending_.begin(), pending_.end());
    writeChunk('F', payload);
    pending_.clear();
    pendingCount_ = 0;
}

void ReplayWriter::addFrame(const ReplayFrame& frame) {
    if (failed()) return;
    ReplayFrame f = frame;
    if (f.input.text.size() > kMaxTextBytes) {
        // No device types this much in a frame; keeping the file readable matters more than the rest.
        log::warn("replay: {} bytes typed in one frame; the recording keeps the first {}", f.input.text.size(), kMaxTextBytes);
        f.input.text.resize(kMaxTextBytes);
    }
    ByteWriter w(pending_);
    encodeFrame(w, *state_, f);
    ++pendingCount_;
    ++frames_;
    if (pendingCount_ >= kFramesPerChunk || pending_.size() >= kChunkFlushBytes) flushFrames();
}

bool ReplayWriter::finish(const ReplayEnding& ending) {
    if (!file_) return !failed();
    // Waiting frames must go out before the ending, whose frame count parse compares with the
    // frames it has met.
    flushFrames();
    std::vector<uint8_t> payload;
    ByteWriter w(payload);
    w.u8(static_cast<uint8_t>(ending.how));
    w.varint(static_cast<uint64_t>(frames_));
    // One byte in the file: 300 is stored as 255 and -1 as 0.
    w.u8(static_cast<uint8_t>(std::clamp(ending.status, 0, 255)));
    w.str(ending.summary.size() > kMaxSummaryBytes ? ending.summary.substr(0, kMaxSummaryBytes) : ending.summary);
    // An end the reader would refuse would make the whole file unplayable; better none, and say so.
    if (const std::string problem = profileProblem(ending.profile, "the profile at the end"); !problem.empty())
        error_ = problem;
    writeProfile(w, ending.profile);
    writeChunk('E', payload);
    // writeChunk has handed the bytes to the system; fsync asks for them to reach the disk.
    if (!failed() && ::fsync(::fileno(file_)) != 0) error_ = std::strerror(errno);
    if (std::fclose(file_) != 0 && !failed()) error_ = std::strerror(errno);
    // Keeps the destructor from closing the file a second time, and lets a repeated finish return
    // the same verdict without writing.
    file_ = nullptr;
    return !failed();
}

// ---------------------------------------------------------------- reader

ReplayReader::~ReplayReader() = default;

std::unique_ptr<ReplayReader> ReplayReader::open(const std::string& path, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = fmt::format("cannot read the replay {}: {}", path, ec.message());
        return nullptr;
    }
    if (size > kMaxFileBytes) {
        error = fmt::format("the replay {} is {} MiB, larger than any recording ({} MiB at most)", path,
                            size >> 20, kMaxFileBytes >> 20);
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = fmt::format("cannot read the replay {}: {}", path, std::strerror(errno));
        return nullptr;
    }
    auto reader = fromBytes(std::move(bytes), error);
    // parse words its errors as the rest of a sentence, so "is empty" becomes "the replay PATH is
    // empty".
    if (!reader) error = fmt::format("the replay {} {}", path, error);
    return reader;
}

std::unique_ptr<ReplayReader> ReplayReader::fromBytes(std::vector<uint8_t> bytes, std::string& error) {
    std::unique_ptr<ReplayReader> r(new ReplayReader());
    r->bytes_ = std::move(bytes);
    if (!r->parse(error)) return nullptr;
    // A fresh state: parse ran through the frames with one of its own, and playback has to begin
    // at the first frame.
    r->play_ = std::make_unique<DecoderState>();
    r->play_->ticks = r->session_.startTicks;
    return r;
}

bool ReplayReader::parse(std::string& error) {
    const std::vector<uint8_t>& b = bytes_;
    if (b.empty()) {
        error = "is empty";
        return false;
    }
    if (b.size() < kMagicSize || std::memcmp(b.data(), kMagic, kMagicSize) != 0) {
        error = "is not a Zentra replay";
        return false;
    }
    try {
        // The preamble keeps its layout in every format, so another version is always recognised as such.
        ByteReader pre(b, kMagicSize, b.size());
        const uint32_t format = pre.u32();
        const size_t versionSize = pre.u8();
        if (versionSize > kMaxVersionBytes) pre.fail("the game version is longer than any version");
        std::string version;
        for (size_t i = 0; i < versionSize; ++i) version += static_cast<char>(pre.u8());
        const size_t covered = pre.offset();
        if (pre.u32() != crc32(b.data(), covered)) pre.fail("its first bytes do not match their checksum");
        // Compared after the checksum, so a damaged version string is reported as damage and not
        // as another version.
        if (format != kFormat || version != gameVersion()) {
            error = versionMismatch(version, format);
            return false;
        }

        size_t at = pre.offset();
        bool haveHeader = false;
        // Runs through the frames solely to check them. It lives outside the loop because a chunk
        // builds on the names and values of earlier ones.
        DecoderState check;
        while (at < b.size()) {
            ByteReader head(b, at, b.size());
            const char tag = static_cast<char>(head.u8());
            const uint32_t size = head.u32();
            if (size > kMaxChunkBytes) head.fail(fmt::format("a part claims {} bytes, more than a replay part holds", size));
            // The four extra bytes are the checksum behind the payload.
            if (size + size_t{4} > head.remaining()) head.fail("it ends in the middle of a part (the file is cut short)");
            const size_t payload = head.offset();
            uint32_t crc = crc32(b.data() + at, 5);
            crc = crc32(b.data() + payload, size, crc);
            ByteReader tail(b, payload + size, b.size());
            if (tail.u32() != crc) throw Damage{at, "a part does not match its checksum"};
            if (ending_) throw Damage{at, "there is more after the end of the session"};
            // Bounded to the payload, so a wrong length inside cannot read into the next chunk.
            ByteReader body(b, payload, payload + size);
            if (!haveHeader && tag != 'H') throw Damage{at, "it does not start with the session's settings"};
            switch (tag) {
                case 'H':
                    if (haveHeader) throw Damage{at, "it holds the session's settings twice"};
                    session_ = readSession(body);
                    check.ticks = session_.startTicks;
                    haveHeader = true;
                    break;
                case 'F': {
                    // A frame takes at least five bytes, so a count above the payload's size is
                    // certainly wrong.
                    const uint64_t n = body.varint(size, "a part's frame count");
                    if (n == 0) body.fail("a part holds no frames");
                    ReplayFrame frame;
                    for (uint64_t i = 0; i < n; ++i) decodeFrame(body, check, frame);
                    // Keeps the place of the chunk and not its frames; next decodes them again
                    // when they are due.
                    frameChunks_.push_back({payload, size});
                    frameCount_ += static_cast<int64_t>(n);
                    break;
                }
                case 'E': {
                    ReplayEnding e;
                    const uint8_t how = body.u8();
                    if (how > static_cast<uint8_t>(SessionEnd::WindowClosed)) body.fail("an unknown way for a session to end");
                    e.how = static_cast<SessionEnd>(how);
                    e.frames = static_cast<int64_t>(body.varint());
                    // A mismatch can mean that whole chunks are missing or doubled, which the
                    // checksums of the single chunks cannot show.
                    if (e.frames != frameCount_)
                        body.fail(fmt::format("the end counts {} frames, the file holds {}", e.frames, frameCount_));
                    e.status = body.u8();
                    e.summary = body.str(kMaxSummaryBytes, "the summary's length");
                    e.profile = readProfile(body);
                    ending_ = std::move(e);
                    break;
                }
                default: throw Damage{at, fmt::format("a part of an unknown kind (0x{:02x})", static_cast<unsigned>(static_cast<uint8_t>(tag)))};
            }
            if (!body.atEnd()) body.fail("a part holds more than its contents");
            // A chunk at 28 with 100 bytes of payload has its payload at 33 and the next chunk at
            // 137.
            at = payload + size + 4;
        }
        if (!haveHeader) throw Damage{at, "it ends before the session's settings"};
    } catch (const Damage& d) {
        error = fmt::format("is damaged at byte {}: {}", d.offset, d.what);
        return false;
    }
    return true;
}

bool ReplayReader::next(ReplayFrame& frame) {
    DecoderState& s = *play_;
    // Every frame was decoded once when the file was opened; a failure here would be a bug, not damage.
    try {
        // parse refused chunks without frames, so one round is enough to find the next frame.
        while (s.leftInChunk == 0) {
            if (s.chunk >= frameChunks_.size()) return false;
            const Chunk& c = frameChunks_[s.chunk++];
            s.reader = std::make_unique<ByteReader>(bytes_, c.offset, c.offset + c.size);
            s.leftInChunk = s.reader->varint();
        }
        decodeFrame(*s.reader, s, frame);
        --s.leftInChunk;
        return true;
    } catch (const Damage& d) {
        log::error("replay: frame data at byte {} no longer reads ({})", d.offset, d.what);
        return false;
    }
}

// ---------------------------------------------------------------- services

FrameServices::FrameServices(AppServices* live, bool replaying) : live_(live), replaying_(replaying) {
    if (live_) {
        screen_ = live_->screenSize();
        // Losses from before this object existed do not count towards the first frame.
        seenLosses_ = live_->focusLosses();
        setAppIdentifier(live_->appIdentifier());
    }
}

namespace {
// Plays `losses` focus losses and then leaves the focus as `focused`; a loss that came back in the
// same frame counts as it did live.
void replayFocus(AppServices& self, uint32_t losses, bool focused, auto&& note) {
    // A loss needs focus to lose, so focus is given back before the next one. Two losses ending
    // focused, from a focused start, play as lost, regained, lost, regained.
    for (uint32_t i = 0; i < losses; ++i) {
        if (!self.hasFocus()) note(true);
        note(false);
    }
    note(focused);
}
}  // namespace

void FrameServices::sample(ReplayFrame& frame) {
    if (live_) {
        screen_ = live_->screenSize();
        const uint64_t losses = live_->focusLosses();
        // live_ keeps a running total, so the frame gets the difference since the last sample,
        // held to the 1000 that decodeFrame accepts.
        frame.focusLosses = static_cast<uint32_t>(std::min<uint64_t>(losses - seenLosses_, 1000));
        seenLosses_ = losses;
        frame.focused = live_->hasFocus();
    } else {
        frame.focusLosses = 0;
        frame.focused = hasFocus();
    }
    // The recording run passes focus through the same function as apply, so the game meets the
    // same sequence of changes when replayed.
    replayFocus(*this, frame.focusLosses, frame.focused, [this](bool f) { noteFocus(f); });
    frame.screen = screen_;
}

void FrameServices::apply(const ReplayFrame& frame) {
    screen_ = frame.screen;
    replayFocus(*this, frame.focusLosses, frame.focused, [this](bool f) { noteFocus(f); });
}

void FrameServices::setSleepTimeout(int seconds) {
    AppServices::setSleepTimeout(seconds);
    if (live_) live_->setSleepTimeout(seconds);
}

// The game locks and hides the pointer during play. Whoever watches a replay keeps theirs, to move the
// window or close it; the game still sees the state it asked for.
void FrameServices::setCursorLocked(bool locked) {
    AppServices::setCursorLocked(locked);
    if (live_ && !replaying_) live_->setCursorLocked(locked);
}

void FrameServices::setCursorVisible(bool visible) {
    AppServices::setCursorVisible(visible);
    if (live_ && !replaying_) live_->setCursorVisible(visible);
}

void FrameServices::vibrate() {
    if (live_ && !replaying_) live_->vibrate();
}

bool FrameServices::openWebAddress(const std::string& url) {
    if (replaying_) {
        // The recorded player chose to go there; whoever watches the replay did not.
        log::info("replay: not opening {}", url);
        // Reported as opened, so the game carries on as after a page that opened.
        return true;
    }
    return live_ ? live_->openUrl(url) : true;
}

}  // namespace zen::app
