#include "game/profile/PlayerPrefsManager.hpp"

#include <cstdint>
#include <limits>

#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"

namespace {

using zen::PlayerPrefs;

int getInt(const char* key) { return PlayerPrefs::getInt(key, 0); }
void setInt(const char* key, int value) { PlayerPrefs::setInt(key, value); }

// balance + delta without wrapping: a 32-bit overflow would be undefined and would turn a rich player
// poor (or the reverse), so the result sticks at the limit and the log records it.
void addSaturated(const char* key, std::int64_t delta) {
    const std::int64_t balance = PlayerPrefs::getInt(key, 0);
    const std::int64_t sum = balance + delta;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    std::int64_t stored = sum;
    if (sum > hi || sum < lo) {
        stored = sum > hi ? hi : lo;
        zen::log::warn("Profile: {} {} {} leaves the 32-bit range; stored {}", balance, delta < 0 ? "-" : "+",
                       delta < 0 ? -delta : delta, stored);
    }
    PlayerPrefs::setInt(key, static_cast<int>(stored));
}

}  // namespace

int PlayerPrefsManager::GetFirstRun() { return getInt(FirstRunPref); }
void PlayerPrefsManager::SetFirstRun(int value) { setInt(FirstRunPref, value); }
int PlayerPrefsManager::GetIsGDPRSet() { return getInt(IsGDPRSetPref); }
void PlayerPrefsManager::SetIsGDPRSet(int value) { setInt(IsGDPRSetPref, value); }
int PlayerPrefsManager::GetGDPRValue() { return getInt(GDPRValuePref); }
void PlayerPrefsManager::SetGDPRValue(int value) { setInt(GDPRValuePref, value); }
int PlayerPrefsManager::GetAmbientSound() { return getInt(AmbientSoundPref); }
void PlayerPrefsManager::SetAmbientSound(int value) { setInt(AmbientSoundPref, value); }
int PlayerPrefsManager::GetAmbientMusic() { return getInt(AmbientMusicPref); }
void PlayerPrefsManager::SetAmbientMusic(int value) { setInt(AmbientMusicPref, value); }
int PlayerPrefsManager::GetAmbientColor() { return getInt(AmbientColorPref); }
void PlayerPrefsManager::SetAmbientColor(int value) { setInt(AmbientColorPref, value); }
int PlayerPrefsManager::GetQuality() { return getInt(QualityPref); }
void PlayerPrefsManager::SetQuality(int value) { setInt(QualityPref, value); }
int PlayerPrefsManager::GetResolution() { return getInt(ResolutionPref); }
void PlayerPrefsManager::SetResolution(int value) { setInt(ResolutionPref, value); }
int PlayerPrefsManager::GetSensitivity() { return getInt(SensitivityPref); }
void PlayerPrefsManager::SetSensitivity(int value) { setInt(SensitivityPref, value); }
std::string PlayerPrefsManager::GetPlayerName() { return PlayerPrefs::getString(PlayerNamePref, ""); }
void PlayerPrefsManager::SetPlayerName(const std::string& value) { PlayerPrefs::setString(PlayerNamePref, value); }
int PlayerPrefsManager::GetIsPlayerNameSet() { return getInt(IsPlayerNameSetPref); }
void PlayerPrefsManager::SetIsPlayerNameSet(int value) { setInt(IsPlayerNameSetPref, value); }
int PlayerPrefsManager::GetRateGame() { return getInt(RateGamePref); }
void PlayerPrefsManager::SetRateGame(int value) { setInt(RateGamePref, value); }

int PlayerPrefsManager::GetCash() { return getInt(CashPref); }
void PlayerPrefsManager::SetCash(int value) { addSaturated(CashPref, value); }
void PlayerPrefsManager::DeductCash(int value) { addSaturated(CashPref, -static_cast<std::int64_t>(value)); }

