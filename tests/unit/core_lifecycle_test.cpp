/*
 * Drives small worlds frame by frame and checks when object and component changes take effect.
 * Most lifecycle tests hang a Probe on an object, give it a Journal, step the world and then
 * compare the recorded callbacks, so the order of calls is checked as well as their number. Some
 * changes act at once, such as activation, while a destroy completes only at the end of a step,
 * which is why some checks follow a call directly and others come after a run. The last tests
 * cover lookups, transforms, angle math and random ranges.
 */
#include <gtest/gtest.h>

#include "support/probe.hpp"

using namespace zen;
using test::Journal;
using test::Probe;

TEST(CoreLifecycle, DestroyedObjectStaysReadableUntilFrameEndThenRefIsNull) {
    World world;
    GameObject& target = world.createObject("Target");
    Ref<GameObject> ref = target;
    // The transform goes together with its object, so a reference to either must turn null at the
    // same frame end.
    Ref<Transform> transformRef = target.transform();
    std::string nameSeenAfterDestroy;
    bool refValidAfterDestroy = false;

    GameObject& killer = world.createObject("Killer");
    auto& probe = killer.addComponent<Probe>();
    // The destroy happens inside an update so that the rest of the same frame can be observed.
    // Results are copied into locals because the reference is already null when the step returns.
    probe.onUpdate = [&](Probe&) {
        if (!ref) return;
        world.destroy(*ref);
        refValidAfterDestroy = static_cast<bool>(ref);
        nameSeenAfterDestroy = ref->name();  // still readable this frame
    };
    world.step(1 / 60.f);
    EXPECT_TRUE(refValidAfterDestroy);
    EXPECT_EQ(nameSeenAfterDestroy, "Target");
    EXPECT_FALSE(ref);
    EXPECT_FALSE(transformRef);
    EXPECT_EQ(world.find("Target"), nullptr);
}

TEST(CoreLifecycle, DestroyWithDelayWaitsScaledTime) {
    World world;
    GameObject& g = world.createObject("Timed");
    Ref<GameObject> ref = g;
    world.destroy(g, 0.5);
    // The checks after 29 and 31 steps straddle the delay: at 1/60 s a step, 0.5 s is 30 steps.
    // Leaving out the exact step keeps rounding in the summed time from deciding the result.
    test::run(world, 29);
    EXPECT_TRUE(ref);
    test::run(world, 2);
    EXPECT_FALSE(ref);
}

TEST(CoreLifecycle, StartRunsOnceBeforeFirstUpdateAlsoWhenEnabledLater) {
    Journal j;  // outlives the world, whose teardown still writes to it
    World world;
    GameObject& g = world.createObject("A");
    auto& p = g.addComponent<Probe>();
    p.journal = &j;
    p.setEnabled(false);
    test::run(world, 3);
    EXPECT_FALSE(j.has("probe.start"));
    EXPECT_FALSE(j.has("probe.update"));

    p.setEnabled(true);
    test::run(world, 3);
    EXPECT_EQ(j.count("probe.start"), 1);
    // Three updates in three steps mean that start takes no frame of its own: the first update
    // follows it in the same step.
    EXPECT_EQ(j.count("probe.update"), 3);
    // Start comes before the first update.
    const auto start = std::find(j.lines.begin(), j.lines.end(), "probe.start");
    const auto update = std::find(j.lines.begin(), j.lines.end(), "probe.update");
    EXPECT_LT(start, update);

    // Enabling again must not bring start back; it belongs to the component's lifetime, not to
    // each enable.
    p.setEnabled(false);
    p.setEnabled(true);
    test::run(world, 1);
    EXPECT_EQ(j.count("probe.start"), 1);
}

