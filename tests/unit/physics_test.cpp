/*
 * Checks the physics layer through whole worlds: a test builds GameObjects with colliders and
 * bodies, advances them with world.step and compares queries, reports and positions with numbers
 * worked out from the geometry. FixedHook runs test code inside the fixed step, while ContactProbe
 * and TriggerLog sit on the objects and gather the reports, which the test reads between steps.
 * The crowd tests also compute the distances between shapes on their own, with segmentOf and
 * gapBetween, and hold the engine's trigger reports against them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"

using namespace zen;

namespace {

constexpr float kFrame = 1 / 60.f;

// Records every contact and trigger report its object receives.
struct ContactProbe : Component {
    int enters = 0, stays = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
    std::vector<std::string> log;
    // The latest enter or stay. An exit leaves it as it was, so it still describes the last real
    // contact.
    Collision last;
    void onCollisionEnter(const Collision& c) override {
        ++enters;
        last = c;
        log.push_back("enter " + (c.collider ? c.collider->name() : std::string("?")));
    }
    // Stays are counted but kept out of the log, which therefore holds just the edges, in the
    // order they arrived.
    void onCollisionStay(const Collision& c) override {
        ++stays;
        last = c;
    }
    void onCollisionExit(const Collision& c) override {
        ++exits;
        log.push_back("exit " + (c.collider ? c.collider->name() : std::string("?")));
    }
    void onTriggerEnter(Collider& other) override {
        ++triggerEnters;
        log.push_back("trigger enter " + other.name());
    }
    void onTriggerExit(Collider& other) override {
        ++triggerExits;
        log.push_back("trigger exit " + other.name());
    }
};

struct FixedHook : Component {
    std::function<void()> fn;
    int steps = 0;
    void fixedUpdate() override {
        // Counted before the call, so fn sees 1 on its first run, and counted without fn too,
        // which lets a bare hook serve as a step counter.
        ++steps;
        if (fn) fn();
    }
};

BoxCollider& addBox(World& world, const std::string& name, const vec3& position, const vec3& size) {
    GameObject& g = world.createObject(name);
    g.transform().setPosition(position);
    auto& box = g.addComponent<BoxCollider>();
    box.setSize(size);
    return box;
}

// A 60 x 60 m floor whose top is at y = 0.
BoxCollider& addFloor(World& world) { return addBox(world, "Floor", {0, -0.5f, 0}, {60, 1, 60}); }

void run(World& world, float seconds, float frame = kFrame) {
    // The small slack keeps a rounded sum that ends a hair below the goal from buying one more
    // frame: 0.2 s at 1/60 gives 12 frames, not 13.
    for (float t = 0; t < seconds - 1e-6f; t += frame) world.step(frame);
}

}  // namespace

TEST(PhysicsQueries, RayHitsFirstColliderOnItsLineAndNamesIt) {
    World world;
    // The boxes are one unit thick, so the faces towards the origin lie at z = 4.5 and z = 9.5,
    // the distances expected below. Near gets a layer of its own so that one mask bit can hide it.
    addBox(world, "Near", {0, 1, 5}, {1, 1, 1}).gameObject().setLayer(3);
    addBox(world, "Far", {0, 1, 10}, {1, 1, 1});
    // Stands in front of Near, from z = 1.5 to 2.5, so a query that does not skip triggers by
    // default would report it first.
    addBox(world, "Zone", {0, 1, 2}, {2, 2, 1}).setIsTrigger(true);
    GameObject& soldier = world.createObject("Soldier");
    soldier.transform().setPosition({4, 1, 0});
    soldier.addComponent<Rigidbody>().setIsKinematic(true);
    GameObject& torso = soldier.addChild("Torso");
    torso.addComponent<CapsuleCollider>();
    // No step is run in this test: the queries have to see colliders that were just created and
    // moved.
    PhysicsWorld& physics = world.ensureSystem<PhysicsWorld>();

    struct Case {
        const char* what;
        vec3 origin, direction;
        float maxDistance;
        uint32_t mask;
        const char* collider;  // null: no hit
        float distance;
        const char* object;
    };
    const Case cases[] = {
        {"long direction, distance in world units", {0, 1, 0}, {0, 0, 7}, 100, kAllLayers, "Near", 4.5f, "Near"},
        {"too short", {0, 1, 0}, {0, 0, 1}, 4.0f, kAllLayers, nullptr, 0, nullptr},
        {"layer masked out", {0, 1, 0}, {0, 0, 0.1f}, 100, ~(1u << 3), "Far", 9.5f, "Far"},
        {"starts inside a collider", {0, 1, 5}, {0, 0, 2}, 100, kAllLayers, "Far", 4.5f, "Far"},
        {"child collider names itself, object is the body", {0, 1, 0}, {3, 0, 0}, 100, kAllLayers, "Torso", 3.5f, "Soldier"},
        {"ray from a body's own centre skips that body", {4, 1, 0}, {0, 0, 1}, 100, kAllLayers, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto hit = physics.raycast(c.origin, c.direction, c.maxDistance, c.mask);
        ASSERT_EQ(hit.has_value(), c.collider != nullptr);
        if (!hit) continue;
        EXPECT_EQ(hit->collider->name(), c.collider);
        EXPECT_EQ(hit->gameObject->name(), c.object);
        EXPECT_EQ(hit->transform, &hit->gameObject->transform());
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        // The direction is normalised here because the cases pass lengths from 0.1 to 7. For the
        // first one the point is (0, 1, 0) + (0, 0, 1) * 4.5 = (0, 1, 4.5).
        EXPECT_NEAR(glm::length(hit->point - (c.origin + glm::normalize(c.direction) * c.distance)), 0.0f, 1e-3f);
        // The hits are all head-on, so the surface normal points straight back along the ray.
        EXPECT_NEAR(glm::dot(hit->normal, glm::normalize(c.direction)), -1.0f, 1e-3f);
    }

    const auto throughTrigger = physics.raycast({0, 1, 0}, {0, 0, 1}, 100, kAllLayers, QueryTriggers::Collide);
    ASSERT_TRUE(throughTrigger);
    EXPECT_EQ(throughTrigger->collider->name(), "Zone");

    const auto all = physics.raycastAll({0, 1, 0}, {0, 0, 1}, 100);
    // Nearest first, and without Zone, since triggers are left out unless asked for.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->name(), "Near");
    EXPECT_EQ(all[1].collider->name(), "Far");
    // Into a kept buffer: the same hits in the same order, and nothing left from the previous query.
    std::vector<RaycastHit> kept;
    physics.raycastAll(kept, {0, 1, 0}, {0, 0, 1}, 100);
    ASSERT_EQ(kept.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(kept[i].collider, all[i].collider);
        EXPECT_EQ(kept[i].point, all[i].point);
        EXPECT_EQ(kept[i].distance, all[i].distance);
    }
    // Nothing stands on this side, so a hit kept from the previous query would show.
    physics.raycastAll(kept, {0, 1, 0}, {0, 0, -1}, 100);
    EXPECT_TRUE(kept.empty());

    // Cast backwards from z = 12, it meets the rear face of Far at z = 10.5, hence 1.5.
    const auto line = physics.linecast({0, 1, 12}, {0, 1, 0});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->collider->name(), "Far");
    EXPECT_NEAR(line->distance, 1.5f, 1e-3f);
    // Ends half a unit short of Near and crosses Zone on the way, which must not count as a hit.
    EXPECT_FALSE(physics.linecast({0, 1, 0}, {0, 1, 4}));
}

TEST(PhysicsQueries, SphereOverlapListsEachColliderOfABodyOnceInCreationOrder) {
    World world;
    addFloor(world);
    GameObject& soldier = world.createObject("Soldier");
    soldier.transform().setPosition({0, 1, 0});
    soldier.addComponent<Rigidbody>();
    soldier.addChild("Torso").addComponent<CapsuleCollider>();
    GameObject& head = soldier.addChild("Head");
    head.transform().setLocalPosition({0, 1.0f, 0});
    head.addComponent<SphereCollider>().setRadius(0.25f);
    addBox(world, "Sensor", {0, 1, 0}, {3, 3, 3}).setIsTrigger(true);
    addBox(world, "Distant", {20, 1, 0}, {1, 1, 1});
    world.step(kFrame);

    std::vector<std::string> names;
    // The sphere reaches down to y = -0.3 and up to 2.7, so it takes in the floor's top at 0 and
    // the head, whose lowest point is at 1.75. Sensor overlaps too but is a trigger.
    for (Collider* c : Physics::overlapSphere(world, {0, 1.2f, 0}, 1.5f)) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Floor", "Torso", "Head"}));

    names.clear();
    // The bottom of this sphere is at y = 2.15, above the torso's top at 2 but below the head's
    // top at 2.25 and the sensor's at 2.5. That leaves the torso out although it belongs to the
    // same body as the head.
    for (Collider* c : world.ensureSystem<PhysicsWorld>().overlapSphere({0, 2.5f, 0}, 0.35f, kAllLayers,
                                                                        QueryTriggers::Collide))
        names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Head", "Sensor"}));

    // Into a kept buffer, which each query clears first.
    std::vector<Collider*> kept;
    Physics::overlapSphere(world, kept, {0, 1.2f, 0}, 1.5f);
    EXPECT_EQ(kept, Physics::overlapSphere(world, {0, 1.2f, 0}, 1.5f));
    // Three colliders are still in the buffer at this point; a query that appended would return
    // four.
    Physics::overlapSphere(world, kept, {20, 1, 0}, 0.5f);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->name(), "Distant");
}

TEST(PhysicsBodies, PositionXAndZLockedByConstraint10WhileBodyStillJumpsAndFalls) {
    World world;
    addFloor(world);
    GameObject& g = world.createObject("Player");
    g.transform().setPosition({1.25f, 1.0f, -2.5f});
    g.addComponent<CapsuleCollider>();
    auto& rb = g.addComponent<Rigidbody>();
    // The raw number 10 is the bits 2 and 8 together, which hold X and Z. Y stays free, as the
    // rise and fall further down require.
    rb.setConstraints(10);
    rb.setMass(70);
    auto& hook = g.addComponent<FixedHook>();
    run(world, 1.0f);
    const float restY = g.transform().position().y;
    EXPECT_NEAR(restY, 1.0f, 0.05f);

    // Ten metres per second are added on both locked axes in every fixed step. The checks after it
    // ask for exact equality, so even a tiny drift that is corrected later would fail.
    hook.fn = [&] { rb.addForce({10, 0, -10}, ForceMode::VelocityChange); };
    run(world, 0.5f);
    EXPECT_EQ(g.transform().position().x, 1.25f);
    EXPECT_EQ(g.transform().position().z, -2.5f);
    EXPECT_EQ(rb.velocity().x, 0.0f);

    hook.fn = nullptr;
    rb.setUseGravity(false);
    // Gravity is off at this point, so the body climbs evenly at about 6.3 m/s and gains roughly
    // 1.9 m in 0.3 s. The sideways 3 m/s must have no effect.
    rb.setVelocity({3, std::sqrt(40.0f), 3});
    run(world, 0.3f);
    const float risen = g.transform().position().y;
    EXPECT_GT(risen, restY + 1.0f);

    // Multiplying by the mass makes the acceleration 10 whatever the body weighs. From 1.9 m up at
    // 6.3 m/s it rises about 2 m more in 0.63 s and falls back in about 0.9 s, so the 2 s run is
    // long enough to land.
    hook.fn = [&] { rb.addForce({0, -10 * rb.mass(), 0}); };  // the controller's own gravity
    run(world, 2.0f);
    EXPECT_NEAR(g.transform().position().y, restY, 0.05f);
    EXPECT_EQ(g.transform().position().x, 1.25f);
    EXPECT_EQ(g.transform().position().z, -2.5f);
}

TEST(PhysicsContacts, StayEveryStepWhileRestingReportedToColliderAndBodyObjects) {
    World world;
    auto& floorProbe = addFloor(world).gameObject().addComponent<ContactProbe>();
    GameObject& crate = world.createObject("Crate");
    crate.transform().setPosition({0, 0.6f, 0});
    crate.addComponent<Rigidbody>();
    auto& crateProbe = crate.addComponent<ContactProbe>();
    auto& steps = crate.addComponent<FixedHook>();
    GameObject& shell = crate.addChild("Shell");
    // The collider is on the child and the body on the parent. That separates the two receivers of
    // a report: the collider's object and the body's object must both hear it.
    shell.addComponent<BoxCollider>();
    auto& shellProbe = shell.addComponent<ContactProbe>();

    run(world, 1.0f);
    ASSERT_EQ(crateProbe.enters, 1);
    EXPECT_EQ(shellProbe.enters, 1);
    EXPECT_EQ(floorProbe.enters, 1);
    EXPECT_EQ(crateProbe.last.collider->name(), "Floor");
    // The other side is described by its collider, Shell, while gameObject and rigidbody lead to
    // the body that carries it.
    EXPECT_EQ(floorProbe.last.collider->name(), "Shell");
    EXPECT_EQ(floorProbe.last.gameObject, &crate);
    EXPECT_EQ(floorProbe.last.rigidbody, crate.getComponent<Rigidbody>());
    EXPECT_GT(crateProbe.last.normal.y, 0.99f);   // from the floor up into the crate
    EXPECT_LT(floorProbe.last.normal.y, -0.99f);

    // Counted against fixed steps, not frames, because a frame may hold no step. One baseline
    // serves both crate and shell, as the two hear the same contact and so must have equal counts.
    const int stepsBefore = steps.steps, staysBefore = crateProbe.stays, floorStaysBefore = floorProbe.stays;
    run(world, 2.0f);  // long enough for the crate to fall asleep
    const int stepsDone = steps.steps - stepsBefore;
    EXPECT_GT(stepsDone, 90);
    EXPECT_EQ(crateProbe.stays - staysBefore, stepsDone);
    // A sleeping body still has to report its stay in every step, so the equality holds on both
    // sides of the moment it falls asleep.
    EXPECT_EQ(shellProbe.stays - staysBefore, stepsDone);
    EXPECT_EQ(floorProbe.stays - floorStaysBefore, stepsDone);
    EXPECT_EQ(crateProbe.exits, 0);
}

TEST(PhysicsContacts, ExitGoesToTheSurvivorWhenTheOtherSideLeaves) {
    enum class Leave { DisableCollider, DeactivateObject, Destroy };
    for (Leave how : {Leave::DisableCollider, Leave::DeactivateObject, Leave::Destroy}) {
        SCOPED_TRACE(static_cast<int>(how));
        World world;
        BoxCollider& floor = addFloor(world);
        auto& floorProbe = floor.gameObject().addComponent<ContactProbe>();
        GameObject& crate = world.createObject("Crate");
        // Placed right on the floor, so that the enter comes within the short first run.
        crate.transform().setPosition({0, 0.5f, 0});
        crate.addComponent<BoxCollider>();
        crate.addComponent<Rigidbody>();
        auto& probe = crate.addComponent<ContactProbe>();
        run(world, 0.2f);
        ASSERT_EQ(probe.enters, 1);
        switch (how) {
            case Leave::DisableCollider: floor.setEnabled(false); break;
            case Leave::DeactivateObject: floor.gameObject().setActive(false); break;
            case Leave::Destroy: world.destroy(floor.gameObject()); break;
        }
        // Copied before the next run, because a destroyed floor may have taken its probe with it
        // by then.
        const int floorExits = floorProbe.exits;
        run(world, 0.2f);
        EXPECT_EQ(probe.exits, 1);
        EXPECT_EQ(probe.log.back(), "exit Floor");
        EXPECT_EQ(floorExits, 0);  // the side that left hears nothing
        // Free fall over 0.2 s is about 0.2 m, which brings the centre from 0.5 to around 0.3. A
        // floor that still held the crate would keep it at 0.5.
        EXPECT_LT(crate.transform().position().y, 0.4f);  // and the crate falls through
    }
}

TEST(PhysicsContacts, TriggerReportsOneEnterAndOneExitForABodyPassingThrough) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic" : "dynamic");
        World world;
        BoxCollider& zone = addBox(world, "Zone", {0, 1, 0}, {2, 2, 2});
        zone.setIsTrigger(true);
        auto& zoneProbe = zone.gameObject().addComponent<ContactProbe>();
        GameObject& ball = world.createObject("Ball");
        ball.transform().setPosition({-3, 1, 0});
        ball.addComponent<SphereCollider>().setRadius(0.25f);
        auto& rb = ball.addComponent<Rigidbody>();
        rb.setUseGravity(false);
        rb.setIsKinematic(kinematic);
        auto& ballProbe = ball.addComponent<ContactProbe>();
        auto& mover = ball.addComponent<FixedHook>();
        // 0.1 m per step of 0.02 s is the same 5 m/s as the velocity given to the dynamic ball, so
        // one timetable fits both cases.
        if (kinematic)
            mover.fn = [&] { ball.transform().translate({0.1f, 0, 0}, Space::World); };
        else
            rb.setVelocity({5, 0, 0});
        // The ball touches the zone at x = -1.25, after 0.35 s, and is clear of it at 1.25, after
        // 0.85 s. At 0.6 s it is near the centre, so the enter must have come and the exit must
        // not.
        run(world, 0.6f);
        EXPECT_EQ(zoneProbe.triggerEnters, 1);
        EXPECT_EQ(zoneProbe.triggerExits, 0);
        run(world, 1.0f);
        EXPECT_GT(ball.transform().position().x, 2.0f);
        EXPECT_EQ(zoneProbe.log, (std::vector<std::string>{"trigger enter Ball", "trigger exit Ball"}));
        EXPECT_EQ(ballProbe.log, (std::vector<std::string>{"trigger enter Zone", "trigger exit Zone"}));
        EXPECT_EQ(zoneProbe.enters + zoneProbe.stays + ballProbe.enters, 0);  // triggers never collide
    }
}

TEST(PhysicsBodies, ImpulseThrowsAGrenadeOnABallisticPath) {
    World world;
    GameObject& grenade = world.createObject("Grenade");
    const vec3 start{0, 1.5f, 0};
    grenade.transform().setPosition(start);
    grenade.addComponent<SphereCollider>().setRadius(0.06f);
    auto& rb = grenade.addComponent<Rigidbody>();
    rb.setMass(0.4f);
    rb.setAngularDrag(0);
    const vec3 impulse{0.8f, 2.0f, 4.0f};
    rb.addForce(impulse, ForceMode::Impulse);
    // An impulse divided by the mass is a change of velocity: (0.8, 2, 4) / 0.4 = (2, 5, 10) m/s.
    const vec3 v0 = impulse / 0.4f;
    const vec3 g{0, -9.81f, 0};

    for (int frame = 1; frame <= 60; ++frame) {
        world.step(0.02f);  // one fixed step per frame
        const float t = 0.02f * static_cast<float>(frame);
        const vec3 expected = start + v0 * t + 0.5f * g * t * t;
        // Stepping integrates velocity first (semi-implicit Euler), which runs g*t*dt/2 ahead of the closed form.
        const float tolerance = 9.81f * t * 0.02f * 0.5f + 1e-3f;
        // The allowance grows with time: at the last frame t is 1.2 and it comes to about 0.119 m.
        ASSERT_NEAR(glm::length(grenade.transform().position() - expected), 0.0f, tolerance) << "t=" << t;
        // The velocity gets a fixed, tight limit, because adding g * dt step by step sums to g * t
        // with nothing but rounding error.
        ASSERT_NEAR(glm::length(rb.velocity() - (v0 + g * t)), 0.0f, 1e-3f) << "t=" << t;
    }
}

TEST(PhysicsShapes, CapsuleHeightChangeTakesEffect) {
    World world;
    addFloor(world);
    GameObject& pillar = world.createObject("Pillar");
    pillar.transform().setPosition({5, 1, 0});
    auto& staticCapsule = pillar.addComponent<CapsuleCollider>();
    GameObject& player = world.createObject("Player");
    player.transform().setPosition({0, 1, 0});
    auto& capsule = player.addComponent<CapsuleCollider>();
    // Without frozen rotation the capsule could topple, and its resting height would no longer
    // tell its height setting.
    player.addComponent<Rigidbody>().setConstraints(RigidbodyConstraints::FreezeRotation);
    PhysicsWorld& physics = world.ensureSystem<PhysicsWorld>();

    // The pillar's centre is at y = 1 and its default height 2, so the top is at 2 and the ray
    // from 5 travels 3. At height 1 the top drops to 1.5 and the ray travels 3.5. No step lies
    // between the two, so the new height must reach the queries at once.
    EXPECT_NEAR(physics.raycast({5, 5, 0}, math::down)->distance, 3.0f, 1e-3f);
    staticCapsule.setHeight(1.0f);
    EXPECT_NEAR(physics.raycast({5, 5, 0}, math::down)->distance, 3.5f, 1e-3f);
    EXPECT_NEAR(staticCapsule.bounds().max.y, 1.5f, 1e-3f);

    run(world, 0.5f);
    EXPECT_NEAR(player.transform().position().y, 1.0f, 0.05f);
    capsule.setHeight(1.0f);  // crouch: the body settles half a metre lower
    run(world, 1.0f);
    EXPECT_NEAR(player.transform().position().y, 0.5f, 0.05f);
    // The lowered body ends at y = 1, four below the start of the ray: its shape has shrunk and
    // its position has followed.
    EXPECT_NEAR(physics.raycast({0, 5, 0}, math::down)->distance, 4.0f, 0.05f);
}

TEST(PhysicsRagdoll, DroppedRagdollSettlesOnTheFloorWithoutExploding) {
    World world;
    addFloor(world);
    GameObject& root = world.createObject("Ragdoll");
    root.transform().setPosition({0, 2.0f, 0});  // feet two metres above the floor
    // Offsets are local to the parent bone, so a bone can be made only after its parent. The chain
    // adds up from the root at y = 2: pelvis 3, chest 3.3, head 3.6.
    auto bone = [&](GameObject& parent, const char* name, const vec3& local) -> Transform& {
        GameObject& g = parent.addChild(name);
        g.transform().setLocalPosition(local);
        return g.transform();
    };
    RagdollBones b;
    b.pelvis = &bone(root, "Pelvis", {0, 1.0f, 0});
    b.chest = &bone(b.pelvis->gameObject(), "Chest", {0, 0.3f, 0});
    b.head = &bone(b.chest->gameObject(), "Head", {0, 0.3f, 0});
    b.leftUpperArm = &bone(b.chest->gameObject(), "LeftUpperArm", {-0.2f, 0.22f, 0});
    b.leftLowerArm = &bone(b.leftUpperArm->gameObject(), "LeftLowerArm", {-0.3f, 0, 0});
    b.rightUpperArm = &bone(b.chest->gameObject(), "RightUpperArm", {0.2f, 0.22f, 0});
    b.rightLowerArm = &bone(b.rightUpperArm->gameObject(), "RightLowerArm", {0.3f, 0, 0});
    b.leftUpperLeg = &bone(b.pelvis->gameObject(), "LeftUpperLeg", {-0.1f, -0.05f, 0});
    b.leftLowerLeg = &bone(b.leftUpperLeg->gameObject(), "LeftLowerLeg", {0, -0.45f, 0});
    b.rightUpperLeg = &bone(b.pelvis->gameObject(), "RightUpperLeg", {0.1f, -0.05f, 0});
    b.rightLowerLeg = &bone(b.rightUpperLeg->gameObject(), "RightLowerLeg", {0, -0.45f, 0});
    ASSERT_TRUE(RagdollBuilder::build(b, 20));
    // One body for each of the eleven bones, and a joint for each bone except the pelvis, which
    // has no bone above it.
    EXPECT_EQ(world.countObjectsOfType<Rigidbody>(), 11u);
    EXPECT_EQ(world.countObjectsOfType<CharacterJoint>(), 10u);

    run(world, 5.0f);
    // An unstable ragdoll shows in one of these limits: parts pushed through the floor, parts
    // still moving, parts flung sideways from the drop point, or parts left standing or hanging
    // above 0.8 m.
    for (Rigidbody* rb : world.findObjectsOfType<Rigidbody>()) {
        SCOPED_TRACE(rb->gameObject().name());
        for (Collider* c : rb->gameObject().getComponents<Collider>()) EXPECT_GT(c->bounds().min.y, -0.05f);
        EXPECT_LT(glm::length(rb->velocity()), 0.3f);
        EXPECT_LT(glm::length(vec3{rb->position().x, 0, rb->position().z}), 2.5f);
        EXPECT_LT(rb->position().y, 0.8f);
    }
}

TEST(PhysicsRagdoll, MissingBoneIsReportedAndNothingIsAdded) {
    World world;
    log::Capture capture;
    GameObject& pelvis = world.createObject("Pelvis");
    RagdollBones b;
    b.pelvis = &pelvis.transform();
    // The pelvis is given and the other bones stay null. Building has to be all or nothing: the
    // pelvis must not be left with a body after the failure.
    EXPECT_FALSE(RagdollBuilder::build(b));
    EXPECT_TRUE(capture.contains("chest bone is missing"));
    EXPECT_EQ(world.countObjectsOfType<Rigidbody>(), 0u);
}

namespace {

// A walker of a crowd: a kinematic body with a capsule, an arm capsule that swings on a child and a
// sphere trigger on another child, as the game's opponents are built.
struct Walker {
    GameObject* root = nullptr;
    GameObject* arm = nullptr;
    SphereCollider* sense = nullptr;
    // The two capsules that are not triggers. The sense sphere is kept apart because it hears
    // others as well as being heard.
    std::vector<Collider*> solids;
};

// Mirrors what a trigger believes it touches: an enter adds the collider, an exit removes it. An
// enter for something already in the set, or an exit for something not in it, is counted, so a
// wrong report shows even when the final set happens to be right.
struct TriggerLog : Component {
    std::set<Collider*> touching;
    int duplicateEnters = 0, strayExits = 0;
    void onTriggerEnter(Collider& other) override {
        if (!touching.insert(&other).second) ++duplicateEnters;
    }
    void onTriggerExit(Collider& other) override {
        if (touching.erase(&other) == 0) ++strayExits;
    }
};

Walker addWalker(World& world, int i) {
    Walker w;
    w.root = &world.createObject("Walker" + std::to_string(i));
    auto& rb = w.root->addComponent<Rigidbody>();
    rb.setIsKinematic(true);
    rb.setUseGravity(false);
    auto& body = w.root->addComponent<CapsuleCollider>();
    body.setRadius(0.35f);
    body.setHeight(1.8f);
    // Half the height of 1.8, which puts the walker's feet at the root's origin.
    body.setCenter({0, 0.9f, 0});
    w.arm = &w.root->addChild("Arm");
    w.arm->transform().setLocalPosition({0.45f, 1.4f, 0});
    auto& arm = w.arm->addComponent<CapsuleCollider>();
    arm.setRadius(0.08f);
    arm.setHeight(1.1f);
    // The capsule hangs below the child's origin, from shoulder height 1.4 down to 0.3, so turning
    // the child swings the arm from the shoulder.
    arm.setCenter({0, -0.55f, 0});
    GameObject& sense = w.root->addChild("Sense");
    sense.transform().setLocalPosition({0, 1, 0});
    w.sense = &sense.addComponent<SphereCollider>();
    w.sense->setRadius(1.2f);
    w.sense->setIsTrigger(true);
    // On the trigger's own object, so that its record can be held against this one sphere.
    sense.addComponent<TriggerLog>();
    w.solids = {&body, &arm};
    return w;
}

// The distance between two rounded shapes (a sphere is a capsule of no length) minus their radii.
struct Segment {
    vec3 p, q;
    float radius;
};

// Reduces a collider to the line inside it plus a radius, in world space. Whatever is not a sphere
// is cast to a capsule, so pass nothing but these two shapes. Radius and height are taken as set,
// which is right only for unscaled objects.
Segment segmentOf(const Collider& c) {
    const Transform& t = c.transform();
    const vec3 centre = t.transformPoint(c.center());
    if (c.shape() == Collider::Shape::Sphere) return {centre, centre, static_cast<const SphereCollider&>(c).radius()};
    const auto& cap = static_cast<const CapsuleCollider&>(c);
    // The round caps are part of the height, so the inner line is shorter: for the walker's body
    // 0.9 - 0.35 = 0.55 to each side of the centre.
    const vec3 half = t.transformDirection({0, cap.height() * 0.5f - cap.radius(), 0});
    return {centre - half, centre + half, cap.radius()};
}

// Negative when the shapes overlap, so the sign alone says whether they touch.
float gapBetween(const Segment& a, const Segment& b) {
    // The distance from a point of one segment to the other is convex along the segment: a ternary search
    // finds its least value.
    auto closest = [](const Segment& s, const vec3& x) {
        const vec3 d = s.q - s.p;
        const float len2 = glm::dot(d, d);
        // A sphere has a segment of length zero; the test on len2 keeps that from dividing by zero
        // and uses its single point.
        const float t = len2 > 0 ? std::clamp(glm::dot(x - s.p, d) / len2, 0.0f, 1.0f) : 0.0f;
        return s.p + d * t;
    };
    auto at = [&](float u) {
        const vec3 x = a.p + (a.q - a.p) * u;
        return glm::length(x - closest(b, x));
    };
    // Far apart: the centres tell.
    const float apart = glm::length((a.p + a.q) * 0.5f - (b.p + b.q) * 0.5f) - glm::length(a.q - a.p) * 0.5f -
                        glm::length(b.q - b.p) * 0.5f;
    // The distance between centres less both half lengths can never exceed the true distance. The
    // result may understate the gap, but its sign is right, and it saves the search for most
    // distant shapes.
    if (apart > a.radius + b.radius + 0.1f) return apart - a.radius - b.radius;
    float lo = 0, hi = 1;
    // A round keeps two thirds of the range, so 30 of them narrow it to about five millionths of
    // the segment.
    for (int k = 0; k < 30; ++k) {
        const float m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (at(m1) < at(m2))
            hi = m2;
        else
            lo = m1;
    }
    // The ends are tried as well, because the search only creeps towards them when the least value
    // lies there.
    const float best = std::min({at(lo), at(0), at(1)});
    return best - a.radius - b.radius;
}

}  // namespace

// A crowd walking on circles through each other's triggers, turning and swinging their arms, with now and
// then a jump to another place: after every step each trigger has heard exactly the enters and exits that
// leave it touching what the geometry says it touches, although most pairs skip their test on most steps.
TEST(PhysicsTriggers, ACrowdHearsExactlyTheEdgesTheGeometryHas) {
    World world;
    // With a fixed seed, and a braced list that draws its values from left to right, the paths are
    // the same in every run.
    world.random().setSeed(7);
    std::vector<Walker> walkers;
    for (int i = 0; i < 24; ++i) walkers.push_back(addWalker(world, i));
    struct Path {
        vec3 centre;
        float radius, speed, phase, swing;
    };
    std::vector<Path> paths;
    for (int i = 0; i < 24; ++i)
        paths.push_back({{world.random().range(-3.0f, 3.0f), 0, world.random().range(-3.0f, 3.0f)},
                         world.random().range(0.5f, 3.0f), world.random().range(-1.5f, 1.5f),
                         world.random().range(0.0f, 6.28f), world.random().range(1.0f, 6.0f)});
    // Some only turn on the spot, their arms sweeping round.
    for (int i = 1; i < 24; i += 4) {
        // The root then stays at its centre while its arm collider still circles round it.
        // Skipping a pair because the root has not changed its position would miss these edges.
        paths[static_cast<size_t>(i)].radius = 0;
        paths[static_cast<size_t>(i)].speed = 4;
        paths[static_cast<size_t>(i)].swing = 0;
    }
    auto& mover = world.createObject("Mover").addComponent<FixedHook>();
    mover.fn = [&] {
        // The pose follows from the step count and is not accumulated, so rounding errors do not
        // build up over the run.
        const float t = static_cast<float>(mover.steps) * 0.02f;
        for (size_t i = 0; i < walkers.size(); ++i) {
            const Path& p = paths[i];
            float a = p.phase + p.speed * t;
            // Walkers 0, 5, 10, 15 and 20 jump at steps 45, 135 and so on. The angle is computed
            // anew each step, so the offset lasts for one step and the walker jumps back in the
            // next: two sudden moves, with enters and exits in both.
            if (i % 5 == 0 && mover.steps % 90 == 45) a += 2.5f;  // a jump
            const vec3 at = p.centre + vec3{std::cos(a), 0, std::sin(a)} * p.radius;
            // 57.3 turns radians into degrees, which math::euler takes; the arm swings up to 80
            // degrees to either side.
            walkers[i].root->transform().setPositionAndRotation(at, math::euler(0, a * 57.3f, 0));
            walkers[i].arm->transform().setLocalRotation(math::euler(std::sin(t * p.swing) * 80, 0, 0));
        }
    };
    auto& physics = Physics::of(world);
    size_t checkedTouching = 0, checkedApart = 0, tests = 0, pairSteps = 0;
    for (int frame = 0; frame < 360; ++frame) {
        world.step(kFrame);
        // Until the first fixed step the walkers still stand together at the origin and nothing
        // has been reported.
        if (mover.steps == 0) continue;  // no fixed step yet
        for (size_t i = 0; i < walkers.size(); ++i) {
            const Segment sense = segmentOf(*walkers[i].sense);
            const auto& log = *walkers[i].sense->gameObject().getComponent<TriggerLog>();
            ASSERT_EQ(log.duplicateEnters + log.strayExits, 0) << "walker " << i;
            for (size_t j = 0; j < walkers.size(); ++j) {
                if (j == i) continue;
                std::vector<Collider*> others = walkers[j].solids;
                // The other walker's trigger is included, so triggers have to hear one another and
                // not just solid colliders.
                others.push_back(walkers[j].sense);
                for (Collider* other : others) {
                    const float gap = gapBetween(sense, segmentOf(*other));
                    if (std::fabs(gap) < 2e-3f) continue;  // too close to call in floats
                    const bool heard = log.touching.count(other) > 0;
                    // Checked in both directions: a touch that was not reported and a report that
                    // outlived its touch fail alike.
                    ASSERT_EQ(heard, gap < 0) << "walker " << i << " and " << other->gameObject().name() << " of walker "
                                              << j << " at frame " << frame << ", gap " << gap;
                    ++(heard ? checkedTouching : checkedApart);
                }
            }
        }
        const auto stats = physics.stats();
        tests += stats.triggerTests;
        pairSteps += stats.broadphasePairs;
        EXPECT_EQ(stats.contactManifolds, 0u);  // kinematic bodies and triggers build no contact caches
    }
    // Guards against an empty success: both answers must have been compared many times, not just
    // one of them.
    EXPECT_GT(checkedTouching, 10000u);
    EXPECT_GT(checkedApart, 10000u);
    // The skipped tests are the point: a crowd standing in each other's triggers stays cheap.
    EXPECT_LT(tests, pairSteps);
}

// A crowd standing still in each other's triggers: after the first step nothing is tested again, Bullet
// keeps no contact caches for them, and the reports stop at the enters.
TEST(PhysicsTriggers, AStandingCrowdCostsNoTestsAfterItsFirstStep) {
    World world;
    std::vector<Walker> walkers;
    for (int i = 0; i < 40; ++i) {
        walkers.push_back(addWalker(world, i));
        // A grid seven wide with half a metre between neighbours, 3 by 2.5 m in all. With sense
        // spheres of radius 1.2, a walker stands in the triggers of many others.
        walkers.back().root->transform().setPosition({static_cast<float>(i % 7) * 0.5f, 0, static_cast<float>(i / 7) * 0.5f});
    }
    // A frame of 0.02 s runs exactly one fixed step, so these figures belong to the first step.
    world.step(0.02f);
    const auto first = Physics::of(world).stats();
    EXPECT_GT(first.triggerTests, 1000u);
    EXPECT_GT(first.triggerPairs, 1000u);
    EXPECT_EQ(first.contactManifolds, 0u);
    std::vector<size_t> heard;
    for (const Walker& w : walkers) heard.push_back(w.sense->gameObject().getComponent<TriggerLog>()->touching.size());
    for (int i = 0; i < 60; ++i) world.step(0.02f);
    const auto later = Physics::of(world).stats();
    // The first step made over a thousand tests, so this can be zero only if the figure covers the
    // latest step and nothing was tested in it.
    EXPECT_EQ(later.triggerTests, 0u);
    // The pairs remain known although they are no longer tested; dropping them would have sent
    // exits.
    EXPECT_EQ(later.triggerPairs, first.triggerPairs);
    EXPECT_EQ(later.contactManifolds, 0u);
    for (size_t i = 0; i < walkers.size(); ++i)
        EXPECT_EQ(walkers[i].sense->gameObject().getComponent<TriggerLog>()->touching.size(), heard[i]);
    // One walker leaves: every trigger it stood in hears it go, and it hears them go.
    walkers[0].root->transform().setPosition({40, 0, 40});
    // The walker is now far outside the grid, and one step has to deliver the exits to both sides.
    world.step(0.02f);
    EXPECT_TRUE(walkers[0].sense->gameObject().getComponent<TriggerLog>()->touching.empty());
    for (size_t i = 1; i < walkers.size(); ++i) {
        const auto& touching = walkers[i].sense->gameObject().getComponent<TriggerLog>()->touching;
        for (Collider* c : walkers[0].solids) EXPECT_EQ(touching.count(c), 0u);
        EXPECT_EQ(touching.count(walkers[0].sense), 0u);
    }
}

// Every shape against every shape, each side once the trigger: a kinematic body slides along X through a
// static collider 1 cm a step and hears the enter and the exit where the shapes' surfaces meet. The static
// mesh is a single upright quad at x = 0, so it is touched only while the mover straddles it.
TEST(PhysicsTriggers, EveryShapeMeetsEveryShapeWhereTheirSurfacesTouch) {
    // The order matches names, and the loops below count from Box to Mesh, so a new kind has to be
    // added to both.
    enum Kind { Box, Sphere, Capsule, Mesh };
    const char* names[] = {"box", "sphere", "capsule", "mesh"};
    // Half is the reach along X from the centre for every solid kind, which lets one formula
    // predict where two shapes meet.
    auto addShape = [](GameObject& g, Kind kind, float half, bool quad) -> Collider& {
        switch (kind) {
            case Box: {
                auto& c = g.addComponent<BoxCollider>();
                c.setSize(vec3{half * 2});
                return c;
            }
            case Sphere: {
                auto& c = g.addComponent<SphereCollider>();
                c.setRadius(half);
                return c;
            }
            case Capsule: {
                auto& c = g.addComponent<CapsuleCollider>();
                c.setRadius(half);
                // The length runs along Y, across the path, so the reach along X is still the
                // radius.
                c.setHeight(half * 6);
                return c;
            }
            case Mesh: {
                auto& c = g.addComponent<MeshCollider>();
                if (quad) {
                    c.setMesh({{0, -2, -2}, {0, -2, 2}, {0, 2, 2}, {0, 2, -2}}, {0, 1, 2, 0, 2, 3});
                } else {  // a cube: under a body it stands as its convex hull
                    std::vector<vec3> v;
                    // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z.
                    // Corner 5 is therefore (+, -, +), and the triangle list relies on this
                    // numbering.
                    for (int i = 0; i < 8; ++i)
                        v.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
                    c.setMesh(v, {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                  2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7});
                }
                return c;
            }
        }
        // Not reached by the four kinds; it gives the function a return on every path.
        return g.addComponent<BoxCollider>();
    };
    for (bool moverIsTrigger : {false, true})
        for (int still = Box; still <= Mesh; ++still)
            for (int moving = Box; moving <= Mesh; ++moving) {
                SCOPED_TRACE(std::string(names[still]) + " still, " + names[moving] + " moving, " +
                             (moverIsTrigger ? "the mover" : "the still one") + " a trigger");
                World world;
                GameObject& fixed = world.createObject("Still");
                fixed.transform().setPosition({0, 1, 0});
                Collider& a = addShape(fixed, static_cast<Kind>(still), 1.0f, true);
                GameObject& mover = world.createObject("Mover");
                // The mover's leading surface starts at x = -1.75, clear of the still shape, so
                // the enter has to come from the movement.
                mover.transform().setPosition({-2, 1, 0});
                Collider& b = addShape(mover, static_cast<Kind>(moving), 0.25f, false);
                auto& rb = mover.addComponent<Rigidbody>();
                rb.setIsKinematic(true);
                (moverIsTrigger ? b : a).setIsTrigger(true);
                std::vector<float> edges;  // x of the mover at each enter and exit
                auto& log = mover.addComponent<FixedHook>();
                // Always on the mover, which therefore hears the edges both as the trigger itself
                // and as the body entering one.
                auto& probe = mover.addComponent<ContactProbe>();
                log.fn = [&] { mover.transform().translate({0.01f, 0, 0}, Space::World); };
                size_t seen = 0;
                // 480 steps of 1 cm carry the mover from -2 to 2.8, well past the last expected
                // exit at 1.25.
                for (int i = 0; i < 400 * 6 / 5; ++i) {
                    world.step(0.02f);
                    // Reports that are new since the previous step get the mover's present
                    // position, so an edge is placed to within about one step.
                    for (; seen < probe.log.size(); ++seen) edges.push_back(mover.transform().position().x);
                }
                EXPECT_EQ(probe.enters + probe.stays, 0);
                // The surfaces meet when the centres are both reaches apart: 1 + 0.25 = 1.25. The
                // flat quad has no thickness along X, which leaves 0.25.
                const float reach = (still == Mesh ? 0.0f : 1.0f) + 0.25f;
                // Exactly two, so a pair that flickers at the boundary fails, and the indexing
                // below has its entries.
                ASSERT_EQ(edges.size(), 2u);
                EXPECT_EQ(probe.log[0].rfind("trigger enter", 0), 0u);
                EXPECT_EQ(probe.log[1].rfind("trigger exit", 0), 0u);
                // Hulls carry Bullet's margin of 0.04 around them.
                EXPECT_NEAR(edges[0], -reach, 0.06f);
                // The tolerance of 0.06 covers that margin, the step of 1 cm and 1 cm to spare.
                EXPECT_NEAR(edges[1], reach, 0.06f);
            }
}
