// The profile: its keys, absent values, first-run values and the adding cash operations.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/profile/ProfileSaveNotice.hpp"
#include "support/probe.hpp"
#include "support/temp_dir.hpp"

namespace {

using PPM = PlayerPrefsManager;

// A memory store that remembers the order of what was done to it.
class RecordingStore final : public zen::PrefStore {
public:
    // A write is logged as its bare key, an erase as "delete " plus the key, and a wipe as
    // "deleteAll". Reads are not logged. The first-run test compares this list whole, so logging
    // anything more would break it.
    std::vector<std::string> events;

    bool hasKey(std::string_view key) override { return values_.find(key) != values_.end(); }
    void deleteKey(std::string_view key) override {
        // Logged before the lookup, so deleting an absent key still shows as an event although the
        // map does not change.
        events.push_back("delete " + std::string(key));
        if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
    }
    void deleteAll() override {
        events.push_back("deleteAll");
        values_.clear();
    }
    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        for (const auto& entry : values_) out.push_back(entry.first);
        return out;
    }

protected:
    std::optional<Value> read(std::string_view key) override {
        const auto it = values_.find(key);
        // An absent key gives no value instead of a zero or an empty string, so the default is
        // left to the caller, as with getInt(key, -1) in the tests below.
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void write(std::string_view key, const Value& value) override {
        events.push_back(std::string(key));
        // Replaces the value together with its type. Writing one key twice leaves one entry in the
        // map but two events in the log.
        values_.insert_or_assign(std::string(key), value);
    }

private:
    // The transparent comparator lets find() take a string_view without building a string. The map
    // also makes keys() come out sorted, which the unlock test relies on when it compares the key
    // list.
    std::map<std::string, Value, std::less<>> values_;
};

// Each test gets a fresh fixture object and so an empty store. PlayerPrefs reaches the store
// through static calls, so TearDown has to take it out again or the next test would still see this
// one.
class Profile : public ::testing::Test {
protected:
    void SetUp() override { zen::PlayerPrefs::setStore(store); }
    void TearDown() override { zen::PlayerPrefs::setStore(nullptr); }
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
};

// Holds plain function pointers, so an accessor fits the table only if it is static and has
// exactly these signatures. The cash and kill counters are left out because their setters add
// instead of replacing.
struct IntKey {
    const char* key;
    int (*get)();
    void (*set)(int);
};

// Every plain int accessor with the key it must use; the key names are the saved games' format.
const IntKey kIntKeys[] = {
    {"FirstRun2", PPM::GetFirstRun, PPM::SetFirstRun},
    {"IsGDPRSet", PPM::GetIsGDPRSet, PPM::SetIsGDPRSet},
    {"GDPRValue", PPM::GetGDPRValue, PPM::SetGDPRValue},
    {"AmbientSound", PPM::GetAmbientSound, PPM::SetAmbientSound},
    {"AmbientMusic", PPM::GetAmbientMusic, PPM::SetAmbientMusic},
    {"AmbientColor", PPM::GetAmbientColor, PPM::SetAmbientColor},
    {"Quality", PPM::GetQuality, PPM::SetQuality},
    {"Resolution", PPM::GetResolution, PPM::SetResolution},
    {"Sensitivity", PPM::GetSensitivity, PPM::SetSensitivity},
    {"IsPlayerNameSet", PPM::GetIsPlayerNameSet, PPM::SetIsPlayerNameSet},
    {"RateGame", PPM::GetRateGame, PPM::SetRateGame},
    {"CurrentlySelectedGun", PPM::GetCurrentlySelectedGun, PPM::SetCurrentlySelectedGun},
    {"CurrentlySelectedPlayer", PPM::GetCurrentlySelectedMap, PPM::SetCurrentlySelectedMap},
    {"CurrentlySelectedSkin", PPM::GetCurrentlySelectedSkinPref, PPM::SetCurrentlySelectedSkinPref},
    {"Energy", PPM::GetEnergy, PPM::SetEnergy},
    {"GameMode", PPM::GetGameMode, PPM::SetGameMode},
    {"GameDifficulty", PPM::GetGameDifficulty, PPM::SetGameDifficulty},
    {"Map", PPM::GetMap, PPM::SetSMap},
    {"CurrentLevelOfStoryOne", PPM::GetCurrentLevelOfStoryOne, PPM::SetCurrentLevelOfStoryOne},
    {"CurrentLevelOfStoryTwo", PPM::GetCurrentLevelOfStoryTwo, PPM::SetCurrentLevelOfStoryTwo},
    {"LevelsOfStory_One", PPM::GetLevelsOfStory_One, PPM::SetLevelsOfStory_One},
    {"LevelsOfStory_Two", PPM::GetLevelsOfStory_Two, PPM::SetLevelsOfStory_Two},
    {"SwipeTut", PPM::GetTutorials, PPM::SetTutorials},
    {"Next", PPM::GetNext, PPM::SetNext},
};

TEST_F(Profile, AnEmptyStoreReadsTheAbsentValues) {
    // This relies on 0 being the absent value of every accessor in the table. One with another
    // default needs a check of its own.
    for (const IntKey& k : kIntKeys) EXPECT_EQ(k.get(), 0) << k.key;
    EXPECT_EQ(PPM::GetCash(), 0);
    EXPECT_EQ(PPM::GetTotalEnemyKilled(), 0);
    EXPECT_EQ(PPM::GetUnlockGun(0), 0);
    EXPECT_EQ(PPM::GetUnlockMap(4), 0);
    EXPECT_EQ(PPM::GetPlayerName(), "");
    EXPECT_EQ(PPM::GetLastChestOpen(), "0");
    EXPECT_TRUE(store->keys().empty());  // reading writes nothing
}

TEST_F(Profile, EachAccessorReplacesTheValueUnderItsOwnKey) {
    for (const IntKey& k : kIntKeys) {
        // Two different values tell replacing from adding: a setter that added would leave 12, not
        // 5. The read by raw key uses -1 as its default, so a setter that wrote under another key
        // shows up even if its getter makes the same mistake.
        k.set(7);
        k.set(5);
        EXPECT_EQ(zen::PlayerPrefs::getInt(k.key, -1), 5) << k.key;
        EXPECT_EQ(k.get(), 5) << k.key;
    }
    PPM::SetPlayerName("Rook");
    PPM::SetLastChestOpen("638000000000000000");
    EXPECT_EQ(zen::PlayerPrefs::getString("PlayerName"), "Rook");
    EXPECT_EQ(PPM::GetLastChestOpen(), "638000000000000000");
    // The 2 stands for PlayerName and LastChestOpen, the string keys written just above. With the
    // 24 table rows that makes 26; two accessors on one key would give fewer.
    EXPECT_EQ(store->keys().size(), std::size(kIntKeys) + 2);  // no accessor shares a key
}

TEST_F(Profile, FirstRunWritesItsValuesInOrderAfterErasing) {
    // Both values are leftovers that the erase must remove. Since SetCash adds, a missing erase
    // would give 999 + 100 = 1099 at the end instead of 100.
    zen::PlayerPrefs::setInt("Cash", 999);
    zen::PlayerPrefs::setInt("UnlockGun1", 3);
    // Drops the two seeding writes so that the log starts with what WriteFirstRunValues does.
    store->events.clear();
    std::size_t eventsWhenGraphicsApplied = 0;

    // The callback records how many events exist when it runs, which places it within the sequence
    // of writes without logging an event of its own.
    PPM::WriteFirstRunValues(100, 638400000000000000ULL, [&] { eventsWhenGraphicsApplied = store->events.size(); });

    const std::vector<std::string> expected = {
        "deleteAll",
        "FirstRun2",
        "IsGDPRSet",
        "AmbientSound",
        "AmbientMusic",
        "GameDifficulty",
        "Quality",
        "Resolution",
        "TotalEnemyKilled",
        "PlayerName",
        "IsPlayerNameSet",
        "LevelsOfStory_One",
        "LevelsOfStory_Two",
        "SwipeTut",
        "UnlockGun0",
        "UnlockCharacter0",
        "CurrentlySelectedGun",
        "CurrentlySelectedPlayer",
        "Sensitivity",
        "Energy",
        "LastChestOpen",
        "Cash",
    };
    // Comparing the whole list checks the order and also that nothing else is written. A new
    // first-run value has to be added here at its exact place.
    EXPECT_EQ(store->events, expected);
    // The 8 counts "deleteAll" and the seven keys from FirstRun2 to Resolution. Adding a value
    // before that point moves this number too.
    EXPECT_EQ(eventsWhenGraphicsApplied, 8u);  // right after Resolution

    EXPECT_EQ(PPM::GetFirstRun(), 3);
    EXPECT_EQ(PPM::GetIsGDPRSet(), 0);
    EXPECT_EQ(PPM::GetAmbientSound(), 3);
    EXPECT_EQ(PPM::GetAmbientMusic(), 3);
    EXPECT_EQ(PPM::GetGameDifficulty(), 1);
    EXPECT_EQ(PPM::GetQuality(), 0);
    EXPECT_EQ(PPM::GetResolution(), 506);
    EXPECT_EQ(PPM::GetTotalEnemyKilled(), 0);
    EXPECT_EQ(PPM::GetPlayerName(), "Agent");
    EXPECT_EQ(PPM::GetIsPlayerNameSet(), 3);
    EXPECT_EQ(PPM::GetLevelsOfStory_One(), 1);
    EXPECT_EQ(PPM::GetLevelsOfStory_Two(), 1);
    EXPECT_EQ(PPM::GetTutorials(), 0);
    EXPECT_EQ(PPM::GetUnlockGun(0), 3);
    EXPECT_EQ(PPM::GetUnlockMap(0), 3);
    EXPECT_EQ(PPM::GetUnlockGun(1), 0);  // erased, not carried over
    EXPECT_FALSE(store->hasKey("UnlockGun1"));
    EXPECT_EQ(PPM::GetCurrentlySelectedGun(), 0);
    EXPECT_EQ(PPM::GetCurrentlySelectedMap(), 0);
    EXPECT_EQ(PPM::GetSensitivity(), 3);
    EXPECT_EQ(PPM::GetEnergy(), 10);
    EXPECT_EQ(PPM::GetLastChestOpen(), "638400000000000000");
    EXPECT_EQ(PPM::GetCash(), 100);  // the old 999 is gone, the starting cash added to nothing
    // The getters return 0 for an absent key as well as for a stored 0, so only hasKey can show
    // that first run leaves these two unwritten.
    EXPECT_FALSE(store->hasKey("GameMode"));
    EXPECT_FALSE(store->hasKey("Map"));
}

TEST_F(Profile, CashIsAddedAndDeducted) {
    // SetCash adds its argument to the stored balance, so the second call gives 100 + 50 = 150 and
    // does not replace the 100.
    PPM::SetCash(100);
    PPM::SetCash(50);
    EXPECT_EQ(PPM::GetCash(), 150);
    PPM::DeductCash(30);
    EXPECT_EQ(PPM::GetCash(), 120);
    PPM::DeductCash(200);  // no floor: the screens check the price first
    EXPECT_EQ(PPM::GetCash(), -80);
    // The kill counter adds in the same way: 4 + 3 = 7.
    PPM::SetTotalEnemyKilled(4);
    PPM::SetTotalEnemyKilled(3);
    EXPECT_EQ(PPM::GetTotalEnemyKilled(), 7);
}

// One row: the balance stored beforehand, which of the two operations runs, its operand, the
// balance afterwards, and whether a warning must be logged.
struct Saturation {
    int balance;
    bool deduct;
    int value;
    int expected;
    bool warns;
};

TEST_F(Profile, CashSaturatesAtThe32BitLimitsInsteadOfWrapping) {
    // The rows reach both limits from both operations. 0 - INT_MIN is 2147483648, one more than an
    // int holds, so it stops at INT_MAX with a warning. -1 - INT_MAX is exactly INT_MIN, so it
    // fits and must not warn. A negative operand is allowed: 10 + -30 = -20.
    const Saturation cases[] = {
        {INT_MAX - 10, false, 100, INT_MAX, true}, {INT_MAX, false, INT_MAX, INT_MAX, true},
        {INT_MIN + 5, true, 10, INT_MIN, true},    {INT_MIN, false, INT_MIN, INT_MIN, true},
        {0, true, INT_MIN, INT_MAX, true},         {-1, true, INT_MAX, INT_MIN, false},
        {INT_MAX - 10, false, 10, INT_MAX, false}, {10, false, -30, -20, false},
    };
    for (const Saturation& c : cases) {
        // Stored by raw key because SetCash would add to the balance left by the previous row.
        zen::PlayerPrefs::setInt("Cash", c.balance);
        // A new capture for each row, so a warning from one row cannot satisfy the next.
        zen::log::Capture capture;
        c.deduct ? PPM::DeductCash(c.value) : PPM::SetCash(c.value);
        EXPECT_EQ(PPM::GetCash(), c.expected) << c.balance << (c.deduct ? " - " : " + ") << c.value;
        EXPECT_EQ(capture.contains("32-bit"), c.warns) << c.balance << (c.deduct ? " - " : " + ") << c.value;
    }
    zen::PlayerPrefs::setInt("TotalEnemyKilled", INT_MAX);
    PPM::SetTotalEnemyKilled(1);
    EXPECT_EQ(PPM::GetTotalEnemyKilled(), INT_MAX);
}

TEST_F(Profile, UnlockFlagsUseOneKeyPerIndexAndOnly3Unlocks) {
    PPM::SetUnlockGun(12, 3);
    PPM::SetUnlockMap(3, 1);
    PPM::SetUnlockGun(-1, 3);
    // The index is appended as decimal text, so -1 gets a key of its own instead of being
    // rejected. The order is the map's byte order: 'C' before 'G', then '-' before '1'.
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"UnlockCharacter3", "UnlockGun-1", "UnlockGun12"}));
    EXPECT_EQ(PPM::GetUnlockGun(12), 3);
    EXPECT_EQ(PPM::GetUnlockMap(12), 0);
    EXPECT_EQ(PPM::GetUnlockGun(1), 0);  // "UnlockGun1" is not a prefix match of "UnlockGun12"
    EXPECT_TRUE(PPM::IsFlagSet(PPM::GetUnlockGun(12)));
    EXPECT_FALSE(PPM::IsFlagSet(PPM::GetUnlockMap(3)));  // 1 is locked
    EXPECT_FALSE(PPM::IsFlagSet(0));
}

