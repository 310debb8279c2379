#include "game/profile/PlayerPrefsManager.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/platform/log.hpp"
#include "engine/ui/controls.hpp"

namespace {

using zen::PrefStore;
using zen::profile::IntKey;
using zen::profile::OutOfRange;
namespace keys = zen::profile::keys;

constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

void checkProfileOnce();

// A profile can come from anywhere: an old version, a restored backup, a player with a database tool.
// The getters hand out what is stored, as the key table says (an absent key, or one of another type,
// reads 0), and each reader keeps to what it can use: a selection beyond its list shows entry 0, a code
// it does not know changes nothing. What the getters add is a note in the log, once for each bad value,
// so that a player's report names the key. Two values are read as fallbacks because no reader could do
// anything useful with them: a look sensitivity the settings slider cannot produce, and a name that the
// name field would not have let the player type. Nothing is written back by a read.
std::optional<std::int32_t> storedInt(std::string_view key, bool* present = nullptr) {
    checkProfileOnce();
    PrefStore& store = zen::profile::store();
    const std::optional<PrefStore::Value> v = zen::profile::stored(key);
    if (present) *present = v.has_value();
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&*v)) return *i;
    store.warnOnce(key, fmt::format("Profile: {} holds a {} instead of a whole number; it reads as 0", key,
                                    PrefStore::typeName(*v)));
    return std::nullopt;
}

// An int key read by its declaration: a code outside its set or a number outside its range is noted
// and read as the declaration says (as stored, or the fallback).
int readInt(const IntKey& rule, std::string_view key) {
    bool present = false;
    const std::optional<std::int32_t> v = storedInt(key, &present);
    if (!present) return rule.absent;
    if (!v) return rule.unusable();
    if (rule.usable(*v)) return *v;
    PrefStore& store = zen::profile::store();
    if (!rule.codes.empty()) {
        store.warnOnce(key, fmt::format("Profile: {} holds {}, which is not one of {}; it counts as {}", key, *v,
                                        fmt::join(rule.codes, ", "), rule.otherwise));
    } else if (rule.outOfRange == OutOfRange::Fallback) {
        store.warnOnce(key, fmt::format("Profile: {} holds {}, outside {}..{}; using {}", key, *v, rule.lo,
                                        rule.highest(), rule.fallback));
    } else {
        store.warnOnce(key, fmt::format("Profile: {} holds {}, outside {}..{}", key, *v, static_cast<std::int64_t>(rule.lo),
                                        static_cast<std::int64_t>(rule.highest())));
    }
    return rule.outOfRange == OutOfRange::Fallback ? rule.fallback : *v;
}
int readInt(const IntKey& rule) { return readInt(rule, rule.name); }

// balance + delta without wrapping: a 32-bit overflow would be undefined and would turn a rich player
// poor (or the reverse), so the result sticks at the limit and the log records it.
void addSaturated(const IntKey& key, std::int64_t balance, std::int64_t delta) {
    const std::int64_t sum = balance + delta;
    std::int64_t stored = sum;
    if (sum > kIntMax || sum < kIntMin) {
        stored = sum > kIntMax ? kIntMax : kIntMin;
        zen::log::warn("Profile: {} {} {} leaves the 32-bit range; stored {}", balance, delta < 0 ? "-" : "+",
                       delta < 0 ? -delta : delta, stored);
    }
    zen::profile::setInt(key, static_cast<int>(stored));
}

bool isControl(char32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }

// What the name field would have let the player type: no control characters, no broken UTF-8, at most
// the field's length.
std::string cleanName(std::string_view stored) {
    std::string out;
    std::size_t pos = 0;
    int kept = 0;
    while (pos < stored.size() && kept < PlayerPrefsManager::PlayerNameLimit) {
        const char32_t cp = zen::utf8::next(stored, pos);
        if (isControl(cp) || cp == 0xFFFD) continue;
        zen::utf8::append(out, cp);
        ++kept;
    }
    return out;
}

// Runs every getter once on a store the process has not read before, so each unusable value is in the
// log at launch, also those of keys that nothing reads until later or at all.
void checkProfileOnce() {
    static std::uint64_t checked = 0;
    if (checked == zen::profile::storeGeneration()) return;
    checked = zen::profile::storeGeneration();
    PlayerPrefsManager::CheckProfile();
}

}  // namespace

