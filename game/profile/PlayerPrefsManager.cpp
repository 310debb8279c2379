#include "game/profile/PlayerPrefsManager.hpp"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/controls.hpp"
#include "game/profile/GameData.hpp"

namespace {

using zen::PlayerPrefs;
using zen::PrefStore;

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
std::optional<std::int32_t> storedInt(const char* key, bool* present = nullptr) {
    checkProfileOnce();
    PrefStore& store = PlayerPrefs::store();
    const std::optional<PrefStore::Value> v = store.value(key);
    if (present) *present = v.has_value();
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&*v)) return *i;
    store.warnOnce(key, fmt::format("Profile: {} holds a {} instead of a whole number; it reads as 0", key,
                                    PrefStore::typeName(*v)));
    return std::nullopt;
}

// A whole number its readers expect in lo..hi.
int rangedInt(const char* key, std::int64_t lo, std::int64_t hi) {
    const std::optional<std::int32_t> v = storedInt(key);
    if (!v) return 0;
    if (*v < lo || *v > hi)
        PlayerPrefs::store().warnOnce(key, fmt::format("Profile: {} holds {}, outside {}..{}", key, *v, lo, hi));
    return *v;
}

// One of a few codes; `otherwise` says what its readers make of any other value.
int readAsIs(const char* key, std::initializer_list<int> codes, const char* otherwise) {
    const std::optional<std::int32_t> v = storedInt(key);
    if (!v) return 0;
    for (const int code : codes)
        if (*v == code) return *v;
    PlayerPrefs::store().warnOnce(key, fmt::format("Profile: {} holds {}, which is not one of {}; it counts as {}",
                                                   key, *v, fmt::join(codes, ", "), otherwise));
    return *v;
}

int flag(const char* key) { return readAsIs(key, {PlayerPrefsManager::FlagNo, PlayerPrefsManager::FlagYes}, "no"); }
void setInt(const char* key, int value) { PlayerPrefs::setInt(key, value); }

// The shop's guns, and one more: the launcher, which a pickup can make the primary.
int gunCount() { return static_cast<int>(GameData::shared().gunPrice.size()); }
int mapCount() { return static_cast<int>(GameData::shared().characterPrices.size()); }
int levelCount(int line) {
    const GameData& data = GameData::shared();
    return static_cast<int>(line == 1 ? data.levelObjectives_StoryOne.size() : data.levelObjectives_StoryTwo.size());
}

// balance + delta without wrapping: a 32-bit overflow would be undefined and would turn a rich player
// poor (or the reverse), so the result sticks at the limit and the log records it.
void addSaturated(const char* key, std::int64_t balance, std::int64_t delta) {
    const std::int64_t sum = balance + delta;
    std::int64_t stored = sum;
    if (sum > kIntMax || sum < kIntMin) {
        stored = sum > kIntMax ? kIntMax : kIntMin;
        zen::log::warn("Profile: {} {} {} leaves the 32-bit range; stored {}", balance, delta < 0 ? "-" : "+",
                       delta < 0 ? -delta : delta, stored);
    }
    PlayerPrefs::setInt(key, static_cast<int>(stored));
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
    if (checked == PlayerPrefs::generation()) return;
    checked = PlayerPrefs::generation();
    PlayerPrefsManager::CheckProfile();
}

}  // namespace