std::string PlayerPrefsManager::UnlockGunKey(int index) { return UnlockGunsPref + std::to_string(index); }
std::string PlayerPrefsManager::UnlockMapKey(int index) { return UnlockCharacterPref + std::to_string(index); }
int PlayerPrefsManager::GetUnlockGun(int index) { return PlayerPrefs::getInt(UnlockGunKey(index), 0); }
void PlayerPrefsManager::SetUnlockGun(int index, int value) { PlayerPrefs::setInt(UnlockGunKey(index), value); }
int PlayerPrefsManager::GetUnlockMap(int index) { return PlayerPrefs::getInt(UnlockMapKey(index), 0); }
void PlayerPrefsManager::SetUnlockMap(int index, int value) { PlayerPrefs::setInt(UnlockMapKey(index), value); }

int PlayerPrefsManager::GetCurrentlySelectedGun() { return getInt(CurrentlySelectedGunPref); }
void PlayerPrefsManager::SetCurrentlySelectedGun(int value) { setInt(CurrentlySelectedGunPref, value); }
int PlayerPrefsManager::GetCurrentlySelectedMap() { return getInt(CurrentlySelectedCharacterPref); }
void PlayerPrefsManager::SetCurrentlySelectedMap(int value) { setInt(CurrentlySelectedCharacterPref, value); }
int PlayerPrefsManager::GetCurrentlySelectedSkinPref() { return getInt(CurrentlySelectedSkinPref); }
void PlayerPrefsManager::SetCurrentlySelectedSkinPref(int value) { setInt(CurrentlySelectedSkinPref, value); }
int PlayerPrefsManager::GetEnergy() { return getInt(EnergyPref); }
void PlayerPrefsManager::SetEnergy(int value) { setInt(EnergyPref, value); }
std::string PlayerPrefsManager::GetLastChestOpen() { return PlayerPrefs::getString(LastChestOpenPref, "0"); }
void PlayerPrefsManager::SetLastChestOpen(const std::string& value) {
    PlayerPrefs::setString(LastChestOpenPref, value);
}
int PlayerPrefsManager::GetGameMode() { return getInt(GameModePref); }
void PlayerPrefsManager::SetGameMode(int value) { setInt(GameModePref, value); }
int PlayerPrefsManager::GetGameDifficulty() { return getInt(GameDifficultyPref); }
void PlayerPrefsManager::SetGameDifficulty(int value) { setInt(GameDifficultyPref, value); }
int PlayerPrefsManager::GetMap() { return getInt(MapPref); }
void PlayerPrefsManager::SetSMap(int value) { setInt(MapPref, value); }
int PlayerPrefsManager::GetCurrentLevelOfStoryOne() { return getInt(CurrentLevelOfStoryOnePref); }
void PlayerPrefsManager::SetCurrentLevelOfStoryOne(int value) { setInt(CurrentLevelOfStoryOnePref, value); }
int PlayerPrefsManager::GetCurrentLevelOfStoryTwo() { return getInt(CurrentLevelOfStoryTwoPref); }
void PlayerPrefsManager::SetCurrentLevelOfStoryTwo(int value) { setInt(CurrentLevelOfStoryTwoPref, value); }
int PlayerPrefsManager::GetLevelsOfStory_One() { return getInt(LevelsOfStory_OnePref); }
void PlayerPrefsManager::SetLevelsOfStory_One(int value) { setInt(LevelsOfStory_OnePref, value); }
int PlayerPrefsManager::GetLevelsOfStory_Two() { return getInt(LevelsOfStory_TwoPref); }
void PlayerPrefsManager::SetLevelsOfStory_Two(int value) { setInt(LevelsOfStory_TwoPref, value); }
int PlayerPrefsManager::GetTotalEnemyKilled() { return getInt(TotalEnemyKilledPref); }
void PlayerPrefsManager::SetTotalEnemyKilled(int value) { addSaturated(TotalEnemyKilledPref, value); }
int PlayerPrefsManager::GetTutorials() { return getInt(TutorialPref); }
void PlayerPrefsManager::SetTutorials(int value) { setInt(TutorialPref, value); }
int PlayerPrefsManager::GetNext() { return getInt(NextPref); }
void PlayerPrefsManager::SetNext(int value) { setInt(NextPref, value); }

void PlayerPrefsManager::DeleteAllData() { PlayerPrefs::deleteAll(); }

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