int PlayerPrefsManager::GetFirstRun() {
    bool present = false;
    const std::optional<std::int32_t> v = storedInt(FirstRunPref, &present);
    if (present && !v) {
        // Read as 0, the launch would take this for a new profile and erase it. A store that holds more
        // than this one key is a profile, so it counts as set up.
        if (zen::profile::keyCount() > 1) return FlagYes;
        return 0;
    }
    if (v && *v != 0 && *v != FlagYes)
        zen::profile::store().warnOnce(FirstRunPref,
                                       fmt::format("Profile: {} holds {}; any value but 0 counts as set up",
                                                   FirstRunPref, *v));
    return v.value_or(keys::FirstRun.absent);
}
void PlayerPrefsManager::SetFirstRun(int value) { zen::profile::setInt(keys::FirstRun, value); }
int PlayerPrefsManager::GetIsGDPRSet() { return readInt(keys::IsGDPRSet); }
void PlayerPrefsManager::SetIsGDPRSet(int value) { zen::profile::setInt(keys::IsGDPRSet, value); }
// The ad manager sends any other value as the privacy-keeping 1.
int PlayerPrefsManager::GetGDPRValue() { return readInt(keys::GDPRValue); }
void PlayerPrefsManager::SetGDPRValue(int value) { zen::profile::setInt(keys::GDPRValue, value); }
int PlayerPrefsManager::GetAmbientSound() { return readInt(keys::AmbientSound); }
void PlayerPrefsManager::SetAmbientSound(int value) { zen::profile::setInt(keys::AmbientSound, value); }
int PlayerPrefsManager::GetAmbientMusic() { return readInt(keys::AmbientMusic); }
void PlayerPrefsManager::SetAmbientMusic(int value) { zen::profile::setInt(keys::AmbientMusic, value); }
int PlayerPrefsManager::GetAmbientColor() { return readInt(keys::AmbientColor); }
void PlayerPrefsManager::SetAmbientColor(int value) { zen::profile::setInt(keys::AmbientColor, value); }
int PlayerPrefsManager::GetQuality() { return readInt(keys::Quality); }
void PlayerPrefsManager::SetQuality(int value) { zen::profile::setInt(keys::Quality, value); }
int PlayerPrefsManager::GetResolution() { return readInt(keys::Resolution); }
void PlayerPrefsManager::SetResolution(int value) { zen::profile::setInt(keys::Resolution, value); }
int PlayerPrefsManager::GetSensitivity() { return readInt(keys::Sensitivity); }
void PlayerPrefsManager::SetSensitivity(int value) { zen::profile::setInt(keys::Sensitivity, value); }
std::string PlayerPrefsManager::GetPlayerName() {
    checkProfileOnce();
    PrefStore& store = zen::profile::store();
    const std::optional<PrefStore::Value> v = zen::profile::stored(PlayerNamePref);
    if (!v) return std::string(keys::PlayerName.absent);
    const auto* stored = std::get_if<std::string>(&*v);
    if (!stored) {
        store.warnOnce(PlayerNamePref, fmt::format("Profile: {} holds a {} instead of a name; using \"{}\"",
                                                   PlayerNamePref, PrefStore::typeName(*v), DefaultPlayerName));
        return DefaultPlayerName;
    }
    std::string name = cleanName(*stored);
    if (name == *stored) return name;
    if (name.empty()) name = DefaultPlayerName;
    // The stored text may be anything, so the log shows only what is left of it.
    store.warnOnce(PlayerNamePref,
                   fmt::format("Profile: {} holds {} bytes that are not a name of up to {} printable characters; "
                               "using \"{}\"",
                               PlayerNamePref, stored->size(), PlayerNameLimit, name));
    return name;
}
void PlayerPrefsManager::SetPlayerName(const std::string& value) { zen::profile::setString(keys::PlayerName, value); }
int PlayerPrefsManager::GetIsPlayerNameSet() { return readInt(keys::IsPlayerNameSet); }
void PlayerPrefsManager::SetIsPlayerNameSet(int value) { zen::profile::setInt(keys::IsPlayerNameSet, value); }
int PlayerPrefsManager::GetRateGame() { return readInt(keys::RateGame); }
void PlayerPrefsManager::SetRateGame(int value) { zen::profile::setInt(keys::RateGame, value); }

int PlayerPrefsManager::GetCash() { return readInt(keys::Cash); }
void PlayerPrefsManager::SetCash(int value) { addSaturated(keys::Cash, GetCash(), value); }
void PlayerPrefsManager::DeductCash(int value) {
    addSaturated(keys::Cash, GetCash(), -static_cast<std::int64_t>(value));
}

std::string PlayerPrefsManager::UnlockGunKey(int index) { return keys::UnlockGun.key(index); }
std::string PlayerPrefsManager::UnlockMapKey(int index) { return keys::UnlockCharacter.key(index); }
int PlayerPrefsManager::GetUnlockGun(int index) { return readInt(keys::UnlockGun.rule, UnlockGunKey(index)); }
void PlayerPrefsManager::SetUnlockGun(int index, int value) { zen::profile::setInt(keys::UnlockGun, index, value); }
int PlayerPrefsManager::GetUnlockMap(int index) { return readInt(keys::UnlockCharacter.rule, UnlockMapKey(index)); }
void PlayerPrefsManager::SetUnlockMap(int index, int value) {
    zen::profile::setInt(keys::UnlockCharacter, index, value);
}