int PlayerPrefsManager::GetFirstRun() {
    bool present = false;
    const std::optional<std::int32_t> v = storedInt(FirstRunPref, &present);
    if (present && !v) {
        // Read as 0, the launch would take this for a new profile and erase it. A store that holds more
        // than this one key is a profile, so it counts as set up.
        if (PlayerPrefs::store().keys().size() > 1) return FlagYes;
        return 0;
    }
    if (v && *v != 0 && *v != FlagYes)
        PlayerPrefs::store().warnOnce(FirstRunPref,
                                      fmt::format("Profile: {} holds {}; any value but 0 counts as set up",
                                                  FirstRunPref, *v));
    return v.value_or(0);
}
void PlayerPrefsManager::SetFirstRun(int value) { setInt(FirstRunPref, value); }
int PlayerPrefsManager::GetIsGDPRSet() { return flag(IsGDPRSetPref); }
void PlayerPrefsManager::SetIsGDPRSet(int value) { setInt(IsGDPRSetPref, value); }
// The ad manager sends any other value as the privacy-keeping 1.
int PlayerPrefsManager::GetGDPRValue() { return readAsIs(GDPRValuePref, {0, 1}, "non-personalised ads"); }
void PlayerPrefsManager::SetGDPRValue(int value) { setInt(GDPRValuePref, value); }
int PlayerPrefsManager::GetAmbientSound() { return flag(AmbientSoundPref); }
void PlayerPrefsManager::SetAmbientSound(int value) { setInt(AmbientSoundPref, value); }
int PlayerPrefsManager::GetAmbientMusic() { return flag(AmbientMusicPref); }
void PlayerPrefsManager::SetAmbientMusic(int value) { setInt(AmbientMusicPref, value); }
int PlayerPrefsManager::GetAmbientColor() { return flag(AmbientColorPref); }
void PlayerPrefsManager::SetAmbientColor(int value) { setInt(AmbientColorPref, value); }
int PlayerPrefsManager::GetQuality() { return readAsIs(QualityPref, {0, 3, 5}, "no quality choice"); }
void PlayerPrefsManager::SetQuality(int value) { setInt(QualityPref, value); }
int PlayerPrefsManager::GetResolution() {
    return readAsIs(ResolutionPref, {506, 720, 1080}, "no resolution choice");
}
void PlayerPrefsManager::SetResolution(int value) { setInt(ResolutionPref, value); }
// 0 would freeze the view, a negative value turn it backwards and a huge one spin it: a stored value the
// slider cannot make reads as the first-run value.
int PlayerPrefsManager::GetSensitivity() {
    bool present = false;
    const std::optional<std::int32_t> v = storedInt(SensitivityPref, &present);
    if (!present) return 0;
    if (v && *v >= MinSensitivity && *v <= MaxSensitivity) return *v;
    if (v)
        PlayerPrefs::store().warnOnce(SensitivityPref, fmt::format("Profile: {} holds {}, outside {}..{}; using {}",
                                                                   SensitivityPref, *v, MinSensitivity,
                                                                   MaxSensitivity, FirstRunSensitivity));
    return FirstRunSensitivity;
}
void PlayerPrefsManager::SetSensitivity(int value) { setInt(SensitivityPref, value); }
std::string PlayerPrefsManager::GetPlayerName() {
    checkProfileOnce();
    PrefStore& store = PlayerPrefs::store();
    const std::optional<PrefStore::Value> v = store.value(PlayerNamePref);
    if (!v) return "";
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
void PlayerPrefsManager::SetPlayerName(const std::string& value) { PlayerPrefs::setString(PlayerNamePref, value); }
int PlayerPrefsManager::GetIsPlayerNameSet() { return flag(IsPlayerNameSetPref); }
void PlayerPrefsManager::SetIsPlayerNameSet(int value) { setInt(IsPlayerNameSetPref, value); }
int PlayerPrefsManager::GetRateGame() { return flag(RateGamePref); }
void PlayerPrefsManager::SetRateGame(int value) { setInt(RateGamePref, value); }

// A purchase checks the balance first, so a negative balance never comes from the game: it is noted.
int PlayerPrefsManager::GetCash() { return rangedInt(CashPref, 0, kIntMax); }
void PlayerPrefsManager::SetCash(int value) { addSaturated(CashPref, GetCash(), value); }
void PlayerPrefsManager::DeductCash(int value) {
    addSaturated(CashPref, GetCash(), -static_cast<std::int64_t>(value));
}

std::string PlayerPrefsManager::UnlockGunKey(int index) { return UnlockGunsPref + std::to_string(index); }
std::string PlayerPrefsManager::UnlockMapKey(int index) { return UnlockCharacterPref + std::to_string(index); }
int PlayerPrefsManager::GetUnlockGun(int index) { return flag(UnlockGunKey(index).c_str()); }
void PlayerPrefsManager::SetUnlockGun(int index, int value) { PlayerPrefs::setInt(UnlockGunKey(index), value); }
int PlayerPrefsManager::GetUnlockMap(int index) { return flag(UnlockMapKey(index).c_str()); }
void PlayerPrefsManager::SetUnlockMap(int index, int value) { PlayerPrefs::setInt(UnlockMapKey(index), value); }

int PlayerPrefsManager::GetCurrentlySelectedGun() { return rangedInt(CurrentlySelectedGunPref, 0, gunCount()); }
void PlayerPrefsManager::SetCurrentlySelectedGun(int value) { setInt(CurrentlySelectedGunPref, value); }
int PlayerPrefsManager::GetCurrentlySelectedMap() {
    return rangedInt(CurrentlySelectedCharacterPref, 0, mapCount() - 1);
}
void PlayerPrefsManager::SetCurrentlySelectedMap(int value) { setInt(CurrentlySelectedCharacterPref, value); }
// The number of skins is the weapon's; its reader checks the upper end too.
int PlayerPrefsManager::GetCurrentlySelectedSkinPref() { return rangedInt(CurrentlySelectedSkinPref, 0, kIntMax); }
void PlayerPrefsManager::SetCurrentlySelectedSkinPref(int value) { setInt(CurrentlySelectedSkinPref, value); }
int PlayerPrefsManager::GetEnergy() { return rangedInt(EnergyPref, 0, kIntMax); }
void PlayerPrefsManager::SetEnergy(int value) { setInt(EnergyPref, value); }
std::string PlayerPrefsManager::GetLastChestOpen() {
    checkProfileOnce();
    // Whether the text is a tick count is the energy bar's to judge; the wrong type is the store's.
    return PlayerPrefs::getString(LastChestOpenPref, "0");
}
void PlayerPrefsManager::SetLastChestOpen(const std::string& value) {
    PlayerPrefs::setString(LastChestOpenPref, value);
}
// Every reader treats a code other than 0 and 1 as neither mode, and the main menu writes it afresh
// before every arena match.
int PlayerPrefsManager::GetGameMode() { return readAsIs(GameModePref, {0, 1}, "neither mode"); }
void PlayerPrefsManager::SetGameMode(int value) { setInt(GameModePref, value); }
int PlayerPrefsManager::GetGameDifficulty() {
    return readAsIs(GameDifficultyPref, {0, 1, 2, 3}, "no difficulty shown");
}
void PlayerPrefsManager::SetGameDifficulty(int value) { setInt(GameDifficultyPref, value); }
int PlayerPrefsManager::GetMap() { return readAsIs(MapPref, {0, 1, 2}, "no story line chosen"); }
void PlayerPrefsManager::SetSMap(int value) { setInt(MapPref, value); }
// Level numbers run from 1 to the line's count, and one past it once the last level is won.
int PlayerPrefsManager::GetCurrentLevelOfStoryOne() {
    return rangedInt(CurrentLevelOfStoryOnePref, 0, levelCount(1) + 1);
}
void PlayerPrefsManager::SetCurrentLevelOfStoryOne(int value) { setInt(CurrentLevelOfStoryOnePref, value); }
int PlayerPrefsManager::GetCurrentLevelOfStoryTwo() {
    return rangedInt(CurrentLevelOfStoryTwoPref, 0, levelCount(2) + 1);
}
void PlayerPrefsManager::SetCurrentLevelOfStoryTwo(int value) { setInt(CurrentLevelOfStoryTwoPref, value); }
int PlayerPrefsManager::GetLevelsOfStory_One() { return rangedInt(LevelsOfStory_OnePref, 0, levelCount(1) + 1); }
void PlayerPrefsManager::SetLevelsOfStory_One(int value) { setInt(LevelsOfStory_OnePref, value); }
int PlayerPrefsManager::GetLevelsOfStory_Two() { return rangedInt(LevelsOfStory_TwoPref, 0, levelCount(2) + 1); }
void PlayerPrefsManager::SetLevelsOfStory_Two(int value) { setInt(LevelsOfStory_TwoPref, value); }
int PlayerPrefsManager::GetTotalEnemyKilled() { return rangedInt(TotalEnemyKilledPref, 0, kIntMax); }
void PlayerPrefsManager::SetTotalEnemyKilled(int value) {
    addSaturated(TotalEnemyKilledPref, GetTotalEnemyKilled(), value);
}
int PlayerPrefsManager::GetTutorials() { return flag(TutorialPref); }
void PlayerPrefsManager::SetTutorials(int value) { setInt(TutorialPref, value); }
int PlayerPrefsManager::GetNext() { return flag(NextPref); }
void PlayerPrefsManager::SetNext(int value) { setInt(NextPref, value); }

void PlayerPrefsManager::DeleteAllData() { PlayerPrefs::deleteAll(); }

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
    PrefStore& store = PlayerPrefs::store();
    const std::vector<std::string> keys = store.keys();
    for (const std::string& key : keys) {
        if (key.rfind(UnlockGunsPref, 0) == 0 || key.rfind(UnlockCharacterPref, 0) == 0) flag(key.c_str());
    }
    // The combat tallies are added to by their own code, which saturates; a negative or mistyped tally
    // is only worth a note.
    for (const char* key : {DeathsPref, XpPref, HeadshotCashPref, HeadshotsPref}) {
        const std::optional<PrefStore::Value> v = store.value(key);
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
    for (const std::string& key : PlayerPrefs::store().keys())
        if (key != FirstRunPref && key != NextPref) return true;
    return false;
}

void PlayerPrefsManager::CompleteFirstRunValues(int startingCash, std::uint64_t nowTicks,
                                                const std::function<void()>& afterGraphicsSettings) {
    auto absent = [](const std::string& key) { return !PlayerPrefs::hasKey(key); };
    auto fill = [&](const char* key, int value) {
        if (absent(key)) setInt(key, value);
    };
    SetFirstRun(FlagYes);
    fill(IsGDPRSetPref, FlagNo);
    fill(AmbientSoundPref, FlagYes);
    fill(AmbientMusicPref, FlagYes);
    fill(GameDifficultyPref, FirstRunDifficulty);
    const bool newGraphics = absent(QualityPref);
    fill(QualityPref, 0);
    fill(ResolutionPref, FirstRunResolution);
    if (newGraphics && afterGraphicsSettings) afterGraphicsSettings();
    fill(TotalEnemyKilledPref, 0);
    if (absent(PlayerNamePref)) SetPlayerName(DefaultPlayerName);
    fill(IsPlayerNameSetPref, FlagYes);
    fill(LevelsOfStory_OnePref, 1);
    fill(LevelsOfStory_TwoPref, 1);
    fill(TutorialPref, FlagNo);
    if (absent(UnlockGunKey(0))) SetUnlockGun(0, FlagYes);
    if (absent(UnlockMapKey(0))) SetUnlockMap(0, FlagYes);
    fill(CurrentlySelectedGunPref, 0);
    fill(CurrentlySelectedCharacterPref, 0);
    fill(SensitivityPref, FirstRunSensitivity);
    fill(EnergyPref, FirstRunEnergy);
    if (absent(LastChestOpenPref)) SetLastChestOpen(std::to_string(nowTicks));
    if (absent(CashPref)) SetCash(startingCash);
}
