#pragma once
// The player's profile: one getter and one setter per key of the profile schema (ProfileSchema.hpp). Every
// operation reads or writes the profile's store at once; nothing is kept or cached here.
//
// Flags are ints where 3 means yes and anything else no; writers store 3 or 0.
//
// A getter never hands out a value its readers cannot use: an absent int key reads 0, but a stored value
// out of its key's range, or of the wrong type, reads as a fallback (named at each getter below or in
// the .cpp) and the log names the key once per bad value. Stored values are never rewritten by a read.
#include <cstdint>
#include <functional>
#include <string>

#include "game/profile/ProfileSchema.hpp"

class PlayerPrefsManager {
public:
    PlayerPrefsManager() = delete;

    // ---- Keys ----
    // Their names, types, absent values and ranges are declared in ProfileSchema.hpp.
    static constexpr const char* FirstRunPref = zen::profile::keys::FirstRun.name.data();
    static constexpr const char* IsGDPRSetPref = zen::profile::keys::IsGDPRSet.name.data();
    static constexpr const char* GDPRValuePref = zen::profile::keys::GDPRValue.name.data();
    static constexpr const char* AmbientSoundPref = zen::profile::keys::AmbientSound.name.data();
    static constexpr const char* AmbientMusicPref = zen::profile::keys::AmbientMusic.name.data();
    static constexpr const char* AmbientColorPref = zen::profile::keys::AmbientColor.name.data();
    static constexpr const char* QualityPref = zen::profile::keys::Quality.name.data();
    static constexpr const char* ResolutionPref = zen::profile::keys::Resolution.name.data();
    static constexpr const char* SensitivityPref = zen::profile::keys::Sensitivity.name.data();
    static constexpr const char* PlayerNamePref = zen::profile::keys::PlayerName.name.data();
    static constexpr const char* IsPlayerNameSetPref = zen::profile::keys::IsPlayerNameSet.name.data();
    static constexpr const char* RateGamePref = zen::profile::keys::RateGame.name.data();
    static constexpr const char* CashPref = zen::profile::keys::Cash.name.data();
    // Prefixes of the per-index families; the index follows as plain decimal ("UnlockGun12").
    static constexpr const char* UnlockGunsPref = zen::profile::keys::UnlockGun.prefix.data();
    static constexpr const char* UnlockCharacterPref = zen::profile::keys::UnlockCharacter.prefix.data();
    static constexpr const char* CurrentlySelectedGunPref = zen::profile::keys::CurrentlySelectedGun.name.data();
    // The selected arena map; the key keeps its historical name.
    static constexpr const char* CurrentlySelectedCharacterPref =
        zen::profile::keys::CurrentlySelectedPlayer.name.data();
    static constexpr const char* CurrentlySelectedSkinPref = zen::profile::keys::CurrentlySelectedSkin.name.data();
    static constexpr const char* EnergyPref = zen::profile::keys::Energy.name.data();
    static constexpr const char* LastChestOpenPref = zen::profile::keys::LastChestOpen.name.data();
    static constexpr const char* GameModePref = zen::profile::keys::GameMode.name.data();
    static constexpr const char* GameDifficultyPref = zen::profile::keys::GameDifficulty.name.data();
    static constexpr const char* MapPref = zen::profile::keys::Map.name.data();
    static constexpr const char* CurrentLevelOfStoryOnePref = zen::profile::keys::CurrentLevelOfStoryOne.name.data();
    static constexpr const char* CurrentLevelOfStoryTwoPref = zen::profile::keys::CurrentLevelOfStoryTwo.name.data();
    static constexpr const char* LevelsOfStory_OnePref = zen::profile::keys::LevelsOfStory_One.name.data();
    static constexpr const char* LevelsOfStory_TwoPref = zen::profile::keys::LevelsOfStory_Two.name.data();
    static constexpr const char* TotalEnemyKilledPref = zen::profile::keys::TotalEnemyKilled.name.data();
    static constexpr const char* TutorialPref = zen::profile::keys::SwipeTut.name.data();
    static constexpr const char* NextPref = zen::profile::keys::Next.name.data();

    // Keys the combat code reads and writes through the schema's own accessors.
    static constexpr const char* DeathsPref = zen::profile::keys::Deaths.name.data();
    static constexpr const char* ClassPref = zen::profile::keys::Class.name.data();
    static constexpr const char* XpPref = zen::profile::keys::Xp.name.data();
    // The head-shot bonus tally; a different key from the balance CashPref.
    static constexpr const char* HeadshotCashPref = zen::profile::keys::HeadshotCash.name.data();
    static constexpr const char* HeadshotsPref = zen::profile::keys::Headshots.name.data();
    // Suffixes of the keys built from a name: class + "wep", gun + "barrel" / "sight", item + "skin".
    static constexpr const char* ClassWeaponSuffix = zen::profile::keys::ClassWeapon.suffix.data();
    static constexpr const char* BarrelSuffix = zen::profile::keys::Barrel.suffix.data();
    static constexpr const char* SightSuffix = zen::profile::keys::Sight.suffix.data();
    static constexpr const char* SkinSuffix = zen::profile::keys::Skin.suffix.data();

