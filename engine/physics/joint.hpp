#pragma once
// Joins this object's rigid body to a connected body at an anchor, as a ragdoll's shoulder or knee does.
// A cone-twist joint lets the body swing inside a cone around `axis` and twist about it; a hinge turns about
// `axis` between two angles. The two joined bodies do not collide with each other.
#include "engine/core/component.hpp"
#include "engine/base/ref.hpp"
#include "engine/math/math.hpp"

namespace zen {

class Rigidbody;

namespace detail {
struct JointRecord;
}

class CharacterJoint : public Component {
public:
    enum class Kind { ConeTwist, Hinge };

    ~CharacterJoint() override;

    Kind kind() const { return kind_; }
    Rigidbody* connectedBody() const { return connected_.get(); }
    vec3 anchor() const { return anchor_; }  // in this object's local space
    vec3 axis() const { return axis_; }      // in this object's local space

    // Describe the joint; it is (re)made before the next step once both bodies are in the world.
    void setConeTwist(Rigidbody& connected, const vec3& anchor, const vec3& axis, float swing1Degrees,
                      float swing2Degrees, float twistDegrees);
    void setHinge(Rigidbody& connected, const vec3& anchor, const vec3& axis, float lowDegrees, float highDegrees);

    float swing1() const { return swing1_; }
    float swing2() const { return swing2_; }
    float twist() const { return twist_; }
    float low() const { return low_; }
    float high() const { return high_; }

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class PhysicsWorld;
    void changed();
    Kind kind_ = Kind::ConeTwist;
    Ref<Rigidbody> connected_;
    vec3 anchor_{0};
    vec3 axis_{1, 0, 0};
    float swing1_ = 30, swing2_ = 30, twist_ = 20;
    float low_ = -90, high_ = 0;
    detail::JointRecord* record_ = nullptr;
};

}  // namespace zen