int PlayerPrefsManager::GetCurrentlySelectedGun() { return readInt(keys::CurrentlySelectedGun); }
void PlayerPrefsManager::SetCurrentlySelectedGun(int value) {
    zen::profile::setInt(keys::CurrentlySelectedGun, value);
}
int PlayerPrefsManager::GetCurrentlySelectedMap() { return readInt(keys::CurrentlySelectedPlayer); }
void PlayerPrefsManager::SetCurrentlySelectedMap(int value) {
    zen::profile::setInt(keys::CurrentlySelectedPlayer, value);
}
int PlayerPrefsManager::GetCurrentlySelectedSkinPref() { return readInt(keys::CurrentlySelectedSkin); }
void PlayerPrefsManager::SetCurrentlySelectedSkinPref(int value) {
    zen::profile::setInt(keys::CurrentlySelectedSkin, value);
}
int PlayerPrefsManager::GetEnergy() { return readInt(keys::Energy); }
void PlayerPrefsManager::SetEnergy(int value) { zen::profile::setInt(keys::Energy, value); }
std::string PlayerPrefsManager::GetLastChestOpen() {
    checkProfileOnce();
    // Whether the text is a tick count is the energy bar's to judge; the wrong type is the store's.
    return zen::profile::getString(keys::LastChestOpen);
}
void PlayerPrefsManager::SetLastChestOpen(const std::string& value) {
    zen::profile::setString(keys::LastChestOpen, value);
}
// Every reader treats a code other than 0 and 1 as neither mode, and the main menu writes it afresh
// before every arena match.
int PlayerPrefsManager::GetGameMode() { return readInt(keys::GameMode); }
void PlayerPrefsManager::SetGameMode(int value) { zen::profile::setInt(keys::GameMode, value); }
int PlayerPrefsManager::GetGameDifficulty() { return readInt(keys::GameDifficulty); }
void PlayerPrefsManager::SetGameDifficulty(int value) { zen::profile::setInt(keys::GameDifficulty, value); }
int PlayerPrefsManager::GetMap() { return readInt(keys::Map); }
void PlayerPrefsManager::SetSMap(int value) { zen::profile::setInt(keys::Map, value); }
int PlayerPrefsManager::GetCurrentLevelOfStoryOne() { return readInt(keys::CurrentLevelOfStoryOne); }
void PlayerPrefsManager::SetCurrentLevelOfStoryOne(int value) {
    zen::profile::setInt(keys::CurrentLevelOfStoryOne, value);
}
int PlayerPrefsManager::GetCurrentLevelOfStoryTwo() { return readInt(keys::CurrentLevelOfStoryTwo); }
void PlayerPrefsManager::SetCurrentLevelOfStoryTwo(int value) {
    zen::profile::setInt(keys::CurrentLevelOfStoryTwo, value);
}
int PlayerPrefsManager::GetLevelsOfStory_One() { return readInt(keys::LevelsOfStory_One); }
void PlayerPrefsManager::SetLevelsOfStory_One(int value) { zen::profile::setInt(keys::LevelsOfStory_One, value); }
int PlayerPrefsManager::GetLevelsOfStory_Two() { return readInt(keys::LevelsOfStory_Two); }
void PlayerPrefsManager::SetLevelsOfStory_Two(int value) { zen::profile::setInt(keys::LevelsOfStory_Two, value); }
int PlayerPrefsManager::GetTotalEnemyKilled() { return readInt(keys::TotalEnemyKilled); }
void PlayerPrefsManager::SetTotalEnemyKilled(int value) {
    addSaturated(keys::TotalEnemyKilled, GetTotalEnemyKilled(), value);
}
int PlayerPrefsManager::GetTutorials() { return readInt(keys::SwipeTut); }
void PlayerPrefsManager::SetTutorials(int value) { zen::profile::setInt(keys::SwipeTut, value); }
int PlayerPrefsManager::GetNext() { return readInt(keys::Next); }
void PlayerPrefsManager::SetNext(int value) { zen::profile::setInt(keys::Next, value); }

void PlayerPrefsManager::DeleteAllData() { zen::profile::store().deleteAll(); }

