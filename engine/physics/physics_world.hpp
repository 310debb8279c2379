#pragma once
// The physics system: one Bullet world per game world, stepped once per fixed step. Before the step,
// moved static and kinematic colliders (and hand-moved dynamic bodies) are copied into the simulation; after
// it, dynamic bodies write their poses back to their transforms, and contact and trigger reports go to every
// component on the objects involved (the collider's object and, if different, its body's object).
//
// Queries see colliders as soon as they are enabled, before any step. Rays that start inside a collider do
// not hit it, so a body can cast from its own centre.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/collision.hpp"

namespace zen {

class Collider;
class Rigidbody;
class CharacterJoint;

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    vec3 gravity() const { return gravity_; }
    void setGravity(const vec3& g);

    void fixedStep(float dt) override;

    // ---- queries ----
    // The direction is normalised here; distances are in world units along it.
    std::optional<RaycastHit> raycast(const vec3& origin, const vec3& direction, float maxDistance = kMaxRayLength,
                                      uint32_t layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Ignore);
    // Every collider on the ray, nearest first, each once.
    std::vector<RaycastHit> raycastAll(const vec3& origin, const vec3& direction, float maxDistance = kMaxRayLength,
                                       uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore);
    std::optional<RaycastHit> linecast(const vec3& from, const vec3& to, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore);
    // A sphere swept along the ray; the first collider it touches.
    std::optional<RaycastHit> sphereCast(const vec3& origin, float radius, const vec3& direction,
                                         float maxDistance = kMaxRayLength, uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore);
    // Colliders that touch the sphere, each once, in the order the colliders were created (Collider::serial).
    std::vector<Collider*> overlapSphere(const vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Ignore);

    // The same answers into a vector the caller keeps (cleared first): once it has grown to what a scene
    // needs, a query allocates nothing. raycast, linecast and sphereCast never allocate once warm.
    void raycastAll(std::vector<RaycastHit>& out, const vec3& origin, const vec3& direction,
                    float maxDistance = kMaxRayLength, uint32_t layerMask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::Ignore);
    void overlapSphere(std::vector<Collider*>& out, const vec3& center, float radius, uint32_t layerMask = kAllLayers,
                       QueryTriggers triggers = QueryTriggers::Ignore);

    // Rays longer than this are cut here, which keeps hit distances precise in single-precision floats.
    static constexpr float kMaxRayLength = 10000.0f;

    // ---- for engine systems ----
    // Every collider in the world, in no particular order (the nav mesh bake reads the static ones).
    void forEachCollider(const std::function<void(Collider&)>& fn) const;
    size_t colliderCount() const;
    size_t bodyCount() const;

    // What the last step had to work on, for benchmarks and tests of what a crowd costs.
    struct Stats {
        size_t broadphasePairs = 0;   // pairs of objects whose boxes overlap
        size_t contactManifolds = 0;  // Bullet's contact caches (solid pairs only)
        size_t contacts = 0;          // solid collider pairs in contact
        size_t triggerPairs = 0;      // trigger and collider pairs that touch
        size_t triggerTests = 0;      // shape tests the trigger pairs ran in the last step
    };
    Stats stats() const;

    // ---- called by the components ----
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void bodyChanged(Rigidbody& rb, bool rebuild = false);  // rebuild: mass or kind changed
    void addJoint(CharacterJoint& j);
    void removeJoint(CharacterJoint& j);
    void jointChanged(CharacterJoint& j);
    // Brings the simulation up to date with the components (new shapes, moved transforms). Queries and the
    // step call it; components call it before touching their body.
    void sync();

    struct Impl;

private:
    void castRay(const vec3& origin, const vec3& direction, float maxDistance, uint32_t layerMask,
                 QueryTriggers triggers, bool all, std::vector<RaycastHit>& out);
    World& world_;
    vec3 gravity_{0, -9.81f, 0};
    std::unique_ptr<Impl> impl_;
};

// Static helpers for game code that holds only the world.
struct Physics {
    static PhysicsWorld& of(World& w) { return w.ensureSystem<PhysicsWorld>(); }
    static std::optional<RaycastHit> raycast(World& w, const vec3& origin, const vec3& direction,
                                             float maxDistance = PhysicsWorld::kMaxRayLength,
                                             uint32_t layerMask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::Ignore) {
        return of(w).raycast(origin, direction, maxDistance, layerMask, triggers);
    }
    static std::optional<RaycastHit> linecast(World& w, const vec3& from, const vec3& to,
                                              uint32_t layerMask = kAllLayers) {
        return of(w).linecast(from, to, layerMask);
    }
    static std::vector<Collider*> overlapSphere(World& w, const vec3& center, float radius,
                                                uint32_t layerMask = kAllLayers) {
        return of(w).overlapSphere(center, radius, layerMask);
    }
    static void overlapSphere(World& w, std::vector<Collider*>& out, const vec3& center, float radius,
                              uint32_t layerMask = kAllLayers) {
        of(w).overlapSphere(out, center, radius, layerMask);
    }
};

}  // namespace zen
