#pragma once
// Walks its object over the nav mesh to a destination. The agent moves the object's transform (and so any
// kinematic body on it) in the navigation stage, after Update. Moving the transform by hand places the agent
// there, as warp() does.
#include "engine/core/component.hpp"
#include "engine/math/math.hpp"

namespace zen {

class NavMeshSystem;

class NavMeshAgent : public Component {
public:
    NavMeshAgent() = default;
    ~NavMeshAgent() override;

    // Plans a path to the point of the mesh nearest `target`. False when the agent or the target is off the mesh.
    bool setDestination(const vec3& target);
    vec3 destination() const { return destination_; }
    // Distance along the current path to its end; 0 before any path.
    float remainingDistance() const;
    bool hasPath() const;
    bool pathPending() const;

    bool isStopped() const { return stopped_; }
    // Halts at once (velocity 0) and keeps the path; resume() walks on.
    void stop();
    void resume();
    void setIsStopped(bool on) { on ? stop() : resume(); }
    // Places the agent at the mesh point nearest `position` at once; the path is planned again from there.
    bool warp(const vec3& position);
    vec3 velocity() const;
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }

    float speed() const { return speed_; }
    void setSpeed(float v);
    float angularSpeed() const { return angularSpeed_; }  // degrees per second
    void setAngularSpeed(float v) { angularSpeed_ = std::max(0.0f, v); }
    float acceleration() const { return acceleration_; }
    void setAcceleration(float v);
    float stoppingDistance() const { return stoppingDistance_; }
    void setStoppingDistance(float d) { stoppingDistance_ = std::max(0.0f, d); }
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    float baseOffset() const { return baseOffset_; }  // height of the object's origin above the mesh
    void setBaseOffset(float y) { baseOffset_ = y; }
    bool updateRotation() const { return updateRotation_; }
    void setUpdateRotation(bool on) { updateRotation_ = on; }

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class NavMeshSystem;
    friend struct NavMeshSystemAccess;
    void paramsChanged();

    float speed_ = 3.5f;
    float angularSpeed_ = 120.0f;
    float acceleration_ = 8.0f;
    float stoppingDistance_ = 0.0f;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float baseOffset_ = 0.0f;
    bool updateRotation_ = true;
    bool stopped_ = false;
    vec3 destination_{0};
    bool hasDestination_ = false;

    NavMeshSystem* system_ = nullptr;
    size_t slot_ = 0;
    int crowdIndex_ = -1;
    bool braking_ = false;
    bool warnedOffMesh_ = false;
    uint64_t placedVersion_ = ~0ull;  // transform version when placement last failed or the agent last moved it
    mutable bool remainingValid_ = false;
    mutable float remaining_ = 0;
};

}  // namespace zen
