// Profiles the game did not write: every profile key holding negative and huge numbers, the 32-bit
// limits, values of the wrong type, a gun index beyond the shop, a map index below 0, a refill time that
// is no number, lies beyond the calendar or in the future, and a 10,000-character name full of control
// characters. The game must launch, show its menus and play a match on each, fall back to something it
// can use, and name every bad key in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/autopilot.hpp"
#include "content/content.hpp"
#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/combat/SetName.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/mouseLook.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/gunScript.hpp"
#include "game/weapons/wepManager.hpp"
#include "support/headless_game.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

using Value = PrefStore::Value;

Value I(std::int64_t v) { return Value(std::in_place_index<0>, static_cast<std::int32_t>(v)); }
Value F(float v) { return Value(std::in_place_index<1>, v); }
Value S(std::string v) { return Value(std::in_place_index<2>, std::move(v)); }

// Ten thousand characters with a control character (NUL, escape, line breaks, bell...) every seventh.
std::string hostileName() {
    std::string name;
    for (int i = 0; i < 10000; ++i) name += i % 7 == 0 ? static_cast<char>(i % 32) : static_cast<char>('a' + i % 26);
    return name;
}

constexpr std::uint64_t kYear = 365ULL * 24 * ticks::perHour;

enum Round { Negative, Lowest, Highest, WrongType, kRounds };
const char* const kRoundNames[kRounds] = {"negative", "lowest int", "highest int", "wrong type"};

// One key and what each round stores under it. A round marked quiet stores a value the key's readers
// can use as it is (the largest balance, say), so it earns no line in the log.
struct Row {
    const char* key;
    std::function<Value(Round)> value;
    std::vector<Round> quiet = {};
};

std::function<Value(Round)> ints(std::int64_t negative = -1) {
    return [negative](Round r) {
        switch (r) {
            case Negative: return I(negative);
            case Lowest: return I(INT32_MIN);
            case Highest: return I(INT32_MAX);
            default: return S("abc");
        }
    };
}

// Every key of the profile. The two whose bad values keep a player in the menus by design (a name is
// asked for, a map that does not exist starts nothing) have their own test below; here they hold a value
// that lets the match start.
std::vector<Row> profileRows(std::uint64_t now) {
    const std::vector<Round> intMaxIsFine = {Highest};
    return {
        {P::FirstRunPref, ints()},
        {P::IsGDPRSetPref, ints()},
        {P::GDPRValuePref, ints()},
        {P::AmbientSoundPref, ints()},
        {P::AmbientMusicPref, ints()},
        {P::AmbientColorPref, ints()},
        {P::QualityPref, ints()},
        {P::ResolutionPref, ints()},
        {P::SensitivityPref, ints()},
        {P::PlayerNamePref,
         [](Round r) {
             switch (r) {
                 case Negative: return S(hostileName());
                 case Lowest: return S("\x01\x02\x1b[2J\n");
                 case Highest: return S("Abcdefghijklmnopqrstuvwxyz");  // longer than the field allows
                 default: return I(7);
             }
         }},
        {P::RateGamePref, ints()},
        {P::CashPref, ints(), intMaxIsFine},
        {"UnlockGun0", ints()},
        {"UnlockGun99", ints()},
        {"UnlockCharacter0", ints()},
        {"UnlockCharacter-1", ints()},
        // Gun index 99, and every other kind of index the shop does not have.
        {P::CurrentlySelectedGunPref, ints(99)},
        {P::CurrentlySelectedSkinPref, ints(), intMaxIsFine},
        {P::EnergyPref, ints(), intMaxIsFine},
        {P::LastChestOpenPref,
         [now](Round r) {
             switch (r) {
                 case Negative: return S("abc");
                 case Lowest: return S("18446744073709551615");  // 2^64 - 1, past the end of the calendar
                 case Highest: return S(ticks::toString(now + kYear));  // a year ahead of the clock
                 default: return F(1e30f);
             }
         }},
        {P::GameModePref, ints()},
        {P::GameDifficultyPref, ints()},
        {P::MapPref, ints()},
        {P::CurrentLevelOfStoryOnePref, ints()},
        {P::CurrentLevelOfStoryTwoPref, ints()},
        {P::LevelsOfStory_OnePref, ints()},
        {P::LevelsOfStory_TwoPref, ints()},
        {P::TotalEnemyKilledPref, ints(), intMaxIsFine},
        {P::TutorialPref, ints()},
        {P::NextPref, ints()},
        {P::DeathsPref, ints(), intMaxIsFine},
        {P::XpPref, ints(), intMaxIsFine},
        {P::HeadshotCashPref, ints(), intMaxIsFine},
        {P::HeadshotsPref, ints(), intMaxIsFine},
    };
}

