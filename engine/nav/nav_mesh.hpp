#pragma once
// The navigation system: a Recast nav mesh baked from a scene's static colliders (colliders with no rigid
// body or a kinematic one, triggers and agents' own bodies left out), path queries on it, and the agents,
// steered together on a DetourCrowd in the navigation stage of the frame.
//
// Each scene is baked when it becomes active; bake() rebuilds by hand (objects built after activation). If
// the system is made later than that, the first query or navigation step bakes the active scene.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/world.hpp"

namespace zen {

class NavMeshAgent;

struct NavBakeSettings {
    float agentRadius = 0.4f;
    float agentHeight = 1.8f;
    float maxClimb = 0.4f;
    float maxSlope = 45.0f;   // degrees
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    float minRegionArea = 2.0f;  // square metres; smaller islands are dropped
};

enum class NavPathStatus { Invalid, Partial, Complete };

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<vec3> corners;  // from the start to the (reachable) end
    float length() const;
};

class NavMeshSystem : public System {
public:
    explicit NavMeshSystem(World& world);
    ~NavMeshSystem() override;

    const NavBakeSettings& settings() const { return settings_; }
    void setSettings(const NavBakeSettings& s) { settings_ = s; }

    // Bakes the active scene (or the given one). Agents are placed on the new mesh. False (logged) when
    // the scene has no walkable surface.
    bool bake();
    bool bake(Scene& scene);
    bool hasMesh() const;
    int polygonCount() const;

    // The nearest point on the mesh within `maxDistance`, if any.
    std::optional<vec3> samplePosition(const vec3& point, float maxDistance);
    NavPath calculatePath(const vec3& from, const vec3& to);

    void navigate(float dt) override;
    void sceneActivated(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;

    // ---- called by NavMeshAgent ----
    void addAgent(NavMeshAgent& a);
    void removeAgent(NavMeshAgent& a);
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    World& world_;
    NavBakeSettings settings_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zen
