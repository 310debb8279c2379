/*
 * Drives an Animation component in a small world stepped frame by frame, then reads back clip
 * states, blend weights and child transforms. Clips are built in memory and registered with
 * addClip before play or crossFade starts them by name. Expected times and poses come from
 * counting frames at 60 fps, so 15 frames are 0.25 s. The cases run from timing and switching
 * through blending and posing to pausing, deactivation and a clip that starts by itself.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation.hpp"
#include "support/probe.hpp"

using namespace zen;

namespace {

// The initialisers run in declaration order: the object needs the world and the component needs
// the object.
struct Rig {
    World world;
    GameObject& root = world.createObject("Gun");
    Animation& anim = root.addComponent<Animation>();
};

// Without tracks a clip has a length but moves nothing, which is enough for the timing tests.
AnimationClipRef clipOf(const char* name, float length, WrapMode wrap = WrapMode::Once,
                        std::vector<PoseTrack> tracks = {}) {
    return makeClip(name, length, wrap, std::move(tracks));
}

}  // namespace

// Clip lengths are gameplay: the shot lasts exactly as long as its clip, at any speed, to the frame.
TEST(AnimPlayer, OnceClipStopsOnTheFrameItsScaledTimeReachesTheLength) {
    struct Case {
        float speed;
        int lastPlayingFrame;  // at 60 fps
    };
    // The clip ends on frame 0.5 / speed * 60, which is 30, 15 and 60 here. Each row names the
    // frame before it, so one more step has to stop the clip.
    for (const Case c : {Case{1.0f, 29}, Case{2.0f, 14}, Case{0.5f, 59}}) {
        SCOPED_TRACE(c.speed);
        Rig rig;
        rig.anim.addClip(clipOf("shoot", 0.5f));
        rig.anim.setSpeed("shoot", c.speed);
        ASSERT_TRUE(rig.anim.play("shoot"));
        test::run(rig.world, c.lastPlayingFrame);
        EXPECT_TRUE(rig.anim.isPlaying("shoot"));
        EXPECT_TRUE(rig.anim.isPlaying());
        test::run(rig.world, 1);
        EXPECT_FALSE(rig.anim.isPlaying("shoot"));
        EXPECT_FALSE(rig.anim.isPlaying());
    }
}

TEST(AnimPlayer, ReplayedFromAnUpdateTheCadenceIsTheClipLength) {
    // A gun that fires whenever its shoot clip is not playing: 0.25 s clip at 60 fps -> every 15 frames.
    Rig rig;
    rig.anim.addClip(clipOf("shoot", 0.25f));
    std::vector<int64_t> shots;
    auto& gun = rig.root.addComponent<test::Probe>();
    gun.onUpdate = [&](test::Probe&) {
        if (!rig.anim.isPlaying("shoot")) {
            rig.anim.play("shoot");
            shots.push_back(rig.world.time().frameCount());
        }
    };
    // 61 frames hold a shot on the first and four more at steps of 15. One frame lost per shot
    // would make the step 16 and leave room for four in all.
    test::run(rig.world, 61);
    ASSERT_EQ(shots.size(), 5u);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i] - shots[i - 1], 15);
}

TEST(AnimPlayer, PlayStopsTheOtherClipsAndRejectsUnknownNames) {
    Rig rig;
    rig.anim.addClip(clipOf("idle", 1.0f, WrapMode::Loop));
    rig.anim.addClip(clipOf("reload", 2.0f));
    rig.anim.play("idle");
    test::run(rig.world, 10);
    rig.anim.play("reload");
    EXPECT_FALSE(rig.anim.isPlaying("idle"));
    EXPECT_TRUE(rig.anim.isPlaying("reload"));
    EXPECT_EQ(rig.anim.state("reload")->time, 0.0);

    log::Capture capture;
    EXPECT_FALSE(rig.anim.play("draw"));
    EXPECT_FALSE(rig.anim.crossFade("draw"));
    EXPECT_TRUE(capture.contains("draw"));
    EXPECT_TRUE(rig.anim.isPlaying("reload"));  // a bad name changes nothing
    EXPECT_EQ(rig.anim.state("draw"), nullptr);
}

TEST(AnimPlayer, CrossFadeBlendsWeightsMonotonicallyAndEndsWithOnlyTheNewClip) {
    Rig rig;
    rig.anim.addClip(clipOf("walk", 1.0f, WrapMode::Loop));
    rig.anim.addClip(clipOf("idle", 1.0f, WrapMode::Loop));
    rig.anim.play("walk");
    test::run(rig.world, 5);
    ASSERT_TRUE(rig.anim.crossFade("idle", 0.3f));
    // These references are read across later crossFade calls and frames, so a clip's state has to
    // stay at the same address while it fades.
    const AnimationState& walk = *rig.anim.state("walk");
    const AnimationState& idle = *rig.anim.state("idle");
    float lastIdle = idle.weight, lastWalk = walk.weight;
    for (int frame = 0; frame < 17; ++frame) {  // 0.283 s: still fading
        // Re-issuing the same fade every step (as view models do) must not restart or stall it.
        rig.anim.crossFade("idle", 0.3f);
        test::run(rig.world, 1);
        EXPECT_GT(idle.weight, lastIdle);
        EXPECT_LT(walk.weight, lastWalk);
        EXPECT_TRUE(rig.anim.isPlaying("walk"));
        lastIdle = idle.weight;
        lastWalk = walk.weight;
    }
    // A 0.3 s fade takes 18 frames; the loop ran 17 and these two bring it to 19, past the end.
    test::run(rig.world, 2);
    EXPECT_TRUE(rig.anim.isPlaying("idle"));
    EXPECT_FALSE(rig.anim.isPlaying("walk"));
    EXPECT_FLOAT_EQ(idle.weight, 1.0f);
    // Fading to the clip that already plays keeps its time.
    const double t = idle.time;
    rig.anim.crossFade("idle");
    EXPECT_EQ(idle.time, t);
}

TEST(AnimPlayer, PoseTrackMovesTheNamedChildAndHoldsTheLastPose) {
    Rig rig;
    GameObject& arm = rig.root.addChild("Arm");
    GameObject& hand = arm.addChild("Hand");
    PoseTrack track;
    track.path = "Arm/Hand";
    // Halfway through, at 0.25 s, these keys give y = 0.5 and a turn of 45 degrees, the values
    // checked below.
    track.position = {{0.0f, vec3{0, 0, 0}}, {0.5f, vec3{0, 1, 0}}};
    track.rotation = {{0.0f, math::identity}, {0.5f, math::euler(0, 90, 0)}};
    PoseTrack missing;
    missing.path = "Arm/Nothing";
    missing.position = {{0.0f, vec3{1}}};
    rig.anim.addClip(clipOf("raise", 0.5f, WrapMode::Once, {track, missing}));

    log::Capture capture;
    rig.anim.play("raise");
    test::run(rig.world, 15);  // 0.25 s
    EXPECT_NEAR(hand.transform().localPosition().y, 0.5f, 1e-4f);
    EXPECT_NEAR(hand.transform().localEulerAngles().y, 45.0f, 0.05f);
    EXPECT_EQ(arm.transform().localPosition(), vec3{0});
    // 45 frames are 0.75 s, a quarter second past the clip's end, so the final key must be held
    // after playing stops.
    test::run(rig.world, 30);
    EXPECT_FALSE(rig.anim.isPlaying());
    EXPECT_NEAR(hand.transform().localPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(hand.transform().localEulerAngles().y, 90.0f, 0.05f);
    EXPECT_EQ(capture.count("Arm/Nothing"), 1);  // said once, not every frame
}

TEST(AnimPlayer, LoopWrapsAndTimeFollowsScaledTimeOfActivePlayersOnly) {
    Rig rig;
    rig.anim.addClip(clipOf("idle", 0.5f, WrapMode::Loop));
    rig.anim.play("idle");
    test::run(rig.world, 40);  // 0.667 s
    EXPECT_TRUE(rig.anim.isPlaying("idle"));
    // 40 frames are 0.667 s; less one 0.5 s loop leaves 0.1667 s, a third of the clip.
    EXPECT_NEAR(rig.anim.state("idle")->time, 0.1667, 1e-3);
    EXPECT_NEAR(rig.anim.state("idle")->normalizedTime(), 0.333f, 1e-3f);

    rig.world.time().timeScale = 0;  // paused game: frozen pose
    test::run(rig.world, 20);
    EXPECT_NEAR(rig.anim.state("idle")->time, 0.1667, 1e-3);
    rig.world.time().timeScale = 1;

    rig.root.setActive(false);  // an inactive player neither advances nor loses its state
    test::run(rig.world, 20);
    EXPECT_NEAR(rig.anim.state("idle")->time, 0.1667, 1e-3);
    EXPECT_TRUE(rig.anim.isPlaying("idle"));
    EXPECT_EQ(rig.world.system<AnimationSystem>()->playerCount(), 0);
    rig.root.setActive(true);
    EXPECT_EQ(rig.world.system<AnimationSystem>()->playerCount(), 1);
}

TEST(AnimPlayer, DefaultClipPlaysOnStart) {
    World world;
    GameObject& obj = world.createObject("Zombie");
    Animation* anim = nullptr;
    {
        // The clip is assigned inside the construction scope and play is not called, so what runs
        // after one frame can come from defaultClip alone.
        World::ConstructionScope scope(world);
        anim = &obj.addComponent<Animation>();
        anim->defaultClip = makeClip("walk", 1.0f, WrapMode::Loop);
    }
    test::run(world, 1);
    EXPECT_TRUE(anim->isPlaying("walk"));
}