void put(PrefStore& store, const std::string& key, const Value& v) {
    switch (v.index()) {
        case 0: store.setInt(key, std::get<0>(v)); break;
        case 1: store.setFloat(key, std::get<1>(v)); break;
        default: store.setString(key, std::get<2>(v)); break;
    }
}

// A line of the log that names the key: "Profile: Cash holds ...", "key 'Cash' holds ...",
// "EnergyBar: LastChestOpen ...".
bool logNames(const log::Capture& capture, const std::string& key) {
    for (const log::Line& line : capture.lines()) {
        if (line.level < log::Level::Info) continue;
        for (const std::string& form : {key + " holds", "'" + key + "' holds", "EnergyBar: " + key})
            if (line.text.find(form) != std::string::npos) return true;
    }
    return false;
}

bool printableName(const std::string& name) {
    if (name.empty() || utf8::length(name) > P::PlayerNameLimit) return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

// Launch, menus and the first seconds of a survival match, in process, once per round, with every key
// holding that round's value at once.
TEST(HostileProfile, EveryKeyFallsBackAndIsNamedInTheLogThroughLaunchMenusAndMatch) {
    test::TempDir dir("zentra-hostile");
    for (int r = 0; r < kRounds; ++r) {
        const Round round = static_cast<Round>(r);
        SCOPED_TRACE(kRoundNames[r]);
        const std::string profile = dir.file(std::string("round") + std::to_string(r) + ".db");
        const std::uint64_t now = SystemClock().nowTicks();
        const std::vector<Row> rows = profileRows(now);
        {
            const auto store = SqlitePrefStore::open(profile);
            for (const Row& row : rows) put(*store, row.key, row.value(round));
            store->setInt(P::IsPlayerNameSetPref, P::FlagYes);
            store->setInt(P::CurrentlySelectedCharacterPref, 0);
        }

        log::Capture capture;
        test::HeadlessGame game(SqlitePrefStore::open(profile));
        app::Autopilot::Settings settings;
        settings.frameLimit = 60 * 60 * 5;
        app::Autopilot pilot(game.world, settings);
        // Until the player has been fighting for ten seconds of game time.
        double fightingSince = -1;
        for (int frame = 0; frame < settings.frameLimit && !pilot.finished(); ++frame) {
            pilot.beforeFrame();
            game.world.step(1.0f / 60.0f);
            const bool fighting = game.world.activeScene().name() == "Arena" &&
                                  game.world.findObjectOfType<characterControls>() != nullptr;
            if (fighting && fightingSince < 0) fightingSince = game.world.time().time();
            if (fightingSince >= 0 && game.world.time().time() - fightingSince > 10) break;
        }
        ASSERT_GE(fightingSince, 0) << "no match started: " << pilot.summary().json();
        EXPECT_FALSE(pilot.failed()) << pilot.summary().json();

        // What the match made of the profile.
        auto* look = game.world.findObjectOfType<mouseLook>();
        ASSERT_NE(look, nullptr);
        EXPECT_GE(look->sensitivity, P::MinSensitivity);
        EXPECT_LE(look->sensitivity, P::MaxSensitivity);
        EXPECT_NE(game.world.findObjectOfType<wepManager>(), nullptr);
        EXPECT_NE(game.world.findObjectOfType<gunScript>(), nullptr) << "no gun in the player's hands";
        EXPECT_TRUE(printableName(P::GetPlayerName())) << P::GetPlayerName();
        for (SetName* tag : game.world.findObjectsOfType<SetName>())
            EXPECT_LE(tag->myName.size(), 64u) << "a name tag carries the raw stored name";
        EXPECT_NE(P::GetFirstRun(), 0);  // still the old profile: a bad first-run flag did not erase it
        EXPECT_TRUE(PlayerPrefs::hasKey("UnlockGun99"));

        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            const bool quiet = std::find(row.quiet.begin(), row.quiet.end(), round) != row.quiet.end();
            if (!quiet) {
                EXPECT_TRUE(logNames(capture, row.key)) << "no line in the log names the key";
            }
        }
    }
}

