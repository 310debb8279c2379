/*
 * Turns the command line into an Options value or an error message, and supplies the help text and
 * default profile path that go with it. parseOptions walks the arguments once, hands values to
 * small strict parsers, and stops at the first argument it cannot accept. On the way it notes the
 * first option that clashes with a profile command and the first that clashes with a replay, so
 * that combinations are judged after the loop, whatever order they were typed in.
 */
#include "app/options.hpp"

#include <charconv>
#include <cstdlib>

#include "app/shots.hpp"

namespace zen::app {
namespace {

// Accepts the text only when the number fills it to the last character: "12" passes, "12a" fails
// because from_chars stops at the a, and a value too large for T fails through ec. Leading spaces
// and a plus sign are refused, as is a minus when T is unsigned. After false, out may still have
// been written (12 for "12a"), so callers must not use it then.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" fails since "720x2" is
// no number. The range is tested once both numbers are known; its upper end of 16384 is also the
// most a replay header admits.
bool parseSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return parseNumber(text.substr(0, x), w) && parseNumber(text.substr(x + 1), h) && w >= 64 && h >= 64 &&
           w <= 16384 && h <= 16384;
}

// "L,T,R,B": four whole numbers of pixels, none negative.
bool parseInsets(const std::string& text, std::array<int, 4>& out) {
    size_t from = 0;
    for (size_t i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', from);
        // A comma must follow the first three numbers and not the fourth. A missing comma in
        // rounds 0 to 2 makes both sides true, a further comma in round 3 makes both false, so
        // "1,2,3" and "1,2,3,4,5" are both refused.
        if ((i < 3) == (comma == std::string::npos)) return false;
        const std::string part = text.substr(from, i < 3 ? comma - from : std::string::npos);
        if (!parseNumber(part, out[i]) || out[i] < 0 || out[i] > 16384) return false;
        from = comma + 1;
    }
    return true;
}

}  // namespace

std::string_view autopilotModeName(AutopilotMode mode) {
    switch (mode) {
        case AutopilotMode::Survival: return "survival";
        case AutopilotMode::Versus: return "versus";
        case AutopilotMode::Story: return "story";
        case AutopilotMode::Story2: return "story2";
    }
    // Reached only by a value outside the enumerators, which a cast could produce. The switch has
    // no default, so a compiler can warn when a new mode lacks its name.
    return "survival";
}