TEST_F(Profile, DeleteAllDataErasesEveryKey) {
    PPM::WriteFirstRunValues(100, 1);
    // Adds two keys that first run does not write, so the erase is shown to reach beyond the
    // first-run list.
    zen::PlayerPrefs::setInt(PPM::DeathsPref, 2);
    zen::PlayerPrefs::setString(PPM::ClassPref, "assault");
    PPM::DeleteAllData();
    EXPECT_EQ(PPM::GetCash(), 0);
    EXPECT_EQ(PPM::GetFirstRun(), 0);
    EXPECT_TRUE(store->keys().empty());
}

}  // namespace

// The menus' notice: it says progress is not saved while the profile cannot be written, and goes once it
// is saved again.
TEST(ProfileSaveNotice, SaysWhileProgressIsNotSavedAndGoesOnceItIs) {
    zen::test::TempDir dir;
    const std::string path = dir.file("profile.db");
    // The order of the two opens matters: the first store takes the profile, so the second finds
    // it in use and cannot save.
    auto first = zen::SqlitePrefStore::open(path);
    std::shared_ptr<zen::SqlitePrefStore> second = zen::SqlitePrefStore::open(path);
    zen::PlayerPrefs::setStore(second);

    zen::World world;
    zen::GameObject& bar = world.createObject("TopBar");
    zen::Text& line = world.createObject("SaveNotice").addComponent<zen::Text>();
    // The component sits on one object and writes to a Text on another, so the pointer has to be
    // set before the world runs.
    bar.addComponent<zen::ProfileSaveNotice>().text = &line;
    zen::test::run(world, 2);
    EXPECT_EQ(line.text, "Progress is not being saved: this profile is in use by another copy of the game");

    // This value is set while the second store still cannot save. The first store must be released
    // before retrySave, which would otherwise find the profile still in use.
    second->setInt("Cash", 5);
    first.reset();
    ASSERT_TRUE(second->retrySave());
    zen::test::run(world, 40);
    EXPECT_EQ(line.text, "");
    // There is no fixture here to do this, and the temporary folder goes away with the test, so
    // the store must not stay installed.
    zen::PlayerPrefs::setStore(nullptr);
}