// The two keys whose fallback goes through the menus: a selected map that does not exist starts
// nothing (the map screen shows map 0 and the player picks again), and a name flag that is not set
// brings up the name dialog, which the pilot answers like a player before the match starts. A map key
// of the wrong type reads 0, the first map.
TEST(HostileProfile, ABadMapStartsNothingAndABadNameFlagAsksForAName) {
    test::TempDir dir("zentra-hostile");
    struct Case {
        const char* key;
        Value value;
        bool playsMatch;
        bool asksName;
    };
    for (const Case& c : {Case{P::CurrentlySelectedCharacterPref, I(-1), false, false},
                          Case{P::CurrentlySelectedCharacterPref, I(INT32_MAX), false, false},
                          Case{P::CurrentlySelectedCharacterPref, S("abc"), true, false},
                          Case{P::IsPlayerNameSetPref, I(-1), true, true},
                          Case{P::IsPlayerNameSetPref, S("abc"), true, true}}) {
        SCOPED_TRACE(std::string(c.key) + " = " +
                     (c.value.index() == 2 ? std::get<2>(c.value) : std::to_string(std::get<0>(c.value))));
        const std::string profile = dir.file("menus.db");
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((profile + suffix).c_str());
        {
            const auto store = SqlitePrefStore::open(profile);
            store->setInt(P::FirstRunPref, P::FlagYes);
            store->setInt(P::IsGDPRSetPref, P::FlagYes);
            store->setInt(P::IsPlayerNameSetPref, P::FlagYes);
            store->setString(P::PlayerNamePref, "Agent");
            put(*store, c.key, c.value);
        }
        log::Capture capture;
        test::HeadlessGame game(SqlitePrefStore::open(profile));
        app::Autopilot::Settings settings;
        settings.frameLimit = 60 * 30;
        app::Autopilot pilot(game.world, settings);
        bool nameAsked = false;
        for (int frame = 0; frame < settings.frameLimit && !pilot.finished(); ++frame) {
            pilot.beforeFrame();
            game.world.step(1.0f / 60.0f);
            if (GameObject* dialog = game.world.find("NameDialog"); dialog && dialog->activeInHierarchy())
                nameAsked = true;
            if (game.world.activeScene().name() == "Arena") break;
        }
        EXPECT_EQ(game.world.activeScene().name(), c.playsMatch ? "Arena" : "Menus");
        EXPECT_EQ(nameAsked, c.asksName);
        if (c.asksName) {
            EXPECT_EQ(P::GetIsPlayerNameSet(), P::FlagYes);
            EXPECT_TRUE(printableName(P::GetPlayerName()));
        }
        EXPECT_TRUE(logNames(capture, c.key));
    }
}

// A whole match to the results and back through the game binary, on a profile with the worst of each
// key at once: the largest balance (the reward must stop at the limit), gun 99, a refill past the end of
// the calendar, the 10,000-character name.
TEST(HostileProfile, AWholeMatchOnTheWorstProfilePaysUpToTheLimitAndEndsCleanly) {
    if (test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
    test::TempDir dir("zentra-hostile");
    const std::string profile = dir.file("worst.db");
    {
        const auto store = SqlitePrefStore::open(profile);
        for (const Row& row : profileRows(SystemClock().nowTicks())) put(*store, row.key, row.value(Negative));
        store->setInt(P::FirstRunPref, INT32_MIN);
        store->setInt(P::CashPref, INT32_MAX);
        store->setInt(P::CurrentlySelectedGunPref, 99);
        store->setString(P::LastChestOpenPref, "18446744073709551615");
        store->setInt(P::IsPlayerNameSetPref, P::FlagYes);
        store->setInt(P::CurrentlySelectedCharacterPref, 0);
    }
    const test::ProcessResult r =
        test::runZentra("--headless --seed 3 --autopilot survival --profile " + test::shellQuote(profile));
    ASSERT_EQ(r.status, 0) << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0);
    nlohmann::json line;
    std::istringstream lines(r.output);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("{\"mode\":", 0) == 0) line = nlohmann::json::parse(l);
    ASSERT_TRUE(line.is_object()) << r.output;
    EXPECT_EQ(line["cash_before"], INT32_MAX);
    EXPECT_EQ(line["cash_after"], INT32_MAX);
    EXPECT_NE(r.output.find("leaves the 32-bit range"), std::string::npos);
    EXPECT_NE(r.output.find("selected gun 99"), std::string::npos);
    EXPECT_NE(r.output.find("past the end of the calendar"), std::string::npos);
    // Nothing of the stored name's control characters reached the log.
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
    const auto store = SqlitePrefStore::open(profile);
    EXPECT_EQ(store->movedAsidePath(), "");
    EXPECT_EQ(store->getInt(P::CashPref), INT32_MAX);
}