TEST(CoreLifecycle, AwakeWaitsForFirstActivationOfInactiveObject) {
    Journal j;  // outlives the world, whose teardown still writes to it
    World world;
    GameObject* g = nullptr;
    {
        World::ConstructionScope scope(world);
        g = &world.createObject("Sleeper");
        // Switched off before the component is added, so neither adding it nor closing the scope
        // may wake it.
        g->setActive(false);
        g->addComponent<Probe>().journal = &j;
    }
    test::run(world, 2);
    EXPECT_TRUE(j.lines.empty());
    g->setActive(true);
    // No step lies between the activation and this check: awake and enable run inside setActive
    // itself, in that order. Start is absent because it waits for a frame.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"probe.awake", "probe.enable"}));
    g->setActive(false);
    g->setActive(true);
    EXPECT_EQ(j.count("probe.awake"), 1);
    EXPECT_EQ(j.count("probe.enable"), 2);
}

TEST(CoreLifecycle, ConstructionDefersAwakeUntilFieldsAreSet) {
    World world;
    std::string seenLabel;
    struct Reader : Component {
        std::string* out = nullptr;
        std::string label;
        // The pointer is null until the template sets it, so an awake run from within addComponent
        // would write through null.
        void awake() override { *out = label; }
    };
    const Prefab prefab{"Thing", [&](GameObject& root) {
                            auto& r = root.addComponent<Reader>();
                            r.out = &seenLabel;
                            r.label = "set by the template";
                        }};
    GameObject& made = world.instantiate(prefab, vec3{1, 2, 3});
    EXPECT_EQ(seenLabel, "set by the template");
    EXPECT_EQ(made.name(), "Thing(Clone)");
    EXPECT_EQ(made.transform().position(), vec3(1, 2, 3));
}

TEST(CoreLifecycle, ParentActivationDrivesChildComponents) {
    Journal j;  // outlives the world, whose teardown still writes to it
    World world;
    GameObject& parent = world.createObject("Parent");
    GameObject& child = parent.addChild("Child");
    GameObject& grandChild = child.addChild("GrandChild");
    auto& cp = child.addComponent<Probe>();
    cp.journal = &j;
    cp.label = "child";
    auto& gp = grandChild.addComponent<Probe>();
    gp.journal = &j;
    gp.label = "grand";
    test::run(world, 1);

    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag is untouched by its parent; only the combined state changes. That kept
    // flag is what lets the parent's return restore the child.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(cp.isActiveAndEnabled());
    EXPECT_TRUE(j.has("child.disable"));
    EXPECT_TRUE(j.has("grand.disable"));
    EXPECT_EQ(world.find("Child"), nullptr);

    j.lines.clear();
    parent.setActive(true);
    EXPECT_TRUE(cp.isActiveAndEnabled());
    EXPECT_TRUE(gp.isActiveAndEnabled());
    EXPECT_EQ(j.count("child.enable"), 1);
    EXPECT_EQ(j.count("grand.enable"), 1);
    EXPECT_EQ(world.find("Child"), &child);

    // A child that is itself inactive stays off when the parent comes back.
    child.setActive(false);
    // The grandchild's own flag is still on here; the inactive child between it and the parent is
    // what keeps it off.
    parent.setActive(false);
    parent.setActive(true);
    EXPECT_FALSE(gp.isActiveAndEnabled());
}

TEST(CoreLifecycle, DestroyCallsDisableThenDestroyForTheWholeTree) {
    Journal j;  // outlives the world, whose teardown still writes to it
    World world;
    GameObject& parent = world.createObject("P");
    auto& pp = parent.addComponent<Probe>();
    pp.journal = &j;
    pp.label = "p";
    auto& cp = parent.addChild("C").addComponent<Probe>();
    cp.journal = &j;
    cp.label = "c";
    test::run(world, 1);
    j.lines.clear();
    world.destroy(parent);
    // The destroy call only marks the tree; this step reaches the frame end where it is carried
    // out.
    test::run(world, 1);
    EXPECT_EQ(j.count("p.disable"), 1);
    EXPECT_EQ(j.count("c.disable"), 1);
    EXPECT_EQ(j.count("p.destroy"), 1);
    EXPECT_EQ(j.count("c.destroy"), 1);
    EXPECT_EQ(world.activeScene().objectCount(), 0u);
}