void PlayerPrefsManager::CheckProfile() {
    GetFirstRun();
    GetIsGDPRSet();
    GetGDPRValue();
    GetAmbientSound();
    GetAmbientMusic();
    GetAmbientColor();
    GetQuality();
    GetResolution();
    GetSensitivity();
    GetPlayerName();
    GetIsPlayerNameSet();
    GetRateGame();
    GetCash();
    GetCurrentlySelectedGun();
    GetCurrentlySelectedMap();
    GetCurrentlySelectedSkinPref();
    GetEnergy();
    GetLastChestOpen();
    GetGameMode();
    GetGameDifficulty();
    GetMap();
    GetCurrentLevelOfStoryOne();
    GetCurrentLevelOfStoryTwo();
    GetLevelsOfStory_One();
    GetLevelsOfStory_Two();
    GetTotalEnemyKilled();
    GetTutorials();
    GetNext();
    PrefStore& store = zen::profile::store();
    for (const std::string& key : store.keys()) {
        if (key.rfind(UnlockGunsPref, 0) == 0 || key.rfind(UnlockCharacterPref, 0) == 0)
            readInt(keys::UnlockGun.rule, key);
    }
    // The combat tallies are added to by their own code, which saturates; a negative or mistyped tally
    // is only worth a note.
    for (const IntKey* tally : {&keys::Deaths, &keys::Xp, &keys::HeadshotCash, &keys::Headshots}) {
        const std::string_view key = tally->name;
        const std::optional<PrefStore::Value> v = zen::profile::stored(key);
        if (!v) continue;
        const auto* i = std::get_if<std::int32_t>(&*v);
        if (!i) {
            store.warnOnce(key, fmt::format("Profile: {} holds a {} instead of a whole number; it counts as 0", key,
                                            PrefStore::typeName(*v)));
        } else if (*i < 0) {
            store.warnOnce(key, fmt::format("Profile: {} holds {}, below 0", key, *i));
        }
    }
}

void PlayerPrefsManager::WriteFirstRunValues(int startingCash, std::uint64_t nowTicks,
                                             const std::function<void()>& afterGraphicsSettings) {
    DeleteAllData();
    SetFirstRun(FlagYes);
    SetIsGDPRSet(FlagNo);
    SetAmbientSound(FlagYes);
    SetAmbientMusic(FlagYes);
    SetGameDifficulty(FirstRunDifficulty);
    SetQuality(0);
    SetResolution(FirstRunResolution);
    if (afterGraphicsSettings) afterGraphicsSettings();
    SetTotalEnemyKilled(0);
    SetPlayerName(DefaultPlayerName);
    SetIsPlayerNameSet(FlagYes);
    SetLevelsOfStory_One(1);
    SetLevelsOfStory_Two(1);
    SetTutorials(FlagNo);
    SetUnlockGun(0, FlagYes);
    SetUnlockMap(0, FlagYes);
    SetCurrentlySelectedGun(0);
    SetCurrentlySelectedMap(0);
    SetSensitivity(FirstRunSensitivity);
    SetEnergy(FirstRunEnergy);
    SetLastChestOpen(std::to_string(nowTicks));
    SetCash(startingCash);
}

bool PlayerPrefsManager::HoldsProgress() {
    for (const std::string& key : zen::profile::store().keys())
        if (key != FirstRunPref && key != NextPref) return true;
    return false;
}

void PlayerPrefsManager::CompleteFirstRunValues(int startingCash, std::uint64_t nowTicks,
                                                const std::function<void()>& afterGraphicsSettings) {
    auto absent = [](std::string_view key) { return !zen::profile::has(key); };
    auto fill = [&](const IntKey& key, int value) {
        if (absent(key.name)) zen::profile::setInt(key, value);
    };
    SetFirstRun(FlagYes);
    fill(keys::IsGDPRSet, FlagNo);
    fill(keys::AmbientSound, FlagYes);
    fill(keys::AmbientMusic, FlagYes);
    fill(keys::GameDifficulty, FirstRunDifficulty);
    const bool newGraphics = absent(QualityPref);
    fill(keys::Quality, 0);
    fill(keys::Resolution, FirstRunResolution);
    if (newGraphics && afterGraphicsSettings) afterGraphicsSettings();
    fill(keys::TotalEnemyKilled, 0);
    if (absent(PlayerNamePref)) SetPlayerName(DefaultPlayerName);
    fill(keys::IsPlayerNameSet, FlagYes);
    fill(keys::LevelsOfStory_One, 1);
    fill(keys::LevelsOfStory_Two, 1);
    fill(keys::SwipeTut, FlagNo);
    if (absent(UnlockGunKey(0))) SetUnlockGun(0, FlagYes);
    if (absent(UnlockMapKey(0))) SetUnlockMap(0, FlagYes);
    fill(keys::CurrentlySelectedGun, 0);
    fill(keys::CurrentlySelectedPlayer, 0);
    fill(keys::Sensitivity, FirstRunSensitivity);
    fill(keys::Energy, FirstRunEnergy);
    if (absent(LastChestOpenPref)) SetLastChestOpen(std::to_string(nowTicks));
    if (absent(CashPref)) SetCash(startingCash);
}
