/*
 * Keeps the settings of the collision shapes and reports their changes to the physics world.
 * Enabling a collider registers it, and record_ is its link to the physics side while it is in the
 * world. Setters store the value and then call shapeChanged(), which does nothing without a
 * record, so a collider can be set up before it is enabled.
 */
#include "engine/physics/collider.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics_internal.hpp"
#include "engine/platform/log.hpp"

namespace zen {

namespace {
uint64_t nextSerial = 1;  // the engine runs on one thread
}

Collider::Collider(Shape shape) : shape_(shape), serial_(nextSerial++) {}

Collider::~Collider() = default;

void Collider::onEnable() { world().ensureSystem<PhysicsWorld>().addCollider(*this); }

void Collider::onDisable() {
    // Looks the system up without creating it, so disabling a collider never brings a physics
    // world into being.
    if (auto* p = world().system<PhysicsWorld>()) p->removeCollider(*this);
}

void Collider::shapeChanged() {
    if (record_)
        if (auto* p = world().system<PhysicsWorld>()) p->colliderChanged(*this);
}

void Collider::setIsTrigger(bool on) {
    if (on == isTrigger_) return;
    isTrigger_ = on;
    shapeChanged();
}

void Collider::setCenter(const vec3& c) {
    center_ = c;
    shapeChanged();
}

const std::string& Collider::name() const { return gameObject().name(); }

int Collider::layer() const { return gameObject().layer(); }

Rigidbody* Collider::attachedRigidbody() const {
    if (record_) return record_->body ? record_->body->rb : nullptr;
    // Not in the world (inactive, disabled, or still being built): the body it would join.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().getComponent<Rigidbody>()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const vec3 p = transform().position();
    if (!record_) return {p, p};
    // Pending changes are applied first, and record_ and its shape are tested again afterwards
    // because the box needs a built shape.
    if (auto* phys = world().system<PhysicsWorld>()) phys->sync();
    if (!record_ || !record_->shape) return {p, p};
    // The pose comes from the standalone object if there is one, else from the body's pose times
    // the child's, else from the transform. An unrotated body at x = 10 with a child at x = 2
    // gives x = 12.
    const btTransform t = record_->object ? record_->object->getWorldTransform()
                          : record_->body && record_->body->body && record_->childIndex >= 0
                              ? record_->body->body->getWorldTransform() *
                                    static_cast<const btCompoundShape*>(record_->body->shape.get())
                                        ->getChildTransform(record_->childIndex)
                              : detail::toBt(transform().transformPoint(center_), transform().rotation());
    btVector3 lo, hi;
    record_->shape->getAabb(t, lo, hi);
    return {detail::toVec(lo), detail::toVec(hi)};
}

void BoxCollider::setSize(const vec3& s) {
    // Only warns: the signed value is stored and size() returns it unchanged.
    if (glm::any(glm::lessThan(s, vec3{0}))) log::warn("box collider \"{}\": negative size; its magnitude is used", name());
    size_ = s;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    // Zero is accepted; the negated test refuses negatives and NaN.
    if (!(r >= 0)) {
        log::warn("sphere collider \"{}\": radius {} is not valid; keeping {}", name(), r, radius_);
        return;
    }
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
    if (!(r >= 0)) {
        log::warn("capsule collider \"{}\": radius {} is not valid; keeping {}", name(), r, radius_);
        return;
    }
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    if (!(h >= 0)) {
        log::warn("capsule collider \"{}\": height {} is not valid; keeping {}", name(), h, height_);
        return;
    }
    // An unchanged height returns early and spares the shape a rebuild.
    if (h == height_) return;
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    if (axis < 0 || axis > 2) {
        log::warn("capsule collider \"{}\": direction {} is not an axis (0, 1, 2); keeping {}", name(), axis, direction_);
        return;
    }
    direction_ = axis;
    shapeChanged();
}

void MeshCollider::setMesh(std::vector<vec3> vertices, std::vector<uint32_t> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    shapeChanged();
}

}  // namespace zen
