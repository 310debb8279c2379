#pragma once
// Waypoint paths and a follower that carries its object along one, the way a camera rig glides through
// a backdrop. A path is its child transforms in sibling order (or, without children, its own list of
// local points); the follower runs a Catmull-Rom curve through them at a constant speed along the curve.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/base/ref.hpp"
#include "engine/math/math.hpp"

namespace zen {

class WaypointPath : public Component {
public:
    // Used only when the object has no children; in the path object's local space.
    std::vector<vec3> points;
    // A closed loop joins the last point back to the first.
    bool loop = true;

    // The waypoints in world space, as of now.
    std::vector<vec3> worldPoints() const;
    // The first waypoint in world space; the object's position when the path is empty.
    vec3 firstPoint() const;

protected:
    unsigned frameHooks() const override { return 0; }
};

class PathFollower : public Component {
public:
    float speed = 2.0f;           // metres per second along the curve
    bool faceAlongPath = true;
    float turnSmoothing = 3.0f;   // larger turns faster; 0 snaps to the path's direction

    // Starts over on `path` from its first point (null stops the follower where it is).
    void setPath(WaypointPath* path);
    WaypointPath* path() const { return path_.get(); }
    // Distance travelled along the current curve, wrapped on a loop and held at the end of an open path.
    float distance() const { return distance_; }
    float length() const { return length_; }
    bool finished() const { return finished_; }

    // The point of the current curve at a distance from its start (for tests and tools).
    vec3 pointAt(float distance) const;

protected:
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void rebuild();
    void place(bool snapRotation, float dt);

    Ref<WaypointPath> path_;
    std::vector<vec3> samples_;   // the curve, densely sampled
    std::vector<float> arc_;      // distance from the start at each sample
    float length_ = 0;
    float distance_ = 0;
    bool finished_ = false;
    bool loop_ = false;
};

}  // namespace zen
