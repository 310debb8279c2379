#pragma once
// Every key the game keeps in the player's profile, declared once: its name (or how it is built from a
// name or a number), its type, what it reads while absent, and the values its readers can use. Nothing
// outside game/profile touches the store; code reads and writes the profile through these declarations,
// directly or through PlayerPrefsManager, which is built on them.
//
//   const int cap = profile::getInt(profile::keys::FrameRateCap);
//   profile::setString(profile::keys::Skin, weapon.name(), "Desert");   // "<weapon>skin"
//
// The key strings, types and values are the saved games' format: a profile written by any earlier build
// reads the same.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/prefs/pref_store.hpp"

namespace zen::profile {

using Type = PrefStore::Type;
using Value = PrefStore::Value;

inline constexpr int kIntMin = std::numeric_limits<std::int32_t>::min();
inline constexpr int kIntMax = std::numeric_limits<std::int32_t>::max();

// What a reader makes of a stored value outside the declared range (or codes), or of another type.
enum class OutOfRange {
    Kept,      // a value out of range reads as stored, since its readers cope with it (the log notes it);
               // another type reads as the absent value
    Fallback,  // either reads as the key's fallback
};

struct IntKey {
    std::string_view name;
    int absent = 0;
    int lo = kIntMin;
    int hi = kIntMax;
    // When given, only these values are usable (a flag, a code); lo and hi are then their extremes.
    std::span<const int> codes = {};
    OutOfRange outOfRange = OutOfRange::Kept;
    int fallback = 0;
    // An upper bound that comes from the game data (the number of guns, maps, levels); replaces hi.
    int (*upper)() = nullptr;
    // What readers make of a code outside `codes`, for the log.
    std::string_view otherwise = {};

