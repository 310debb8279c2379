/*
 * Keeps a body's settings in the component and passes changes on to the simulation through its
 * record. While there is no record, setters only store values, and velocities and forces collect
 * in fields. Once there is one, calls that act on the Bullet body first bring physics up to date
 * and then wake the body, since a sleeping one would not react. The plain getters never trigger
 * that update and read whatever is there.
 */
#include "engine/physics/rigidbody.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_internal.hpp"
#include "engine/platform/log.hpp"

namespace zen {

using detail::toBt;
using detail::toVec;

namespace {

// The Bullet body, built first if the component is in the world but physics has not caught up yet.
btRigidBody* liveBody(detail::BodyRecord* rec) {
    // Null means the component has no record, and callers then fall back to their stored fields or
    // do nothing.
    if (!rec) return nullptr;
    if (!rec->body || !rec->inWorld) rec->physics->sync();
    return rec->body.get();
}

}  // namespace

Rigidbody::~Rigidbody() = default;

void Rigidbody::onEnable() { world().ensureSystem<PhysicsWorld>().addBody(*this); }

void Rigidbody::onDisable() {
    // Looks the system up without creating it, unlike enabling, so there may be nothing to remove
    // from.
    if (auto* p = world().system<PhysicsWorld>()) p->removeBody(*this);
}

void Rigidbody::setMass(float kg) {
    // The negated test rejects NaN as well as zero and negative masses; the second rejects
    // infinity. The old mass stays in force.
    if (!(kg > 0) || !std::isfinite(kg)) {
        log::warn("rigid body on \"{}\": mass {} is not valid; keeping {}", gameObject().name(), kg, mass_);
        return;
    }
    mass_ = kg;
    if (record_) record_->physics->bodyChanged(*this, true);
}

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    if (record_) record_->physics->bodyChanged(*this);
}

void Rigidbody::setIsKinematic(bool on) {
    // Setting the same value again must not cost a rebuild of the body.
    if (on == isKinematic_) return;
    isKinematic_ = on;
    if (record_) record_->physics->bodyChanged(*this, true);
}

// Negative drag becomes zero, and so does NaN, because zero is the first argument of the
// comparison.
void Rigidbody::setDrag(float d) { drag_ = std::max(0.0f, d); }
void Rigidbody::setAngularDrag(float d) { angularDrag_ = std::max(0.0f, d); }

void Rigidbody::setConstraints(int bits) {
    if (bits == constraints_) return;
    constraints_ = bits & RigidbodyConstraints::FreezeAll;
    if (record_) record_->physics->bodyChanged(*this);
}

