/*
 * Pins down how delayed calls, repeating calls, routines and fixed steps follow the scaled game
 * clock. The tests put a small component in a fresh World, run whole frames of 1/60 s and compare
 * its counters with the time that should have passed. Where timeScale changes between runs, the
 * same number of frames stands for a different amount of game time.
 */
#include <gtest/gtest.h>

#include "support/probe.hpp"

using namespace zen;

namespace {
struct Timed : Component {
    int fired = 0;
    int routineSteps = 0;
    std::vector<double> times;
    Routine ticker(double wait, int steps) {
        for (int i = 0; i < steps; ++i) {
            co_await seconds(wait);
            // Counted after the wait, so this is the number of waits completed, not started.
            ++routineSteps;
            times.push_back(world().time().time());
        }
    }
};
}  // namespace

TEST(CoreTime, DelayedCallFiresOnFirstFrameAtOrAfterDueAndFreezesAtScaleZero) {
    World world;
    auto& t = world.createObject("T").addComponent<Timed>();
    test::run(world, 1);
    t.invoke("Fire", [&] { ++t.fired; }, 0.1);  // due at frame time + 0.1
    EXPECT_TRUE(t.isInvoking("Fire"));
    world.time().timeScale = 0;
    test::run(world, 60);
    EXPECT_EQ(t.fired, 0);
    world.time().timeScale = 1;
    // Five frames make 5/60 = 0.083 s, still short of the 0.1 s delay.
    test::run(world, 5);
    EXPECT_EQ(t.fired, 0);
    test::run(world, 1);  // sixth frame of 1/60 s reaches 0.1 s
    EXPECT_EQ(t.fired, 1);
    test::run(world, 10);
    EXPECT_EQ(t.fired, 1);
    EXPECT_FALSE(t.isInvoking("Fire"));
}

TEST(CoreTime, RepeatingCallsAndCancel) {
    World world;
    auto& t = world.createObject("T").addComponent<Timed>();
    t.invokeRepeating("Tick", [&] { ++t.fired; }, 0.0, 0.5);
    test::run(world, 61);  // just over 1 s: fires at 0, 0.5, 1.0
    EXPECT_EQ(t.fired, 3);
    t.cancelInvoke("Tick");
    test::run(world, 60);
    EXPECT_EQ(t.fired, 3);
}

TEST(CoreTime, RoutineWaitsOnScaledTimeAndStopsWhenDisabled) {
    World world;
    auto& t = world.createObject("T").addComponent<Timed>();
    t.startRoutine(t.ticker(0.25, 10));
    world.time().timeScale = 0;
    test::run(world, 30);
    EXPECT_EQ(t.routineSteps, 0);
    world.time().timeScale = 1;
    test::run(world, 15);  // 0.25 s
    EXPECT_EQ(t.routineSteps, 1);
    test::run(world, 15);
    EXPECT_EQ(t.routineSteps, 2);
    // Disabling ends the routine for good. The 60 frames that follow would have room for four more
    // waits of 0.25 s, yet the count stays at 2.
    t.setEnabled(false);
    t.setEnabled(true);
    test::run(world, 60);
    EXPECT_EQ(t.routineSteps, 2);
}

TEST(CoreTime, TimeScaleSlowsGameTimeAndFixedSteps) {
    World world;
    struct Stepper : Component {
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    auto& s = world.createObject("S").addComponent<Stepper>();
    test::run(world, 60);
    EXPECT_NEAR(s.steps, 50, 1);  // 0.02 s steps over one second
    EXPECT_NEAR(world.time().time(), 1.0, 1e-4);
    world.time().timeScale = 0.4f;
    const int before = s.steps;
    // One second at scale 0.4 is 0.4 s of game time, and 0.4 / 0.02 = 20 steps.
    test::run(world, 60);
    EXPECT_NEAR(s.steps - before, 20, 1);
    world.time().timeScale = 1e-7f;
    const int frozen = s.steps;
    // 600 frames are 10 s of real time but only 0.000001 s of game time, far too little to make up
    // another step.
    test::run(world, 600);
    EXPECT_EQ(s.steps, frozen);
    // Unscaled time ignores every change of scale: 60 + 60 + 600 = 720 frames, or 12 s.
    EXPECT_NEAR(world.time().unscaledTime(), 12.0, 1e-3);
}

TEST(CoreTime, StopAllRoutinesFromInsideARoutine) {
    World world;
    struct SelfStopper : Component {
        int after = 0;
        Routine run() {
            co_await nextFrame();
            // The routine stops itself while it is running. Its body carries on to the next
            // co_await and must not be resumed from there.
            stopAllRoutines();
            co_await nextFrame();
            ++after;
        }
    };
    auto& s = world.createObject("S").addComponent<SelfStopper>();
    s.startRoutine(s.run());
    test::run(world, 5);
    EXPECT_EQ(s.after, 0);
}
