// The profile's declarations: every key a whole run of the game writes (launch, menus, a survival match to
// its results, a story level, the settings pages' writers) is declared with the type it is written as;
// keys built from names and numbers are recognised as their family; and a stored value out of range or of
// another type reads as its declaration says, with one line in the log.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/autopilot.hpp"
#include "engine/platform/log.hpp"
#include "game/misc/ComfortSettings.hpp"
#include "game/misc/ControlSettings.hpp"
#include "game/misc/TouchLayoutStore.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/profile/ProfileSchema.hpp"
#include "support/headless_game.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
namespace keys = profile::keys;
using P = PlayerPrefsManager;
using Shape = profile::Declared::Shape;

namespace {

using Value = PrefStore::Value;
Value I(std::int32_t v) { return Value(std::in_place_index<0>, v); }
Value F(float v) { return Value(std::in_place_index<1>, v); }
Value S(std::string v) { return Value(std::in_place_index<2>, std::move(v)); }

// Lets the autopilot play a run to its end, as `zentra --autopilot` does.
void play(test::HeadlessGame& game, app::AutopilotMode mode) {
    app::Autopilot::Settings settings;
    settings.mode = mode;
    app::Autopilot pilot(game.world, settings);
    for (int64_t frame = 0; frame < settings.frameLimit && !pilot.finished(); ++frame) {
        pilot.beforeFrame();
        game.world.step(1.0f / 60.0f);
    }
    EXPECT_TRUE(pilot.finished());
    EXPECT_FALSE(pilot.failed()) << pilot.summary().json();
}

const char* typeName(PrefStore::Type t) {
    return t == PrefStore::Type::Int ? "int" : t == PrefStore::Type::Float ? "float" : "string";
}

}  // namespace

TEST(ProfileSchema, EveryKeyAWholeRunWritesIsDeclaredWithTheTypeItIsWrittenAs) {
    auto store = std::make_shared<test::RecordingStore>();
    {
        test::HeadlessGame game(store, 3);  // a fresh profile: the first run writes its values
        play(game, app::AutopilotMode::Survival);  // the menus, a match to its results, back to the menus
    }
    {
        test::HeadlessGame game(store, 3);
        play(game, app::AutopilotMode::Story);  // a story level won, the next one opened
    }
    // What the settings pages write when the player changes something there.
    profile::useStore(store);
    ControlSettings controls;
    controls.invertY = true;
    controls.save();
    ComfortSettings::SetFrameRateCap(ComfortSettings::Cap30);
    ComfortSettings::SetBatterySaver(true);
    TouchLayoutStore::save(TouchLayout::standard());
    profile::useStore(nullptr);

    ASSERT_EQ(store->writes.size(), store->writeTypes.size());
    std::set<std::string> seen;
    for (std::size_t i = 0; i < store->writes.size(); ++i) {
        const std::string& key = store->writes[i];
        seen.insert(key);
        const profile::Declared* d = profile::declarationOf(key);
        if (!d) {
            ADD_FAILURE() << "\"" << key << "\" is written but not declared";
            continue;
        }
        EXPECT_EQ(typeName(d->type), std::string(typeName(store->writeTypes[i])))
            << "\"" << key << "\" is written as another type than its declaration's";
    }
    // The run reached every kind of writer: the first run, a match's payout and tallies, the story, the
    // families built from a number, the settings.
    for (const char* key : {"FirstRun2", "PlayerName", "LastChestOpen", "UnlockGun0", "UnlockCharacter0", "Cash",
                            "GameMode", "deaths", "Map", "CurrentLevelOfStoryOne", "LevelsOfStory_One", "LookScaleX",
                            "FieldOfView", "FrameRateCap", "TouchLayout", "TouchOpacity"})
        EXPECT_TRUE(seen.count(key)) << "the run never wrote " << key;
}

TEST(ProfileSchema, KeysBuiltFromNamesAndNumbersBelongToTheirFamily) {
    EXPECT_EQ(keys::UnlockGun.key(12), "UnlockGun12");
    EXPECT_EQ(P::UnlockMapKey(-1), "UnlockCharacter-1");
    EXPECT_EQ(keys::Skin.key("Rifle"), "Rifleskin");
    EXPECT_EQ(keys::ClassWeapon.key("medic"), "medicwep");
    struct Case {
        const char* key;
        const char* declaredAs;  // nullptr: not declared
        Shape shape;
    };
    for (const Case& c : {
             Case{"Cash", "Cash", Shape::Exact},
             Case{"cash", "cash", Shape::Exact},  // the head-shot tally, not the balance
             Case{"UnlockGun12", "UnlockGun", Shape::Prefix},
             Case{"UnlockCharacter-1", "UnlockCharacter", Shape::Prefix},
             Case{"UnlockGun012", nullptr, Shape::Exact},  // no index is written so
             Case{"UnlockGun", nullptr, Shape::Exact},
             Case{"Riflesight", "sight", Shape::Suffix},
             Case{"sight", nullptr, Shape::Exact},
             Case{"Cashflow", nullptr, Shape::Exact},
         }) {
        SCOPED_TRACE(c.key);
        const profile::Declared* d = profile::declarationOf(c.key);
        if (!c.declaredAs) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->name, c.declaredAs);
        EXPECT_EQ(d->shape, c.shape);
    }
    // No two declarations claim one name.
    std::set<std::string_view> names;
    for (const profile::Declared& d : profile::declared()) EXPECT_TRUE(names.insert(d.name).second) << d.name;
}