    int highest() const { return upper ? upper() : hi; }
    bool usable(int v) const;
    // The value read for an unusable one: the fallback, or under Kept the absent value (another type).
    int unusable() const { return outOfRange == OutOfRange::Fallback ? fallback : absent; }
};

// Floats: a value outside lo..hi (or a NaN) or of another type reads as `absent`.
struct FloatKey {
    std::string_view name;
    float absent = 0;
    float lo = 0;
    float hi = 0;
    bool usable(float v) const { return v >= lo && v <= hi; }  // false for a NaN
};

struct StringKey {
    std::string_view name;
    std::string_view absent = {};
    // Read for a value of another type, when it differs from the absent value (a name).
    std::optional<std::string_view> fallback = {};
};

// Keys built from a number: prefix + the index in plain decimal ("UnlockGun12", "UnlockCharacter-1").
struct IndexedIntKeys {
    std::string_view prefix;
    IntKey rule = {};  // its name is empty; every built key reads by this rule
    std::string key(int index) const;
};

// Keys built from an object's name: name + suffix ("AK47sight", "Desertskin").
struct NamedStringKeys {
    std::string_view suffix;
    StringKey rule = {};
    std::string key(std::string_view name) const;
};

namespace keys {

inline constexpr int kFlagCodes[] = {0, 3};
inline constexpr int kBinaryCodes[] = {0, 1};

// Flags: 3 yes, anything else no.
constexpr IntKey flag(std::string_view name) {
    return {.name = name, .lo = 0, .hi = 3, .codes = kFlagCodes, .otherwise = "no"};
}

int gunCount();
int lastMap();
int lastLevelOfStoryOne();
int lastLevelOfStoryTwo();

// ---- the profile (PlayerPrefsManager) ----
inline constexpr IntKey FirstRun{.name = "FirstRun2"};  // any value but 0 counts as set up
inline constexpr IntKey IsGDPRSet = flag("IsGDPRSet");
inline constexpr IntKey GDPRValue{
    .name = "GDPRValue", .lo = 0, .hi = 1, .codes = kBinaryCodes, .otherwise = "non-personalised ads"};
inline constexpr IntKey AmbientSound = flag("AmbientSound");
inline constexpr IntKey AmbientMusic = flag("AmbientMusic");
inline constexpr IntKey AmbientColor = flag("AmbientColor");
inline constexpr int kQualityCodes[] = {0, 3, 5};
inline constexpr IntKey Quality{
    .name = "Quality", .lo = 0, .hi = 5, .codes = kQualityCodes, .otherwise = "no quality choice"};
inline constexpr int kResolutionCodes[] = {506, 720, 1080};
inline constexpr IntKey Resolution{
    .name = "Resolution", .lo = 506, .hi = 1080, .codes = kResolutionCodes, .otherwise = "no resolution choice"};
// 0 would freeze the view, a negative value turn it backwards and a huge one spin it: a value the
// settings slider cannot make reads as the first-run value.
inline constexpr IntKey Sensitivity{
    .name = "Sensitivity", .lo = 1, .hi = 10, .outOfRange = OutOfRange::Fallback, .fallback = 3};
// As long as the name field lets the player type; a value of another type reads as the first-run name.
inline constexpr int kPlayerNameLimit = 16;
inline constexpr StringKey PlayerName{.name = "PlayerName", .absent = "", .fallback = "Agent"};
inline constexpr IntKey IsPlayerNameSet = flag("IsPlayerNameSet");
inline constexpr IntKey RateGame = flag("RateGame");
// A purchase checks the balance first, so a negative balance never comes from the game: it is noted.
inline constexpr IntKey Cash{.name = "Cash", .lo = 0};
inline constexpr IndexedIntKeys UnlockGun{.prefix = "UnlockGun", .rule = flag({})};
inline constexpr IndexedIntKeys UnlockCharacter{.prefix = "UnlockCharacter", .rule = flag({})};
// The shop's guns and one more: the launcher, which a pickup can make the primary.
inline constexpr IntKey CurrentlySelectedGun{.name = "CurrentlySelectedGun", .lo = 0, .upper = gunCount};
// The selected arena map; the key keeps its historical name.
inline constexpr IntKey CurrentlySelectedPlayer{.name = "CurrentlySelectedPlayer", .lo = 0, .upper = lastMap};
// The number of skins is the weapon's; its reader checks the upper end too.
inline constexpr IntKey CurrentlySelectedSkin{.name = "CurrentlySelectedSkin", .lo = 0};
inline constexpr IntKey Energy{.name = "Energy", .lo = 0};
// A tick count (100 ns units since 1 January of year 1) as unsigned decimal text; whether it is one is
// the energy bar's to judge.
inline constexpr StringKey LastChestOpen{.name = "LastChestOpen", .absent = "0"};
inline constexpr IntKey GameMode{
    .name = "GameMode", .lo = 0, .hi = 1, .codes = kBinaryCodes, .otherwise = "neither mode"};
inline constexpr int kDifficultyCodes[] = {0, 1, 2, 3};
inline constexpr IntKey GameDifficulty{
    .name = "GameDifficulty", .lo = 0, .hi = 3, .codes = kDifficultyCodes, .otherwise = "no difficulty shown"};
inline constexpr int kStoryLineCodes[] = {0, 1, 2};
inline constexpr IntKey Map{
    .name = "Map", .lo = 0, .hi = 2, .codes = kStoryLineCodes, .otherwise = "no story line chosen"};
// Level numbers run from 1 to the line's count, and one past it once the last level is won.
inline constexpr IntKey CurrentLevelOfStoryOne{.name = "CurrentLevelOfStoryOne", .lo = 0, .upper = lastLevelOfStoryOne};
inline constexpr IntKey CurrentLevelOfStoryTwo{.name = "CurrentLevelOfStoryTwo", .lo = 0, .upper = lastLevelOfStoryTwo};
inline constexpr IntKey LevelsOfStory_One{.name = "LevelsOfStory_One", .lo = 0, .upper = lastLevelOfStoryOne};
inline constexpr IntKey LevelsOfStory_Two{.name = "LevelsOfStory_Two", .lo = 0, .upper = lastLevelOfStoryTwo};
inline constexpr IntKey TotalEnemyKilled{.name = "TotalEnemyKilled", .lo = 0};
inline constexpr IntKey SwipeTut = flag("SwipeTut");
inline constexpr IntKey Next = flag("Next");

// ---- the fighter's own tallies and choices ----
inline constexpr IntKey Deaths{.name = "deaths", .lo = 0};
inline constexpr IntKey Xp{.name = "xp", .lo = 0};
// The head-shot bonus tally; a different key from the balance "Cash".
inline constexpr IntKey HeadshotCash{.name = "cash", .lo = 0};
inline constexpr IntKey Headshots{.name = "headshots", .lo = 0};
inline constexpr StringKey Class{.name = "class"};
// The pickup a fighter of a class drops: the class name + "wep".
inline constexpr NamedStringKeys ClassWeapon{.suffix = "wep"};
// A gun's chosen attachments, by attachment object name: gun name + "barrel" / "sight".
inline constexpr NamedStringKeys Barrel{.suffix = "barrel"};
inline constexpr NamedStringKeys Sight{.suffix = "sight"};
// An item's chosen skin, by texture name: item name + "skin".
inline constexpr NamedStringKeys Skin{.suffix = "skin"};

// ---- comfort ----
// 0 caps at 30 frames per second, 1 at 60, 2 leaves it open.
inline constexpr IntKey FrameRateCap{
    .name = "FrameRateCap", .absent = 1, .lo = 0, .hi = 2, .outOfRange = OutOfRange::Fallback, .fallback = 1};
inline constexpr IntKey BatterySaver{
    .name = "BatterySaver", .absent = 0, .lo = 0, .hi = 1, .outOfRange = OutOfRange::Fallback, .fallback = 0};

// ---- controls ----
constexpr IntKey setting(std::string_view name, int absent, int lo, int hi) {
    return {.name = name, .absent = absent, .lo = lo, .hi = hi, .outOfRange = OutOfRange::Fallback, .fallback = absent};
}
inline constexpr FloatKey LookScaleX{.name = "LookScaleX", .absent = 1.0f, .lo = 0.5f, .hi = 2.0f};
inline constexpr FloatKey LookScaleY{.name = "LookScaleY", .absent = 1.0f, .lo = 0.5f, .hi = 2.0f};
inline constexpr IntKey InvertLook = setting("InvertLook", 0, 0, 1);
// The first-person camera's own field of view in degrees.
inline constexpr IntKey FieldOfView = setting("FieldOfView", 60, 50, 90);
inline constexpr IntKey CrouchToggle = setting("CrouchToggle", 0, 0, 1);
inline constexpr IntKey AimToggle = setting("AimToggle", 0, 0, 1);
// Of full stick travel; the default is what the gamepad always used.
inline constexpr FloatKey PadDeadZone{.name = "PadDeadZone", .absent = 0.2f, .lo = 0.05f, .hi = 0.5f};
inline constexpr FloatKey PadLookSpeed{.name = "PadLookSpeed", .absent = 1.0f, .lo = 0.25f, .hi = 3.0f};
// 0 off, 1 while aiming, 2 while the gyro button is held.
inline constexpr IntKey GyroAim = setting("GyroAim", 0, 0, 2);
inline constexpr FloatKey GyroSpeed{.name = "GyroSpeed", .absent = 1.0f, .lo = 0.25f, .hi = 3.0f};
// 0 white, 1 green, 2 yellow, 3 magenta.
inline constexpr IntKey CrosshairColor = setting("CrosshairColor", 0, 0, 3);

// ---- touch controls ----
// The editor's layout text (see TouchLayoutStore::encode); an empty text cannot pass its check sum.
inline constexpr StringKey TouchLayout{.name = "TouchLayout"};
// Brighter than 0.6 and the white labels vanish into their white buttons.
inline constexpr FloatKey TouchOpacity{.name = "TouchOpacity", .absent = 0.35f, .lo = 0.1f, .hi = 0.6f};

}  // namespace keys

// ---- the table ----

// One declaration as the store sees it, for checking a stored key: an exact name, or a family.
struct Declared {
    enum class Shape { Exact, Prefix, Suffix };
    std::string_view name;  // the key, the prefix or the suffix
    Shape shape;
    Type type;
};
std::span<const Declared> declared();
// The declaration a stored key falls under (exact names first, then the families), or nothing.
const Declared* declarationOf(std::string_view storedKey);

// ---- the store ----

// The store the profile lives in: the application's file, a test's memory store. nullptr goes back to
// a fresh memory store.
void useStore(std::shared_ptr<PrefStore> store);
PrefStore& store();
// Changes whenever another store takes over, so a reader can check a new profile once.
std::uint64_t storeGeneration();

// The stored value with its type, or nothing when absent. Logs nothing.
std::optional<Value> stored(std::string_view key);
bool has(std::string_view key);
void erase(std::string_view key);
// How many keys the store holds, including those no declaration names.
std::size_t keyCount();
// A copy of the store beside it before a change that cannot be undone; its path, or empty.
std::string keepCopy(std::string_view why);

// The stored value when it has the key's type; nothing when absent or of another type, which the store
// notes in the log once ("Preferences: key 'x' holds a string, not an int; reading the default").
std::optional<int> storedInt(std::string_view key);
std::optional<float> storedFloat(std::string_view key);

// Plain reads: the stored value, or the absent value for a missing key or one of another type (noted
// once, as above). What the readers check beyond that is theirs (see PlayerPrefsManager and the settings).
int getInt(const IntKey& key);
std::string getString(const StringKey& key);
std::string getString(const NamedStringKeys& keys, std::string_view name);
bool has(const NamedStringKeys& keys, std::string_view name);

void setInt(const IntKey& key, int value);
void setInt(const IndexedIntKeys& keys, int index, int value);
// NaN has no stored form: the store refuses it with a warning and the old value stays.
void setFloat(const FloatKey& key, float value);
void setString(const StringKey& key, std::string_view value);
void setString(const NamedStringKeys& keys, std::string_view name, std::string_view value);
void erase(const StringKey& key);
void erase(const FloatKey& key);
// Adds to a tally, sticking at the 32-bit limits instead of wrapping around.
void add(const IntKey& key, int amount);

}  // namespace zen::profile
