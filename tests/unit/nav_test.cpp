/*
 * Checks path finding and walking on a nav mesh baked from box colliders. The tests keep one
 * order: build the solids, bake, add the agent, set a destination, and then step the world, since
 * an agent moves only while frames run. Results are judged by the agent's position and remaining
 * distance, and in two tests by what the mesh itself answers.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"

using namespace zen;

namespace {

constexpr float kFrame = 1 / 60.f;

// The position is the centre of the box, so a floor 1 m thick is placed at y = -0.5 to have its
// top at 0.
GameObject& addBox(World& world, const std::string& name, const vec3& position, const vec3& size) {
    GameObject& g = world.createObject(name);
    g.transform().setPosition(position);
    g.addComponent<BoxCollider>().setSize(size);
    return g;
}

// A 20 x 20 m floor (top at y = 0) split by a 12 m wall along X, open at both ends.
void buildWalledFloor(World& world) {
    addBox(world, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    addBox(world, "Wall", {0, 1, 0}, {12, 2, 0.5f});
}

// Used after the bake in these tests. The agent has no collider, so only its nav mesh movement
// keeps it out of walls.
NavMeshAgent& addAgent(World& world, const vec3& at) {
    GameObject& g = world.createObject("Walker");
    g.transform().setPosition(at);
    auto& agent = g.addComponent<NavMeshAgent>();
    agent.setRadius(0.4f);
    agent.setHeight(1.8f);
    return agent;
}

}  // namespace

TEST(NavAgent, WalksAroundAWallToItsDestinationAndStopsWithinStoppingDistance) {
    World world;
    buildWalledFloor(world);
    NavMeshSystem& nav = world.ensureSystem<NavMeshSystem>();
    ASSERT_TRUE(nav.bake());
    NavMeshAgent& agent = addAgent(world, {0, 0, -5});
    agent.setStoppingDistance(0.5f);
    const vec3 goal{0, 0, 5};

    const NavPath path = nav.calculatePath(agent.transform().position(), goal);
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    // The largest sideways reach of the path. The wall ends at x = 6 and -6, so a path around it
    // must have a corner beyond 6 on one side.
    float widest = 0;
    for (const vec3& c : path.corners) widest = std::max(widest, std::fabs(c.x));
    EXPECT_GT(widest, 6.0f);  // round an end of the wall
    // Straight through the wall would be 10 m. By way of a wall end it is at least 2 * sqrt(36 +
    // 25), about 15.6 m.
    EXPECT_GT(path.length(), 14.0f);

    ASSERT_TRUE(agent.setDestination(goal));
    bool crossedWall = false;
    float seconds = 0;
    // hasPath() is asked first because the remaining distance is also 0 when there is no path. The
    // 20 s limit ends the loop if the agent never arrives.
    for (; seconds < 20 && !(agent.hasPath() && agent.remainingDistance() < agent.stoppingDistance() &&
                             glm::length(agent.velocity()) < 0.05f);
         seconds += kFrame) {
        world.step(kFrame);
        const vec3 p = agent.transform().position();
        // The wall is 0.5 m thick around z = 0, so being this close to its middle plane with x
        // inside 6 means walking through it.
        if (std::fabs(p.z) < 0.5f && std::fabs(p.x) < 6.0f) crossedWall = true;
    }
    EXPECT_FALSE(crossedWall);
    EXPECT_LT(seconds, 20.0f);
    EXPECT_LT(agent.remainingDistance(), agent.stoppingDistance());
    EXPECT_LT(glm::length(agent.transform().position() - goal), agent.stoppingDistance() + 0.1f);
    // It walked the long way at about its speed.
    EXPECT_GT(seconds, path.length() / agent.speed() * 0.8f);
    // And faces where it was going.
    EXPECT_GT(glm::dot(agent.transform().forward(), math::forward), 0.5f);
}

TEST(NavAgent, RemainingDistanceIsZeroBeforeAnyPathAndStopHaltsAtOnce) {
    World world;
    addBox(world, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    world.ensureSystem<NavMeshSystem>().bake();
    NavMeshAgent& agent = addAgent(world, {-8, 0, 0});
    world.step(kFrame);
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_FALSE(agent.hasPath());

    ASSERT_TRUE(agent.setDestination({8, 0, 0}));
    for (int i = 0; i < 60; ++i) world.step(kFrame);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_NEAR(glm::length(agent.velocity()), agent.speed(), 0.1f);
    const float remaining = agent.remainingDistance();
    // Nothing stands in the way, so the path is a straight line along x and what remains is simply
    // 8 - x.
    EXPECT_NEAR(remaining, 8 - agent.transform().position().x, 0.05f);

    agent.stop();
    EXPECT_TRUE(agent.isStopped());
    EXPECT_EQ(agent.velocity(), vec3{0});
    const vec3 stoppedAt = agent.transform().position();
    for (int i = 0; i < 30; ++i) world.step(kFrame);
    // Half a second of frames without movement shows that the stop holds, and not just that the
    // velocity read 0 once.
    EXPECT_LT(glm::length(agent.transform().position() - stoppedAt), 1e-3f);
    EXPECT_TRUE(agent.hasPath());  // the path is kept for resume
    EXPECT_NEAR(agent.remainingDistance(), remaining, 1e-3f);

    agent.resume();
    for (int i = 0; i < 30; ++i) world.step(kFrame);
    EXPECT_GT(agent.transform().position().x, stoppedAt.x + 0.5f);
}

TEST(NavAgent, AgentOffTheMeshLogsOnceAndStaysPut) {
    World world;
    addBox(world, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    world.ensureSystem<NavMeshSystem>().bake();
    log::Capture capture;
    NavMeshAgent& agent = addAgent(world, {40, 5, 40});
    EXPECT_FALSE(agent.setDestination({0, 0, 0}));
    for (int i = 0; i < 30; ++i) world.step(kFrame);
    EXPECT_FALSE(agent.setDestination({1, 0, 0}));
    // Two refused destinations and 30 frames in between produce a single message, so a misplaced
    // agent does not flood the log.
    EXPECT_EQ(capture.count("is not on the nav mesh"), 1);
    EXPECT_EQ(agent.transform().position(), (vec3{40, 5, 40}));
    EXPECT_EQ(agent.remainingDistance(), 0.0f);

    // Moved onto the mesh by hand, it walks.
    agent.transform().setPosition({0, 0, 0});
    world.step(kFrame);
    EXPECT_TRUE(agent.setDestination({5, 0, 0}));
    for (int i = 0; i < 30; ++i) world.step(kFrame);
    EXPECT_GT(agent.transform().position().x, 0.5f);
}

TEST(NavMesh, BakeUsesStaticSolidsOnlyAndAnswersQueries) {
    World world;
    addBox(world, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    addBox(world, "Zone", {0, 1, 0}, {20, 2, 1}).getComponent<BoxCollider>()->setIsTrigger(true);
    addBox(world, "Crate", {0, 0.5f, 3}, {20, 1, 1}).addComponent<Rigidbody>();
    GameObject& door = addBox(world, "Door", {0, 1, -3}, {20, 2, 0.5f});
    door.addComponent<Rigidbody>().setIsKinematic(true);
    GameObject& bot = addBox(world, "Bot", {-8, 1, 6}, {1, 2, 1});
    bot.addComponent<Rigidbody>().setIsKinematic(true);
    bot.addComponent<NavMeshAgent>();
    NavMeshSystem& nav = world.ensureSystem<NavMeshSystem>();
    ASSERT_TRUE(nav.bake());

    // The trigger, the dynamic crate and the agent's own body do not block; the kinematic door does.
    EXPECT_EQ(nav.calculatePath({-5, 0, -1}, {5, 0, 8}).corners.size(), 2u);
    // The door spans the full 20 m of the floor, which leaves no way round it.
    EXPECT_NE(nav.calculatePath({0, 0, -1}, {0, 0, -5}).status, NavPathStatus::Complete);

    // The query point lies 0.5 m above the floor, within the 1 m search range; the one below, 5 m
    // up, finds nothing.
    const auto sampled = nav.samplePosition({2, 0.5f, 1}, 1.0f);
    ASSERT_TRUE(sampled);
    EXPECT_NEAR(sampled->y, 0.0f, 0.15f);
    EXPECT_FALSE(nav.samplePosition({2, 5, 1}, 1.0f));
}
