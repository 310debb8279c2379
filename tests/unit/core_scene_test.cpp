/*
 * Checks the two ways of changing scene on a World: a synchronous request that takes effect when
 * the next frame runs, and an asynchronous one that builds over several frames and then holds
 * until activation is allowed. Both tests register the same two scenes, drive frames by hand and
 * look at the active scene in between.
 */
#include <gtest/gtest.h>

#include "support/probe.hpp"

using namespace zen;

namespace {
// The build steps keep the raw pointer and write through it when "Second" is built, so the counter
// must still exist then.
void registerTwoScenes(World& world, int* built) {
    world.registerScene({"First", 0, {[](Scene& s) { s.createObject("FirstThing"); }}});
    world.registerScene({"Second", 1,
                         {[built](Scene& s) {
                              s.createObject("SecondA");
                              ++*built;
                          },
                          [built](Scene& s) {
                              s.createObject("SecondB");
                              ++*built;
                          }}});
}
}  // namespace

TEST(CoreScenes, AsyncLoadReportsProgressWaitsAtNinetyAndKeepsSurvivors) {
    World world;
    int built = 0;
    registerTwoScenes(world, &built);
    world.loadScene("First");
    test::run(world, 1);
    EXPECT_EQ(world.activeScene().name(), "First");
    GameObject& keeper = world.createObject("Keeper");
    world.dontDestroyOnLoad(keeper);
    // Held as Refs because they are tested after the scene change, when a Ref to a destroyed
    // object reads false.
    Ref<GameObject> keeperRef = keeper;
    Ref<GameObject> firstThing = world.find("FirstThing");

    auto op = world.loadSceneAsync("Second");
    ASSERT_TRUE(op);
    op->allowSceneActivation = false;
    std::vector<float> progress;
    // "Second" has two build steps, one run per frame: 0.9 * 1/2 = 0.45, then 0.9. The other three
    // frames show that it stays there.
    for (int i = 0; i < 5; ++i) {
        test::run(world, 1);
        progress.push_back(op->progress());
    }
    EXPECT_FLOAT_EQ(progress[0], 0.45f);
    EXPECT_FLOAT_EQ(progress[1], 0.9f);
    EXPECT_FLOAT_EQ(progress[4], 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(world.activeScene().name(), "First");
    EXPECT_EQ(world.find("SecondA"), nullptr);  // built but not active yet

    op->allowSceneActivation = true;
    test::run(world, 1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(world.activeScene().name(), "Second");
    EXPECT_EQ(world.activeScene().buildIndex(), 1);
    EXPECT_NE(world.find("SecondA"), nullptr);
    EXPECT_FALSE(firstThing);
    EXPECT_TRUE(keeperRef);
    // Two steps, each run once: activation did not build the scene again.
    EXPECT_EQ(built, 2);
}

TEST(CoreScenes, SyncLoadHappensAtFrameEndAndUnknownNamesAreRefused) {
    World world;
    int built = 0;
    registerTwoScenes(world, &built);
    log::Capture capture;
    EXPECT_FALSE(world.loadScene("Nowhere"));
    // Only build indices 0 and 1 are registered.
    EXPECT_FALSE(world.loadScene(7));
    EXPECT_EQ(world.loadSceneAsync("Nowhere"), nullptr);
    EXPECT_TRUE(capture.contains("Nowhere"));
    EXPECT_TRUE(world.loadScene(1));
    EXPECT_EQ(world.activeScene().name(), "Untitled");
    test::run(world, 1);
    EXPECT_EQ(world.activeScene().name(), "Second");
    EXPECT_EQ(world.sceneCountInBuild(), 2);
}
