#include "game/misc/TouchLayoutStore.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "engine/platform/log.hpp"
#include "game/profile/ProfileSchema.hpp"

namespace zen {
namespace {

// 1: each control's centre on the 1280x720 reference screen, from its top-left corner. 2: each centre
// as a distance from the edge it hangs from ("R140" is 140 units in from the right edge).
constexpr std::string_view kFormat = "2";
constexpr std::string_view kFormatTopLeft = "1";
constexpr std::string_view kStickName = "stick";
// One unit of slack on every check: places are stored as whole numbers, so a control the editor pushed
// against an edge may come back half a unit past it.
constexpr float kSlack = 1.0f;

struct Named {
    GameAction action;
    std::string_view name;
};
constexpr Named kNames[] = {
    {GameAction::Fire, "fire"},   {GameAction::Jump, "jump"},       {GameAction::Reload, "reload"},
    {GameAction::Crouch, "crouch"}, {GameAction::Knife, "knife"},   {GameAction::Grenade, "grenade"},
    {GameAction::SwitchWeapon, "switch"}, {GameAction::Use, "use"}, {GameAction::Pause, "pause"},
    {GameAction::Aim, "aim"},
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

// One axis of a format 2 place: the edge letter and the whole distance from it.
std::string edgeDistance(float center, float anchor, float size, char nearEdge, char farEdge) {
    if (anchor >= 1) return fmt::format("{}{}", farEdge, rounded(size - center));
    if (anchor > 0) return fmt::format("C{}", rounded(center - size * 0.5f));
    return fmt::format("{}{}", nearEdge, rounded(center));
}

// Reads "L190" (or T, R, B, C) back into a centre and an anchor on an axis of `size`; `nearEdge` and
// `farEdge` are the letters the axis allows besides C. The centre must leave room for `radius` on the
// side of its edge.
std::optional<std::pair<float, float>> fromEdge(std::string_view s, char nearEdge, char farEdge, float size) {
    if (s.size() < 2) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    const auto d = static_cast<float>(v);
    if (s[0] == nearEdge) return std::pair{d, 0.0f};
    if (s[0] == farEdge) return std::pair{size - d, 1.0f};
    if (s[0] == 'C') return std::pair{size * 0.5f + d, 0.5f};
    return std::nullopt;
}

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
    const profile::FloatKey& key = profile::keys::TouchOpacity;
    const float def = TouchLayoutStore::defaultOpacity();
    if (!profile::has(key.name)) return def;
    // Another type: the store notes it (once) and the line below says what is used instead.
    const std::optional<float> value = profile::storedFloat(key.name);
    if (value && key.usable(*value)) return *value;
    // Every scene with touch controls loads the layout: the line is written once until the value changes.
    profile::store().warnOnce(key.name, fmt::format("settings: {} holds {}, not an opacity from {} to {}; using {}",
                                                    key.name,
                                                    value ? fmt::format("{}", *value) : std::string("a value of another type"),
                                                    key.lo, key.hi, def));
    return def;
}

}  // namespace

std::string_view TouchLayoutStore::nameOf(ActionId action) {
    for (const Named& n : kNames)
        if (n.action == action) return n.name;
    return "?";
}

std::optional<GameAction> TouchLayoutStore::actionNamed(std::string_view name) {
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
    const vec2 size = layout.referenceResolution;
    const auto place = [size](vec2 c, vec2 anchor, float r) {
        return fmt::format("{},{},{}", edgeDistance(c.x, anchor.x, size.x, 'L', 'R'), edgeDistance(c.y, anchor.y, size.y, 'T', 'B'),
                           rounded(r));
    };
    std::string body = fmt::format("{};{}={}", kFormat, kStickName, place(layout.stickCenter, layout.stickAnchor, layout.stickRadius));
    for (const TouchButtonLayout& b : layout.buttons) body += fmt::format(";{}={}", nameOf(b.action), place(b.center, b.anchor, b.radius));
    return body + fmt::format(";#{:08x}", fnv1a(body));
}

std::optional<TouchLayout> TouchLayoutStore::decode(std::string_view text, std::string* why) {
    const size_t hash = text.rfind(";#");
    if (hash == std::string_view::npos) return fail(why, "it has no check sum");
    const std::string_view body = text.substr(0, hash);
    if (text.substr(hash + 2) != fmt::format("{:08x}", fnv1a(body))) return fail(why, "its check sum does not match");
    const std::vector<std::string_view> parts = split(body, ';');
    const bool topLeft = parts.front() == kFormatTopLeft;
    if (!topLeft && parts.front() != kFormat) return fail(why, fmt::format("its format \"{}\" is not ours", parts.front()));
    const ScreenRect reference{0, 0, TouchLayout{}.referenceResolution.x, TouchLayout{}.referenceResolution.y};

    const TouchLayout standard = TouchLayout::standard();
    TouchLayout layout = standard;
    std::set<std::string_view> seen;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t eq = parts[i].find('=');
        if (eq == std::string_view::npos) return fail(why, fmt::format("entry {} has no '='", i));
        const std::string_view name = parts[i].substr(0, eq);
        if (name.empty()) return fail(why, fmt::format("entry {} has no name", i));
        const std::vector<std::string_view> numbers = split(parts[i].substr(eq + 1), ',');
        vec2 center{0}, anchor{0};
        std::optional<int> radiusNumber;
        if (numbers.size() == 3) radiusNumber = wholeNumber(numbers[2]);
        if (topLeft) {
            // An older build's layout: a place on the 16:9 reference screen. Each control hangs from the
            // edge it was nearest to there, so on that screen nothing moves.
            const std::optional<int> x = numbers.size() == 3 ? wholeNumber(numbers[0]) : std::nullopt;
            const std::optional<int> y = numbers.size() == 3 ? wholeNumber(numbers[1]) : std::nullopt;
            if (!x || !y || !radiusNumber) return fail(why, fmt::format("\"{}\" is not x,y,radius", name));
            center = {static_cast<float>(*x), static_cast<float>(*y)};
            anchor = TouchLayout::nearestAnchor(center, reference);
        } else {
            const auto x = numbers.size() == 3 ? fromEdge(numbers[0], 'L', 'R', reference.width) : std::nullopt;
            const auto y = numbers.size() == 3 ? fromEdge(numbers[1], 'T', 'B', reference.height) : std::nullopt;
            if (!x || !y || !radiusNumber) return fail(why, fmt::format("\"{}\" is not edge x,edge y,radius", name));
            center = {x->first, y->first};
            anchor = {x->second, y->second};
        }
        if (!seen.insert(name).second) return fail(why, fmt::format("\"{}\" comes twice", name));
        const auto radius = static_cast<float>(*radiusNumber);
        if (!onScreen(layout, center, radius)) return fail(why, fmt::format("\"{}\" lies off the screen", name));

        if (name == kStickName) {
            if (!sizeInRange(radius, standard.stickRadius)) return fail(why, "the stick's size is out of range");
            layout.stickCenter = center;
            layout.stickAnchor = anchor;
            layout.setStickRadius(radius);
            continue;
        }
        const std::optional<GameAction> action = actionNamed(name);
        TouchButtonLayout* button = action ? layout.button(*action) : nullptr;
        // A control this build does not have (a later build's) is passed over; it places nothing here.
        if (!button) continue;
        if (!sizeInRange(radius, standard.button(*action)->radius))
            return fail(why, fmt::format("the size of \"{}\" is out of range", name));
        button->center = center;
        button->anchor = anchor;
        button->radius = radius;
    }
    return layout;
}

TouchLayout TouchLayoutStore::load() {
    TouchLayout layout = TouchLayout::standard();
    if (profile::has(kLayoutKey)) {
        // An empty default cannot pass the check sum, so a value of another type falls back below too.
        const std::string text = profile::getString(profile::keys::TouchLayout);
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
    profile::setString(profile::keys::TouchLayout, encode(layout));
    const float opacity = layout.tint.a;
    // A NaN would not survive the store; out of range values are brought into it.
    profile::setFloat(profile::keys::TouchOpacity, std::isnan(opacity) ? defaultOpacity() : std::clamp(opacity, kMinOpacity, kMaxOpacity));
}

void TouchLayoutStore::reset() {
    profile::erase(profile::keys::TouchLayout);
    profile::erase(profile::keys::TouchOpacity);
}

}  // namespace zen
