#include "game/misc/TouchLayoutStore.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"

namespace zen {
namespace {

constexpr std::string_view kFormat = "1";
constexpr std::string_view kStickName = "stick";
// One unit of slack on every check: places are stored as whole numbers, so a control the editor pushed
// against an edge may come back half a unit past it.
constexpr float kSlack = 1.0f;

struct Named {
    TouchAction action;
    std::string_view name;
};
constexpr Named kNames[] = {
    {TouchAction::Fire, "fire"},   {TouchAction::Jump, "jump"},       {TouchAction::Reload, "reload"},
    {TouchAction::Crouch, "crouch"}, {TouchAction::Knife, "knife"},   {TouchAction::Grenade, "grenade"},
    {TouchAction::SwitchWeapon, "switch"}, {TouchAction::Use, "use"}, {TouchAction::Pause, "pause"},
};

uint32_t fnv1a(std::string_view s) {
    uint32_t h = 2166136261u;
    for (const char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::optional<int> wholeNumber(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

int rounded(float v) { return static_cast<int>(std::lround(v)); }

bool sizeInRange(float radius, float standardRadius) {
    return radius >= standardRadius * TouchLayoutStore::kMinSize - kSlack &&
           radius <= standardRadius * TouchLayoutStore::kMaxSize + kSlack;
}

std::optional<TouchLayout> fail(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

// The stored opacity, or the default when it is missing or unusable (logged).
float loadOpacity() {
    const std::string_view key = TouchLayoutStore::kOpacityKey;
    const float def = TouchLayoutStore::defaultOpacity();
    if (!PlayerPrefs::hasKey(key)) return def;
    // The store hands back the caller's default for a value of another type: two defaults no value can
    // both match tell a stored float from anything else.
    const float value = PlayerPrefs::getFloat(key, -1.0f);
    const bool isFloat = value != -1.0f || PlayerPrefs::getFloat(key, -2.0f) != -2.0f;
    if (isFloat && value >= TouchLayoutStore::kMinOpacity && value <= TouchLayoutStore::kMaxOpacity) return value;
    log::warn("settings: {} holds {}, not an opacity from {} to {}; using {}", key,
              isFloat ? fmt::format("{}", value) : std::string("a value of another type"), TouchLayoutStore::kMinOpacity,
              TouchLayoutStore::kMaxOpacity, def);
    return def;
}

}  // namespace

std::string_view TouchLayoutStore::nameOf(TouchAction action) {
    for (const Named& n : kNames)
        if (n.action == action) return n.name;
    return "?";
}

std::optional<TouchAction> TouchLayoutStore::actionNamed(std::string_view name) {
    for (const Named& n : kNames)
        if (n.name == name) return n.action;
    return std::nullopt;
}

bool TouchLayoutStore::onScreen(const TouchLayout& layout, vec2 center, float radius) {
    const vec2 size = layout.referenceResolution;
    return std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(radius) && radius > 0 &&
           center.x - radius >= -kSlack && center.y - radius >= -kSlack && center.x + radius <= size.x + kSlack &&
           center.y + radius <= size.y + kSlack;
}

std::string TouchLayoutStore::encode(const TouchLayout& layout) {
    std::string body = fmt::format("{};{}={},{},{}", kFormat, kStickName, rounded(layout.stickCenter.x),
                                   rounded(layout.stickCenter.y), rounded(layout.stickRadius));
    for (const TouchButtonLayout& b : layout.buttons)
        body += fmt::format(";{}={},{},{}", nameOf(b.action), rounded(b.center.x), rounded(b.center.y), rounded(b.radius));
    return body + fmt::format(";#{:08x}", fnv1a(body));
}

std::optional<TouchLayout> TouchLayoutStore::decode(std::string_view text, std::string* why) {
    const size_t hash = text.rfind(";#");
    if (hash == std::string_view::npos) return fail(why, "it has no check sum");
    const std::string_view body = text.substr(0, hash);
    if (text.substr(hash + 2) != fmt::format("{:08x}", fnv1a(body))) return fail(why, "its check sum does not match");
    const std::vector<std::string_view> parts = split(body, ';');
    if (parts.front() != kFormat) return fail(why, fmt::format("its format \"{}\" is not ours", parts.front()));

    const TouchLayout standard = TouchLayout::standard();
    TouchLayout layout = standard;
    std::set<std::string_view> seen;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t eq = parts[i].find('=');
        if (eq == std::string_view::npos) return fail(why, fmt::format("entry {} has no '='", i));
        const std::string_view name = parts[i].substr(0, eq);
        if (name.empty()) return fail(why, fmt::format("entry {} has no name", i));
        const std::vector<std::string_view> numbers = split(parts[i].substr(eq + 1), ',');
        std::optional<int> n[3];
        if (numbers.size() == 3)
            for (size_t k = 0; k < 3; ++k) n[k] = wholeNumber(numbers[k]);
        if (!n[0] || !n[1] || !n[2]) return fail(why, fmt::format("\"{}\" is not x,y,radius", name));
        if (!seen.insert(name).second) return fail(why, fmt::format("\"{}\" comes twice", name));
        const vec2 center{static_cast<float>(*n[0]), static_cast<float>(*n[1])};
        const auto radius = static_cast<float>(*n[2]);
        if (!onScreen(layout, center, radius)) return fail(why, fmt::format("\"{}\" lies off the screen", name));

        if (name == kStickName) {
            if (!sizeInRange(radius, standard.stickRadius)) return fail(why, "the stick's size is out of range");
            layout.stickCenter = center;
            layout.setStickRadius(radius);
            continue;
        }
        const std::optional<TouchAction> action = actionNamed(name);
        TouchButtonLayout* button = action ? layout.button(*action) : nullptr;
        // A control this build does not have (a later build's) is passed over; it places nothing here.
        if (!button) continue;
        if (!sizeInRange(radius, standard.button(*action)->radius))
            return fail(why, fmt::format("the size of \"{}\" is out of range", name));
        button->center = center;
        button->radius = radius;
    }
    return layout;
}

TouchLayout TouchLayoutStore::load() {
    TouchLayout layout = TouchLayout::standard();
    if (PlayerPrefs::hasKey(kLayoutKey)) {
        // An empty default cannot pass the check sum, so a value of another type falls back below too.
        const std::string text = PlayerPrefs::getString(kLayoutKey);
        std::string why;
        if (std::optional<TouchLayout> stored = decode(text, &why))
            layout = std::move(*stored);
        else
            log::warn("settings: the stored touch layout is not usable ({}); using the standard layout", why);
    }
    layout.tint.a = loadOpacity();
    return layout;
}

void TouchLayoutStore::save(const TouchLayout& layout) {
    PlayerPrefs::setString(kLayoutKey, encode(layout));
    const float opacity = layout.tint.a;
    // A NaN would not survive the store; out of range values are brought into it.
    PlayerPrefs::setFloat(kOpacityKey, std::isnan(opacity) ? defaultOpacity() : std::clamp(opacity, kMinOpacity, kMaxOpacity));
}

void TouchLayoutStore::reset() {
    PlayerPrefs::deleteKey(kLayoutKey);
    PlayerPrefs::deleteKey(kOpacityKey);
}

}  // namespace zen
