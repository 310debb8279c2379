/*
 * Holds the description of a joint and tells the physics world when it changes. Both setters
 * overwrite kind_ and the shared anchor, axis and connected body, but leave the other kind's
 * limits as they were, so kind_ decides which limits count.
 */
#include "engine/physics/joint.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

namespace zen {

CharacterJoint::~CharacterJoint() = default;

void CharacterJoint::onEnable() { world().ensureSystem<PhysicsWorld>().addJoint(*this); }

void CharacterJoint::onDisable() {
    if (auto* p = world().system<PhysicsWorld>()) p->removeJoint(*this);
}

void CharacterJoint::changed() {
    // Without a record there is nothing to update; the stored values simply wait.
    if (record_)
        if (auto* p = world().system<PhysicsWorld>()) p->jointChanged(*this);
}

void CharacterJoint::setConeTwist(Rigidbody& connected, const vec3& anchor, const vec3& axis, float swing1Degrees,
                                  float swing2Degrees, float twistDegrees) {
    kind_ = Kind::ConeTwist;
    connected_ = connected;
    anchor_ = anchor;
    axis_ = axis;
    swing1_ = swing1Degrees;
    swing2_ = swing2Degrees;
    twist_ = twistDegrees;
    changed();
}

void CharacterJoint::setHinge(Rigidbody& connected, const vec3& anchor, const vec3& axis, float lowDegrees,
                              float highDegrees) {
    kind_ = Kind::Hinge;
    connected_ = connected;
    anchor_ = anchor;
    axis_ = axis;
    // The angles may come in either order: 90 and -10 are stored as low -10, high 90.
    low_ = std::min(lowDegrees, highDegrees);
    high_ = std::max(lowDegrees, highDegrees);
    changed();
}

}  // namespace zen
