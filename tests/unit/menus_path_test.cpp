// The backdrop camera's path follower.
#include <gtest/gtest.h>

#include "engine/sdk/path_follower.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;

// Checks PathFollower on a closed and an open WaypointPath, whose points come either from child
// objects or from the points list. setPath() puts the follower on the first point at once; frames
// then carry it along the curve at its speed. The first path's object stands at height 1, so its
// local origin is (0, 1, 0) in the world. At 3 m/s, 21 seconds cover about 63 m, more than the 45
// m upper bound on a lap, which forces the wrap.
TEST(MenusPath, FollowerStartsAtTheFirstPointAndMovesAtItsSpeedAlongTheCurve) {
    test::MenusWorld m;
    GameObject& pathObj = test::object(m.world, "Path");
    pathObj.transform().setPosition({0, 1, 0});
    for (vec3 p : {vec3{0, 0, 0}, vec3{10, 0, 0}, vec3{10, 0, 10}, vec3{0, 0, 10}})
        test::object(m.world, "wp", &pathObj).transform().setLocalPosition(p);
    WaypointPath& path = pathObj.addComponent<WaypointPath>();
    PathFollower& f = test::object(m.world, "Cam").addComponent<PathFollower>();
    f.speed = 3;
    f.setPath(&path);
    EXPECT_NEAR(glm::distance(f.transform().position(), vec3{0, 1, 0}), 0, 1e-4);
    EXPECT_GT(f.length(), 30.0f);  // a closed loop round a 10 m square, rounded at the corners
    EXPECT_LT(f.length(), 45.0f);
    m.seconds(1);
    EXPECT_NEAR(f.distance(), 3.0f, 0.1f);
    EXPECT_NEAR(glm::distance(f.transform().position(), f.pointAt(f.distance())), 0, 1e-4);
    vec3 before = f.transform().position();
    m.seconds(20);  // past a whole lap: wraps, never leaves the curve
    EXPECT_LT(f.distance(), f.length());
    EXPECT_GT(glm::distance(before, f.transform().position()), 0.01f);
}

TEST(MenusPath, OpenPathStopsAtItsEndAndANewPathStartsOver) {
    test::MenusWorld m;
    WaypointPath& a = test::object(m.world, "A").addComponent<WaypointPath>();
    // Paths loop unless told otherwise; this one must end.
    a.loop = false;
    a.points = {{0, 0, 0}, {4, 0, 0}};
    WaypointPath& b = test::object(m.world, "B").addComponent<WaypointPath>();
    b.points = {{0, 5, 0}, {0, 5, 5}, {5, 5, 5}};
    PathFollower& f = test::object(m.world, "Cam").addComponent<PathFollower>();
    f.speed = 10;
    f.setPath(&a);
    // 10 m/s for 2 seconds would cover 20 m, so the 4 m path is long done.
    m.seconds(2);
    EXPECT_TRUE(f.finished());
    EXPECT_NEAR(glm::distance(f.transform().position(), vec3{4, 0, 0}), 0, 1e-3);
    f.setPath(&b);
    EXPECT_NEAR(glm::distance(f.transform().position(), vec3{0, 5, 0}), 0, 1e-4);
    EXPECT_FALSE(f.finished());
    // Destroyed while still being followed. The position is taken after two frames, once the path
    // is gone, and must then match exactly.
    m.world.destroy(b.gameObject());
    m.frames(2);  // the path went away: the follower stays put
    const vec3 here = f.transform().position();
    m.frames(10);
    EXPECT_EQ(f.transform().position(), here);
}
