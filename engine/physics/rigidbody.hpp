#pragma once
// A simulated body. Its colliders are those on its object and descendants (up to a nested body). Dynamic
// bodies move their object's transform after each physics step; kinematic bodies follow their transform
// and push dynamic bodies out of the way. Moving a dynamic body's transform by hand teleports the body.
#include "engine/core/component.hpp"
#include "engine/physics/collision.hpp"

namespace zen {

namespace detail {
struct BodyRecord;
}

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void setMass(float kg);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool on);
    // Fraction of velocity lost per second, as editors define drag (v *= 1 - drag * dt each step).
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    // Bits of RigidbodyConstraints; frozen axes are held exactly, in world space.
    int constraints() const { return constraints_; }
    void setConstraints(int bits);

    vec3 velocity() const;
    void setVelocity(const vec3& v);
    vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(const vec3& w);

    void addForce(const vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const vec3& torque, ForceMode mode = ForceMode::Force);
    // Pushes away from `center`, weaker with distance, nothing beyond `radius` (when radius > 0). A
    // positive `upwardsModifier` moves the apparent centre down, so the push lifts the body.
    void addExplosionForce(float force, const vec3& center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // Kinematic bodies move there in the next step; dynamic bodies are placed there at once.
    void movePosition(const vec3& p);
    void moveRotation(const quat& r);

    void sleep();
    void wakeUp();
    bool isSleeping() const;

    vec3 position() const;
    quat rotation() const;
    vec3 worldCenterOfMass() const;

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class PhysicsWorld;
    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    int constraints_ = 0;
    // Kept until the body enters the world, then read from the simulation.
    vec3 velocity_{0};
    vec3 angularVelocity_{0};
    vec3 pendingForce_{0};
    vec3 pendingTorque_{0};
    detail::BodyRecord* record_ = nullptr;
};

}  // namespace zen
