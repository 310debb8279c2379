// Energy: the refill at launch, the single instance and the countdown text.
#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "game/menus/EnergyBar.hpp"
#include "game/menus/TimeTesting.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

// Checks how EnergyBar refills energy at launch, keeps to a single instance and turns its
// countdown into text and new units, and what TimeTesting records when a key goes down. The tests
// build a MenusWorld, which brings an empty store and a clock standing at kLaunchTicks, add the
// component, run frames and read the results back. The refill cases seed the store and the clock
// before adding the component, because the refill works from what it finds there.
constexpr uint64_t kHour = ticks::perHour;
constexpr uint64_t kMinute = ticks::perSecond * 60;

TEST(MenusEnergy, RefillAtLaunchByWholeHoursWithItsCap) {
    const uint64_t last = test::kLaunchTicks;
    struct Case {
        const char* what;
        int64_t elapsed;  // ticks, may be negative
        int before, after;
        bool restarts;
    };
    // Below 11 hours each whole hour adds one unit, even past 10: 9 becomes 19 after 10 h. At 11
    // hours and beyond the energy is set to 10 whatever it was, so 15 drops to 10.
    for (const Case& c : {Case{"half an hour", int64_t(30 * kMinute), 4, 4, false},
                          Case{"3 h 50 m", int64_t(3 * kHour + 50 * kMinute), 4, 7, true},
                          Case{"exactly 10 h", int64_t(10 * kHour), 9, 19, true},
                          Case{"11 h", int64_t(11 * kHour), 3, 10, true},
                          Case{"12 h", int64_t(12 * kHour), 15, 10, true},
                          Case{"no time at all", 0, 5, 5, false},
                          Case{"clock set back", -int64_t(5 * kHour), 5, 5, false}}) {
        SCOPED_TRACE(c.what);
        test::MenusWorld m;
        P::SetEnergy(c.before);
        P::SetLastChestOpen(ticks::toString(last));
        // Added as signed numbers because elapsed is negative when the clock goes back.
        m.clock->set(static_cast<uint64_t>(static_cast<int64_t>(last) + c.elapsed));
        test::object(m.world, "Energy").addComponent<EnergyBar>();
        m.frames(1);
        EXPECT_EQ(P::GetEnergy(), c.after);
        // A refill moves the stamp to now, not to the last whole hour, so after 3 h 50 m the spare
        // 50 minutes are dropped.
        EXPECT_EQ(P::GetLastChestOpen(), ticks::toString(c.restarts ? m.clock->nowTicks() : last));
    }
}

TEST(MenusEnergy, AbsentOrUnreadableLastRefill) {
    {
        test::MenusWorld m;  // absent reads "0": far more than 11 hours
        P::SetEnergy(2);
        test::object(m.world, "Energy").addComponent<EnergyBar>();
        m.frames(1);
        EXPECT_EQ(P::GetEnergy(), 10);
        EXPECT_EQ(P::GetLastChestOpen(), ticks::toString(test::kLaunchTicks));
    }
    // Text that gives no usable tick count, such as a negative number or 23 digits that overflow
    // 64 bits, brings no refill: energy and stored text stay as they were, and the log names the
    // key.
    for (const char* bad : {"yesterday", "-5", "", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        test::MenusWorld m;
        log::Capture capture;
        P::SetEnergy(2);
        P::SetLastChestOpen(bad);
        test::object(m.world, "Energy").addComponent<EnergyBar>();
        m.frames(1);
        EXPECT_EQ(P::GetEnergy(), 2);
        EXPECT_EQ(P::GetLastChestOpen(), bad);
        EXPECT_TRUE(capture.contains("LastChestOpen"));
    }
}

TEST(MenusEnergy, OneInstanceLivesAcrossScenesAndASecondDestroysItself) {
    test::MenusWorld m;
    m.world.registerScene({"Splash", 0, {[](Scene& s) { s.createObject("Energy").addComponent<EnergyBar>(); }}});
    m.world.registerScene({"Menus", 1, {[](Scene& s) { s.createObject("Energy copy").addComponent<EnergyBar>(); }}});
    m.world.loadScene(0);
    m.frames(2);  // loaded, then started
    Ref<EnergyBar> first = EnergyBar::instance;
    ASSERT_TRUE(first);
    P::SetEnergy(3);
    m.world.loadScene(1);
    m.frames(2);
    EXPECT_TRUE(m.sceneIs("Menus"));
    EXPECT_EQ(EnergyBar::instance, first);
    EXPECT_EQ(m.world.find("Energy copy"), nullptr);
    EXPECT_EQ(m.world.countObjectsOfType<EnergyBar>(), 1u);
    EXPECT_EQ(P::GetEnergy(), 3);  // the copy ran no refill
}

TEST(MenusEnergy, TimeRemainingAndTheCountdownUnit) {
    test::MenusWorld m;
    EnergyBar& bar = test::object(m.world, "Energy").addComponent<EnergyBar>();
    m.frames(1);
    // 3725 is one hour plus 125 seconds, hence 2 m 05 s. 59.5 rounds up to 60 seconds without
    // carrying into the minutes.
    for (auto [seconds, text] : {std::pair{3725.0f, " 1 h 2 m 05 s "}, {59.5f, " 0 h 0 m 60 s "},
                                 {7322.4f, " 2 h 2 m 02 s "}, {0.0f, " 0 h 0 m 00 s "}}) {
        SCOPED_TRACE(seconds);
        bar.secondLeft = seconds;
        EXPECT_EQ(bar.TimeRemaining(), text);
    }
    bar.secondLeft = 3725;
    // Reading the text changes the countdown: 3725 - 3600 leaves 125, so secondLeft must be set
    // again before another reading.
    bar.TimeRemaining();
    EXPECT_FLOAT_EQ(bar.secondLeft, 125);  // the hours are used up
    P::SetEnergy(4);
    bar.secondLeft = 1;
    bar.IsEnergyAvailable();
    EXPECT_EQ(P::GetEnergy(), 4);
    // Takes the clock off the launch time, so the new stamp differs from the one written at
    // launch. The unit itself is due because secondLeft falls below zero.
    m.clock->advanceSeconds(90);
    bar.secondLeft = -0.1f;
    bar.IsEnergyAvailable();
    EXPECT_EQ(P::GetEnergy(), 5);
    EXPECT_EQ(P::GetLastChestOpen(), ticks::toString(m.clock->nowTicks()));
}

}  // namespace

TEST(MenusEnergy, TimeTestingLogsTwelveHoursOnSpace) {
    test::MenusWorld m;
    auto keys = std::make_shared<ScriptedDevice>();
    m.world.input().addDevice(keys);
    TimeTesting& t = test::object(m.world, "TimeTesting").addComponent<TimeTesting>();
    log::Capture capture;
    m.frames(2);
    EXPECT_EQ(t.diff, 0u);
    keys->setKey(Key::Space, true);
    m.frames(2);
    EXPECT_EQ(t.diff, 12 * kHour);
    EXPECT_EQ(capture.count("TimeTesting:"), 2);
}
