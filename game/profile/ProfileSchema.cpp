/*
 * Describes the profile's keys as data and moves their values in and out of the PlayerPrefs store.
 * Names for indexed and named families are built here on the way in, and declarationOf goes the
 * other way, from a stored name to its declaration. The readers and writers do not apply a key's
 * range; that test is IntKey::usable, which a caller has to ask for. No value is cached, so a read
 * reflects whichever store is in place.
 */
#include "game/profile/ProfileSchema.hpp"

#include <algorithm>
#include <charconv>
#include <variant>

#include "game/profile/GameData.hpp"

namespace zen::profile {

// A list of codes replaces the range entirely: with codes 0 and 3, the value 1 is refused although
// it lies between them.
bool IntKey::usable(int v) const {
    if (!codes.empty()) return std::find(codes.begin(), codes.end(), v) != codes.end();
    return v >= lo && v <= highest();
}

// The index is not checked, so -1 gives a key ending in "-1", which declarationOf still
// recognises.
std::string IndexedIntKeys::key(int index) const { return std::string(prefix) + std::to_string(index); }

std::string NamedStringKeys::key(std::string_view name) const {
    std::string out(name);
    out += suffix;
    return out;
}

namespace keys {

// The bounds follow the GameData tables at the time of the call. This one is a count, not a last
// index.
int gunCount() { return static_cast<int>(GameData::shared().gunPrice.size()); }
// An empty price table gives -1.
int lastMap() { return static_cast<int>(GameData::shared().characterPrices.size()) - 1; }
// One more than the number of objectives: 10 objectives give 11.
int lastLevelOfStoryOne() { return static_cast<int>(GameData::shared().levelObjectives_StoryOne.size()) + 1; }
int lastLevelOfStoryTwo() { return static_cast<int>(GameData::shared().levelObjectives_StoryTwo.size()) + 1; }

}  // namespace keys

namespace {

using Shape = Declared::Shape;

constexpr Declared exact(const IntKey& k) { return {k.name, Shape::Exact, Type::Int}; }
constexpr Declared exact(const FloatKey& k) { return {k.name, Shape::Exact, Type::Float}; }
constexpr Declared exact(const StringKey& k) { return {k.name, Shape::Exact, Type::String}; }
// For a family, the name field holds only the fixed part of the key, and the shape tells which end
// it sits at.
constexpr Declared family(const IndexedIntKeys& k) { return {k.prefix, Shape::Prefix, Type::Int}; }
constexpr Declared family(const NamedStringKeys& k) { return {k.suffix, Shape::Suffix, Type::String}; }

using namespace keys;
// A key left out of this table is unknown to declarationOf. Among families, the first match in
// this order wins.
constexpr Declared kDeclared[] = {
    exact(FirstRun),       exact(IsGDPRSet),      exact(GDPRValue),
    exact(AmbientSound),   exact(AmbientMusic),   exact(AmbientColor),
    exact(Quality),        exact(Resolution),     exact(Sensitivity),
    exact(PlayerName),     exact(IsPlayerNameSet), exact(RateGame),
    exact(Cash),           family(UnlockGun),     family(UnlockCharacter),
    exact(CurrentlySelectedGun), exact(CurrentlySelectedPlayer), exact(CurrentlySelectedSkin),
    exact(Energy),         exact(LastChestOpen),  exact(GameMode),
    exact(GameDifficulty), exact(Map),            exact(CurrentLevelOfStoryOne),
    exact(CurrentLevelOfStoryTwo), exact(LevelsOfStory_One), exact(LevelsOfStory_Two),
    exact(TotalEnemyKilled), exact(SwipeTut),     exact(Next),
    exact(Deaths),         exact(Xp),             exact(HeadshotCash),
    exact(Headshots),      exact(Class),          family(ClassWeapon),
    family(Barrel),        family(Sight),         family(Skin),
    exact(FrameRateCap),   exact(BatterySaver),
    exact(LookScaleX),     exact(LookScaleY),     exact(InvertLook),
    exact(FieldOfView),    exact(CrouchToggle),   exact(AimToggle),
    exact(PadDeadZone),    exact(PadLookSpeed),   exact(GyroAim),
    exact(GyroSpeed),      exact(CrosshairColor),
    exact(TouchLayout),    exact(TouchOpacity),
};

// The whole text must be one int: "12x" stops early, and a number too large for int fails to
// parse.
bool decimal(std::string_view s) {
    if (s.empty()) return false;
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The key of an index is std::to_string's: no plus sign, no leading zeros.
    return ec == std::errc{} && end == s.data() + s.size() && std::to_string(v) == s;
}

}  // namespace

std::span<const Declared> declared() { return kDeclared; }

// Exact names are tried in a pass of their own, so a family can't claim a key that is declared by
// its full name. "UnlockGun12" leaves "12" after the prefix and matches, while a bare prefix or
// suffix does not. The result points into the static table, or is null for an undeclared key.
const Declared* declarationOf(std::string_view storedKey) {
    for (const Declared& d : kDeclared)
        if (d.shape == Shape::Exact && d.name == storedKey) return &d;
    for (const Declared& d : kDeclared) {
        if (d.shape == Shape::Prefix && storedKey.starts_with(d.name) && decimal(storedKey.substr(d.name.size())))
            return &d;
        if (d.shape == Shape::Suffix && storedKey.size() > d.name.size() && storedKey.ends_with(d.name)) return &d;
    }
    return nullptr;
}

// ---- the store ----

void useStore(std::shared_ptr<PrefStore> store) { PlayerPrefs::setStore(std::move(store)); }
// The reference is to the store in place now; ask again after useStore.
PrefStore& store() { return PlayerPrefs::store(); }
std::uint64_t storeGeneration() { return PlayerPrefs::generation(); }

std::optional<Value> stored(std::string_view key) { return store().value(key); }
bool has(std::string_view key) { return store().hasKey(key); }
void erase(std::string_view key) { store().deleteKey(key); }
std::size_t keyCount() { return store().keys().size(); }
std::string keepCopy(std::string_view why) { return store().keepCopy(why); }

// The store's typed getter notes a value of another type (once) and hands back the caller's default.
// Asked twice with two defaults that no value can both match, it tells such a value from a stored one.
std::optional<int> storedInt(std::string_view key) {
    if (!has(key)) return std::nullopt;
    const int v = PlayerPrefs::getInt(key, kIntMin);
    // A stored kIntMin passes because the second read returns it instead of kIntMax. A value of
    // another type yields both defaults and ends as nullopt.
    if (v != kIntMin || PlayerPrefs::getInt(key, kIntMax) != kIntMax) return v;
    return std::nullopt;
}

std::optional<float> storedFloat(std::string_view key) {
    if (!has(key)) return std::nullopt;
    const float v = PlayerPrefs::getFloat(key, -1.0f);
    // A stored -1 is confirmed by the second read, which then differs from 1.
    if (v != -1.0f || PlayerPrefs::getFloat(key, 1.0f) != 1.0f) return v;
    return std::nullopt;
}

// The absent value also stands in for a value of another type, but an out-of-range int comes back
// as stored.
int getInt(const IntKey& key) { return PlayerPrefs::getInt(key.name, key.absent); }
std::string getString(const StringKey& key) { return PlayerPrefs::getString(key.name, key.absent); }
std::string getString(const NamedStringKeys& keys, std::string_view name) {
    return PlayerPrefs::getString(keys.key(name), keys.rule.absent);
}
bool has(const NamedStringKeys& keys, std::string_view name) { return has(keys.key(name)); }

void setInt(const IntKey& key, int value) { PlayerPrefs::setInt(key.name, value); }
void setInt(const IndexedIntKeys& keys, int index, int value) { PlayerPrefs::setInt(keys.key(index), value); }
void setFloat(const FloatKey& key, float value) { PlayerPrefs::setFloat(key.name, value); }
void setString(const StringKey& key, std::string_view value) { PlayerPrefs::setString(key.name, value); }
void setString(const NamedStringKeys& keys, std::string_view name, std::string_view value) {
    PlayerPrefs::setString(keys.key(name), value);
}
void erase(const StringKey& key) { erase(key.name); }
void erase(const FloatKey& key) { erase(key.name); }

void add(const IntKey& key, int amount) {
    // Widening before the addition keeps the sum exact: 2147483600 plus 100 is 2147483700, which
    // is then stored as 2147483647. A negative amount deducts.
    const std::int64_t sum = static_cast<std::int64_t>(getInt(key)) + amount;
    setInt(key, static_cast<int>(std::clamp<std::int64_t>(sum, kIntMin, kIntMax)));
}

}  // namespace zen::profile