    static constexpr int FlagYes = 3;
    static constexpr int FlagNo = 0;
    // Only 3 counts as yes; a flag holding 1 is no.
    static bool IsFlagSet(int value) { return value == FlagYes; }

    // Values the first launch writes, exposed so screens and tests agree on them.
    static constexpr const char* DefaultPlayerName = zen::profile::keys::PlayerName.fallback->data();
    static constexpr int FirstRunResolution = 506;
    static constexpr int FirstRunSensitivity = zen::profile::keys::Sensitivity.fallback;
    static constexpr int FirstRunEnergy = 10;
    static constexpr int FirstRunDifficulty = 1;
    // What readers can use: quality levels 0 to 5, the settings slider's sensitivity range, and a name as
    // long as the name field lets the player type.
    static constexpr int MaxQuality = zen::profile::keys::Quality.hi;
    static constexpr int MinSensitivity = zen::profile::keys::Sensitivity.lo;
    static constexpr int MaxSensitivity = zen::profile::keys::Sensitivity.hi;
    static constexpr int PlayerNameLimit = zen::profile::keys::kPlayerNameLimit;

    // ---- Accessors ----
    static int GetFirstRun();
    static void SetFirstRun(int value);
    static int GetIsGDPRSet();
    static void SetIsGDPRSet(int value);
    static int GetGDPRValue();
    static void SetGDPRValue(int value);
    static int GetAmbientSound();
    static void SetAmbientSound(int value);
    static int GetAmbientMusic();
    static void SetAmbientMusic(int value);
    static int GetAmbientColor();
    static void SetAmbientColor(int value);
    static int GetQuality();
    static void SetQuality(int value);
    static int GetResolution();
    static void SetResolution(int value);
    static int GetSensitivity();
    static void SetSensitivity(int value);
    static std::string GetPlayerName();
    static void SetPlayerName(const std::string& value);
    static int GetIsPlayerNameSet();
    static void SetIsPlayerNameSet(int value);
    static int GetRateGame();
    static void SetRateGame(int value);

    // Cash is changed by adding: SetCash(v) stores balance + v, DeductCash(v) stores balance - v.
    // The sum is computed in 64 bits and saturated to the 32-bit range (with a warning), so an absurd
    // reward or price can neither wrap the balance around nor overflow.
    static int GetCash();
    static void SetCash(int value);
    static void DeductCash(int value);

    static std::string UnlockGunKey(int index);
    static std::string UnlockMapKey(int index);
    static int GetUnlockGun(int index);
    static void SetUnlockGun(int index, int value);
    static int GetUnlockMap(int index);
    static void SetUnlockMap(int index, int value);

    static int GetCurrentlySelectedGun();
    static void SetCurrentlySelectedGun(int value);
    static int GetCurrentlySelectedMap();
    static void SetCurrentlySelectedMap(int value);
    static int GetCurrentlySelectedSkinPref();
    static void SetCurrentlySelectedSkinPref(int value);
    static int GetEnergy();
    static void SetEnergy(int value);
    // A tick count (100 ns units since 1 January of year 1) as unsigned decimal text; "0" when absent.
    static std::string GetLastChestOpen();
    static void SetLastChestOpen(const std::string& value);
    static int GetGameMode();
    static void SetGameMode(int value);
    static int GetGameDifficulty();
    static void SetGameDifficulty(int value);
    static int GetMap();
    static void SetSMap(int value);
    static int GetCurrentLevelOfStoryOne();
    static void SetCurrentLevelOfStoryOne(int value);
    static int GetCurrentLevelOfStoryTwo();
    static void SetCurrentLevelOfStoryTwo(int value);
    static int GetLevelsOfStory_One();
    static void SetLevelsOfStory_One(int value);
    static int GetLevelsOfStory_Two();
    static void SetLevelsOfStory_Two(int value);
    static int GetTotalEnemyKilled();
    // Adds to the lifetime total, saturating like the cash operations.
    static void SetTotalEnemyKilled(int value);
    static int GetTutorials();
    static void SetTutorials(int value);
    static int GetNext();
    static void SetNext(int value);

    // Erases every key of the store, including those the profile does not name.
    static void DeleteAllData();

    // Reads every key once, so that each unusable value is logged. Runs by itself on the first read of a
    // store that the process has not read before.
    static void CheckProfile();

    // The first launch: erases the store, writes the first-run values in their fixed order and credits
    // startingCash through SetCash. afterGraphicsSettings, when given, runs right after the graphics
    // settings are written, the moment the launch applies the quality level.
    static void WriteFirstRunValues(int startingCash, std::uint64_t nowTicks,
                                    const std::function<void()>& afterGraphicsSettings = {});

    // True when the store holds any key besides the first-run marker and `Next`, which every launch
    // writes: progress, settings, anything a player could lose.
    static bool HoldsProgress();
    // Sets up a profile that holds progress but no first-run marker without erasing anything: the marker
    // becomes 3 and each first-run key that is absent gets its first-run value (the starting cash only
    // when there is no balance at all); every stored value stays as it is.
    static void CompleteFirstRunValues(int startingCash, std::uint64_t nowTicks,
                                       const std::function<void()>& afterGraphicsSettings = {});
};