TEST(CoreLookups, TypeAndNameRegistriesSeeOnlyActiveObjects) {
    World world;
    struct Marker : Component {};
    GameObject& a = world.createObject("Same");
    GameObject& b = world.createObject("Same");
    a.addComponent<Marker>();
    b.addComponent<Marker>();
    EXPECT_EQ(world.findObjectsOfType<Marker>().size(), 2u);
    a.setActive(false);
    EXPECT_EQ(world.findObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(world.findObjectsOfType<Marker>(true).size(), 2u);
    // Both objects carry the name, but the first is inactive, so the lookup must pass over it and
    // give the second.
    EXPECT_EQ(world.find("Same"), &b);
    b.setName("Other");
    // The first object still has this name, yet stays hidden while inactive. The rename has to
    // drop the second object's old entry as well as add the new one.
    EXPECT_EQ(world.find("Same"), nullptr);
    EXPECT_EQ(world.find("Other"), &b);
    // The search begins with the object itself, not with its children.
    EXPECT_EQ(b.getComponentInChildren<Marker>(), b.getComponent<Marker>());
}

TEST(CoreTransform, WorldPoseFollowsParentAndKeepsItWhenReparented) {
    World world;
    GameObject& parent = world.createObject("Parent");
    GameObject& child = parent.addChild("Child");
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(math::euler(0, 90, 0));
    // The offset (0, 0, 1) turns into (1, 0, 0) under the parent's yaw, and adding the parent's
    // (10, 0, 0) gives (11, 0, 0).
    child.transform().setLocalPosition({0, 0, 1});
    // Yaw 90 turns forward (+Z) into +X.
    EXPECT_NEAR(child.transform().position().x, 11.0f, 1e-5f);
    EXPECT_NEAR(child.transform().position().z, 0.0f, 1e-5f);
    EXPECT_NEAR(parent.transform().forward().x, 1.0f, 1e-5f);
    const vec3 before = child.transform().position();
    // Detaching keeps the world pose, so the local position has to be recomputed from (0, 0, 1) to
    // about (11, 0, 0).
    child.transform().setParent(nullptr);
    EXPECT_NEAR(glm::distance(child.transform().position(), before), 0.0f, 1e-5f);
    EXPECT_EQ(parent.transform().find("Child"), nullptr);
}

TEST(CoreMath, EulerRoundTripsAndPitchLooksDown) {
    const vec3 angles{30, 120, 10};
    const vec3 back = math::eulerAngles(math::euler(angles));
    EXPECT_NEAR(back.x, 30, 1e-3);
    EXPECT_NEAR(back.y, 120, 1e-3);
    EXPECT_NEAR(back.z, 10, 1e-3);
    EXPECT_LT((math::euler(30, 0, 0) * math::forward).y, 0.0f);
    // The angle is wrapped before it is clamped: -370 + 360 = -10, which is in range. A plain
    // clamp would give -90.
    EXPECT_FLOAT_EQ(math::clampAngle(-370, -90, 90), -10);
    // The factor 2 is held to 1, so the result stops at 10 instead of running on to 20.
    EXPECT_FLOAT_EQ(math::lerp(0, 10, 2), 10);
}

TEST(CoreRandom, IntegerRangesExcludeMaxAndSeedsRepeat) {
    Random r(7);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        // The bounds alone would also pass for a generator that never yields the minimum, so its
        // appearance is tracked separately.
        sawMin |= v == 0;
        const float f = r.range(5.0f, 15.0f);
        ASSERT_GE(f, 5.0f);
        // Unlike the integer range, the float range may return its upper end.
        ASSERT_LE(f, 15.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(r.range(4, 4), 4);
    EXPECT_EQ(r.range(5, 1), 5);
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
    // The width of this range, 2^32 - 1, does not fit a signed 32-bit integer. The comparison
    // holds for any 32-bit result, so the line exercises the call and not a particular value.
    EXPECT_EQ(Random(1).range(INT32_MIN, INT32_MAX) >= INT32_MIN, true);
}