std::string usage() {
    return "usage: zentra [options]\n"
           "  --headless          no window, silent audio, fixed 1/60 s frames, as fast as possible\n"
           "  --frames N          quit after N frames\n"
           "  --scene NAME        start in scene NAME instead of the splash\n"
           "  --profile PATH      profile database (default: " + defaultProfilePath() + ")\n"
           "  --seed N            fix the random seed\n"
           "  --screenshot PATH   write a PNG of the last frame\n"
           "  --size WxH          window or offscreen size (default 1280x720)\n"
           "  --safe-area L,T,R,B pixels at the left, top, right and bottom edge the screens keep clear of\n"
           "                      (a notch or rounded corners), as a phone reports them\n"
           "  --autopilot MODE    play MODE (survival, versus, story or story2) from the splash through the\n"
           "                      inputs, then print a one-line JSON summary and quit\n"
           "  --record FILE       write this session (seed, settings, every input frame) to FILE\n"
           "  --replay FILE       play the session recorded in FILE again (in a window, or with --headless);\n"
           "                      on a copy of its starting profile unless --profile names one that matches\n"
           "  --export-profile PATH\n"
           "                      write a copy of the profile to PATH and quit\n"
           "  --import-profile PATH\n"
           "                      replace the profile with the one at PATH, keep the old one beside it, quit\n"
           "  --shot NAME         stage the store-page picture NAME and write it to --screenshot (a wrong NAME\n"
           "                      lists them); the profile is only read, never changed\n"
           "  --help              show this text\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // The first option seen that only means something to a game that plays; the profile commands quit
    // before a window or a world exists, so combining them with one is a mistake worth saying.
    std::string playOption;
    std::string sessionOption;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as this option's value and moves i past it, so the loop does not
        // read it as an option. The value is taken whatever it looks like: "--scene --headless"
        // names a scene "--headless". Later messages can still use a, which stays bound to the
        // option itself.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        // --profile is not in this list because the profile commands work on the profile it names.
        const bool isPlayOption = a == "--headless" || a == "--frames" || a == "--scene" || a == "--seed" ||
                                  a == "--screenshot" || a == "--size" || a == "--safe-area" || a == "--autopilot" ||
                                  a == "--record" || a == "--replay" || a == "--shot";
        if (isPlayOption && playOption.empty()) playOption = a;
        // What a replay takes from its file; given again here it could only disagree.
        const bool fromRecording = a == "--scene" || a == "--seed" || a == "--size" || a == "--autopilot" || a == "--record";
        if (fromRecording && sessionOption.empty()) sessionOption = a;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            int64_t n = 0;
            if (!value(v)) return r;
            // n is signed so that "-5" parses and is refused by the range test; 0 is accepted.
            if (!parseNumber(v, n) || n < 0) {
                r.error = "--frames takes a whole number of frames, not \"" + v + "\"";
                return r;
            }
            o.frames = n;
        } else if (a == "--scene") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = "--scene takes a scene name";
                return r;
            }
            o.scene = v;
        } else if (a == "--profile") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = "--profile takes a file path";
                return r;
            }
            o.profile = v;
        } else if (a == "--seed") {
            uint64_t n = 0;
            if (!value(v)) return r;
            // n is unsigned here, so the parser itself refuses a minus sign.
            if (!parseNumber(v, n)) {
                r.error = "--seed takes a non-negative whole number, not \"" + v + "\"";
                return r;
            }
            o.seed = n;
        } else if (a == "--screenshot") {
            if (!value(v)) return r;
            o.screenshot = v;
        } else if (a == "--size") {
            if (!value(v)) return r;
            if (!parseSize(v, o.width, o.height)) {
                r.error = "--size takes WIDTHxHEIGHT between 64 and 16384, not \"" + v + "\"";
                return r;
            }
        } else if (a == "--safe-area") {
            if (!value(v)) return r;
            std::array<int, 4> insets{};
            if (!parseInsets(v, insets)) {
                r.error = "--safe-area takes four pixel counts LEFT,TOP,RIGHT,BOTTOM (0 to 16384), not \"" + v + "\"";
                return r;
            }
            o.safeArea = insets;
        } else if (a == "--autopilot") {
            if (!value(v)) return r;
            bool known = false;
            // Compares with the names themselves, so a new mode must be added to this list as well
            // as to autopilotModeName to be accepted.
            for (const AutopilotMode m :
                 {AutopilotMode::Survival, AutopilotMode::Versus, AutopilotMode::Story, AutopilotMode::Story2})
                if (v == autopilotModeName(m)) {
                    o.autopilot = m;
                    known = true;
                }
            if (!known) {
                r.error = "--autopilot takes survival, versus, story or story2, not \"" + v + "\"";
                return r;
            }
        } else if (a == "--record" || a == "--replay") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = a + " takes a file path";
                return r;
            }
            (a == "--record" ? o.record : o.replay) = v;
        } else if (a == "--shot") {
            if (!value(v)) return r;
            if (!isShotName(v)) {
                r.error = "there is no shot named \"" + escapeForMessage(v) + "\"; the shots are:";
                for (const std::string& name : shotNames()) r.error += "\n  " + name;
                return r;
            }
            o.shot = v;
        } else if (a == "--export-profile" || a == "--import-profile") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = a + " takes a file path";
                return r;
            }
            (a == "--export-profile" ? o.exportProfile : o.importProfile) = v;
        } else {
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
    }
    // These checks look at the finished options, and the first one that applies supplies the
    // message. For options with a value they test whether it was given, not what it is: "--frames
    // 0" still clashes with --shot.
    if (o.exportProfile && o.importProfile) {
        r.error = "--export-profile and --import-profile cannot be combined; run one, then the other";
    } else if ((o.exportProfile || o.importProfile) && !playOption.empty()) {
        r.error = std::string(o.exportProfile ? "--export-profile" : "--import-profile") +
                  " runs instead of the game and cannot be combined with " + playOption;
    } else if (o.replay && !sessionOption.empty()) {
        r.error = "--replay plays the session recorded in its file, with that session's settings; it cannot be "
                  "combined with " + sessionOption;
    } else if (o.shot && (o.autopilot || o.scene || o.frames || o.record || o.replay || o.headless)) {
        r.error = "--shot stages its own scene and frames; it cannot be combined with --autopilot, --scene, --frames, "
                  "--record, --replay or --headless";
    } else if (o.shot && !o.screenshot) {
        r.error = "--shot needs --screenshot PATH to write its picture to";
    } else if (o.autopilot && o.scene) {
        r.error = "--autopilot plays from the splash and cannot start in another scene";
    }
    // When error is set, options holds whatever was read up to then, so a caller has to look at
    // error first.
    return r;
}

std::string defaultProfilePath() {
#ifdef __EMSCRIPTEN__
    // The folder web/profile.js keeps in the browser's IndexedDB.
    return "/profile/profile.db";
#else
    // A relative XDG_DATA_HOME is passed over, as the profile's place would then shift with the
    // working directory; an unset or empty one falls through in the same way.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/zentra/profile.db";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zentra/profile.db";
    return "zentra-profile.db";
#endif
}

std::string escapeForMessage(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // char may be signed; a byte such as 0xe9 would then be negative and index kHex below its
        // start.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a typed \x1b comes out as \\x1b and cannot be mistaken
        // for an escaped byte.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            // High half first: the byte 0x1b gives 1 and then b, so it prints as \x1b.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}

}  // namespace zen::app