vec3 Rigidbody::velocity() const {
    if (record_ && record_->body) return toVec(record_->body->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(const vec3& v) {
    if (btRigidBody* b = liveBody(record_)) {
        if (isKinematic_) return;
        // Bullet does not apply the linear factor when a velocity is set directly, so it is done
        // here. A factor of (1, 0, 1) turns (2, 3, 4) into (2, 0, 4).
        b->setLinearVelocity(toBt(v) * b->getLinearFactor());
        b->activate(true);
    } else {
        velocity_ = v;
    }
}

vec3 Rigidbody::angularVelocity() const {
    if (record_ && record_->body) return toVec(record_->body->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const vec3& w) {
    if (btRigidBody* b = liveBody(record_)) {
        if (isKinematic_) return;
        b->setAngularVelocity(toBt(w) * b->getAngularFactor());
        b->activate(true);
    } else {
        angularVelocity_ = w;
    }
}

void Rigidbody::addForce(const vec3& force, ForceMode mode) {
    // A single NaN or infinity would spread into the body's velocity and from there into its pose.
    if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) {
        log::warn("rigid body on \"{}\": force is not finite; ignored", gameObject().name());
        return;
    }
    if (isKinematic_) return;
    btRigidBody* b = liveBody(record_);
    if (!b) {
        // Without a body the mass is applied here: at mass 2, an acceleration of 3 is stored as a
        // force of 6, and an impulse of 10 as a velocity of 5.
        switch (mode) {
            case ForceMode::Force: pendingForce_ += force; break;
            case ForceMode::Acceleration: pendingForce_ += force * mass_; break;
            case ForceMode::Impulse: velocity_ += force / mass_; break;
            case ForceMode::VelocityChange: velocity_ += force; break;
        }
        return;
    }
    // Continuous modes accumulate until the next step integrates them; instant modes change velocity now.
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(toBt(force)); break;
        case ForceMode::Acceleration: b->applyCentralForce(toBt(force * mass_)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(toBt(force)); break;
        case ForceMode::VelocityChange:
            // The other modes go through Bullet calls that apply the linear factor themselves;
            // setting the velocity does not.
            b->setLinearVelocity(b->getLinearVelocity() + toBt(force) * b->getLinearFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::addTorque(const vec3& torque, ForceMode mode) {
    if (isKinematic_) return;
    btRigidBody* b = liveBody(record_);
    if (!b) {
        if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
            pendingTorque_ += torque;
        else
            angularVelocity_ += torque;
        return;
    }
    const btVector3 t = toBt(torque);
    const btMatrix3x3& invI = b->getInvInertiaTensorWorld();
    // A body that cannot rotate about some axis has a singular inverse inertia, and inverting that
    // would give infinities. The torque is then passed on unscaled.
    const bool invertible = std::fabs(invI.determinant()) > 1e-12f;
    switch (mode) {
        case ForceMode::Force: b->applyTorque(t); break;
        // Torque is inertia times angular acceleration, so with an inertia of 2 about the axis,
        // the request is doubled.
        case ForceMode::Acceleration: b->applyTorque(invertible ? invI.inverse() * t : t); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor()); break;
    }
    b->activate(true);
}

void Rigidbody::addExplosionForce(float force, const vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    const vec3 com = worldCenterOfMass();
    const float distance = glm::length(com - center);
    // A radius of zero or less means no limit, and the push then has full strength at any
    // distance.
    if (radius > 0 && distance > radius) return;
    vec3 origin = center;
    // Only the direction uses the lowered centre. With a modifier of 2, a body 2 units to the side
    // is pushed up at 45 degrees, while its distance still counts as 2.
    origin.y -= upwardsModifier;
    const vec3 dir = math::normalizeSafe(com - origin);
    // Linear falloff: at distance 1 of radius 4, three quarters of the force remain, and at the
    // radius none.
    const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    addForce(dir * (force * falloff), mode);
}

void Rigidbody::movePosition(const vec3& p) {
    if (isKinematic_ && record_) {
        // Only noted in the record, with a flag to mark it as set; a second call before it is used
        // replaces the first.
        record_->movePosition = p;
        record_->hasMovePosition = true;
    } else {
        transform().setPosition(p);
    }
}

void Rigidbody::moveRotation(const quat& r) {
    if (isKinematic_ && record_) {
        record_->moveRotation = r;
        record_->hasMoveRotation = true;
    } else {
        transform().setRotation(r);
    }
}

void Rigidbody::sleep() {
    if (btRigidBody* b = liveBody(record_); b && !isKinematic_) {
        // Cleared so that the body does not carry on with its old motion when it wakes.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::wakeUp() {
    if (btRigidBody* b = liveBody(record_)) b->activate(true);
}

bool Rigidbody::isSleeping() const {
    // Kinematic bodies, and those not yet built, count as awake.
    return record_ && record_->body && !isKinematic_ && !record_->body->isActive();
}

vec3 Rigidbody::position() const { return transform().position(); }
quat Rigidbody::rotation() const { return transform().rotation(); }

vec3 Rigidbody::worldCenterOfMass() const {
    // The stored offset is in the body's frame, so it is rotated into the world but not scaled.
    // Until a body exists, the object's position stands in.
    if (record_ && record_->body) return transform().position() + transform().rotation() * toVec(record_->com);
    return transform().position();
}

}  // namespace zen