// What the game's readers make of a stored value they cannot use, key by key: each reads what the key's
// declaration says, and the log names the key once however often it is read.
TEST(ProfileSchema, AnUnusableValueReadsAsItsDeclarationSaysWithOneLogLine) {
    struct Case {
        std::string key;
        Value stored;
        std::function<Value()> read;
        Value expected;
    };
    const auto intOf = [](int (*get)()) { return [get] { return I(get()); }; };
    const auto control = [](auto field) { return [field] { return Value(ControlSettings::load().*field); }; };
    const auto opacity = [] { return F(TouchLayoutStore::load().tint.a); };
    const std::vector<Case> cases = {
        // The profile's own: a value no reader can use reads as the fallback, another the readers cope with
        // reads as stored, and another type as the absent value.
        {"Sensitivity", I(0), intOf(P::GetSensitivity), I(keys::Sensitivity.fallback)},
        {"Sensitivity", S("fast"), intOf(P::GetSensitivity), I(keys::Sensitivity.fallback)},
        {"Cash", I(-5), intOf(P::GetCash), I(-5)},
        {"Cash", F(2.5f), intOf(P::GetCash), I(keys::Cash.absent)},
        {"Quality", I(4), intOf(P::GetQuality), I(4)},
        {"GameMode", S("1"), intOf(P::GetGameMode), I(keys::GameMode.absent)},
        {"UnlockGun3", S("yes"), [] { return I(P::GetUnlockGun(3)); }, I(0)},
        {"PlayerName", I(7), [] { return S(P::GetPlayerName()); }, S(std::string(*keys::PlayerName.fallback))},
        {"LastChestOpen", I(7), [] { return S(P::GetLastChestOpen()); }, S(std::string(keys::LastChestOpen.absent))},
        // The settings: anything unusable reads as the default.
        {"FrameRateCap", I(7), intOf(ComfortSettings::GetFrameRateCap), I(keys::FrameRateCap.fallback)},
        {"FrameRateCap", F(1.5f), intOf(ComfortSettings::GetFrameRateCap), I(keys::FrameRateCap.fallback)},
        {"BatterySaver", I(2), [] { return I(ComfortSettings::GetBatterySaver()); }, I(0)},
        {"FieldOfView", I(10), control(&ControlSettings::fieldOfView), I(keys::FieldOfView.absent)},
        {"FieldOfView", S("wide"), control(&ControlSettings::fieldOfView), I(keys::FieldOfView.absent)},
        {"CrosshairColor", I(4), control(&ControlSettings::crosshairColor), I(keys::CrosshairColor.absent)},
        {"LookScaleX", F(9.0f), control(&ControlSettings::lookScaleX), F(keys::LookScaleX.absent)},
        {"PadDeadZone", I(1), control(&ControlSettings::padDeadZone), F(keys::PadDeadZone.absent)},
        {"TouchOpacity", F(0.9f), opacity, F(keys::TouchOpacity.absent)},
        {"TouchOpacity", S("dim"), opacity, F(keys::TouchOpacity.absent)},
        // Keys built from names, read as the store gives them.
        {"Rifleskin", I(3), [] { return S(profile::getString(keys::Skin, "Rifle")); }, S("")},
    };
    // The standard layout's opacity is the declared one.
    EXPECT_EQ(TouchLayoutStore::defaultOpacity(), keys::TouchOpacity.absent);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " holding a " + PrefStore::typeName(c.stored));
        ASSERT_NE(profile::declarationOf(c.key), nullptr);
        auto store = std::make_shared<MemoryPrefStore>();
        switch (c.stored.index()) {
            case 0: store->setInt(c.key, std::get<0>(c.stored)); break;
            case 1: store->setFloat(c.key, std::get<1>(c.stored)); break;
            default: store->setString(c.key, std::get<2>(c.stored)); break;
        }
        profile::useStore(store);
        log::Capture capture;
        EXPECT_EQ(c.read(), c.expected);
        const auto naming = [&] {
            int n = 0;
            for (const log::Line& line : capture.lines())
                if (line.text.find(c.key + " holds") != std::string::npos ||
                    line.text.find("'" + c.key + "' holds") != std::string::npos)
                    ++n;
            return n;
        };
        // Settings read at every spawn and the profile read by every screen say it once.
        const int first = naming();
        EXPECT_GE(first, 1) << "no line in the log names the key";
        EXPECT_EQ(c.read(), c.expected);
        EXPECT_EQ(naming(), first) << "read again, the key is logged again";
        EXPECT_TRUE(store->hasKey(c.key)) << "a read changed the stored value";
        profile::useStore(nullptr);
    }
}
