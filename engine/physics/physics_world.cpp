#include "engine/physics/physics_world.hpp"


#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/physics/physics_internal.hpp"
#include "engine/physics/shape_overlap.hpp"
#include "engine/platform/log.hpp"

namespace zen {

using detail::BodyRecord;
using detail::ColliderRecord;
using detail::ContactEvent;
using detail::ContactSide;
using detail::JointRecord;
using detail::RayHitRecord;
using detail::toBt;
using detail::toQuat;
using detail::toVec;
using detail::squaredDistanceToTriangle;

namespace {

uint64_t pairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

vec3 absScale(const Transform& t) { return glm::abs(t.lossyScale()); }

bool nearlyEqual(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

BodyRecord* bodyOf(const btCollisionObject* o) {
    if (o->getUserIndex() == detail::kBody) return static_cast<BodyRecord*>(o->getUserPointer());
    if (o->getUserIndex() == detail::kStandalone) return static_cast<ColliderRecord*>(o->getUserPointer())->body;
    return nullptr;
}

// Only triggers stand alone without a contact response (linkStandalone).
bool isTriggerObject(const btCollisionObject* o) {
    return o->getUserIndex() == detail::kStandalone && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

// The angle between two orientations, accurate for the tiny turns of one step.
btScalar turnBetween(const btQuaternion& from, const btQuaternion& to) {
    const btQuaternion d = to * from.inverse();
    const btScalar s = btVector3(d.x(), d.y(), d.z()).length();
    return 2 * std::atan2(s, std::fabs(d.w()));
}

// At the most how far a point within `reach` of the origin moved between the two poses.
btScalar travel(const btTransform& from, const btTransform& to, btScalar reach) {
    return (to.getOrigin() - from.getOrigin()).length() + turnBetween(from.getRotation(), to.getRotation()) * reach;
}

float boundOf(const btCollisionShape& shape) {
    btVector3 center;
    btScalar radius;
    shape.getBoundingSphere(center, radius);
    return center.length() + radius;
}

}  // namespace

// ---------------------------------------------------------------- set-up

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const BodyRecord* b0 = bodyOf(o0);
    const BodyRecord* b1 = bodyOf(o1);
    if (b0 && b0 == b1) return false;
    if ((o0->getUserIndex() == detail::kBody && b0->noSolids) || (o1->getUserIndex() == detail::kBody && b1->noSolids))
        return false;
    // As in common engines: triggers report when a body is involved; solids touch when one side is dynamic.
    if (isTriggerObject(o0) || isTriggerObject(o1)) return b0 || b1;
    const bool dyn0 = o0->getUserIndex() == detail::kBody && !b0->rb->isKinematic();
    const bool dyn1 = o1->getUserIndex() == detail::kBody && !b1->rb->isKinematic();
    return dyn0 || dyn1;
}

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(&Impl::nearCallback);
    // Static colliders are many and rarely move; their boxes are refreshed by hand when they do.
    dynamics.setForceUpdateAllAabbs(false);
    dynamics.setGravity(toBt(o.gravity()));
}

PhysicsWorld::Impl::~Impl() {
    for (auto& j : joints) destroyJointConstraint(*j);
    for (auto& b : bodies)
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
    for (auto& c : colliders)
        if (c->inWorld && c->object) dynamics.removeCollisionObject(c->object.get());
}

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the system (never in practice: the world tears objects down first) must not
    // reach back into it.
    for (auto& c : impl_->colliders) c->collider->record_ = nullptr;
    for (auto& b : impl_->bodies) {
        if (b->drawn) world_.drawnPoses().forget(b->rb->transform());
        b->rb->record_ = nullptr;
    }
    for (auto& j : impl_->joints) j->joint->record_ = nullptr;
}

void PhysicsWorld::setGravity(const vec3& g) {
    gravity_ = g;
    impl_->dynamics.setGravity(toBt(g));  // bodies with their own gravity off keep zero
}

size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.broadphasePairs = static_cast<size_t>(impl_->dynamics.getPairCache()->getNumOverlappingPairs());
    s.contactManifolds = static_cast<size_t>(impl_->dispatcher.getNumManifolds());
    s.contacts = impl_->pairs.size();
    for (const auto& [key, p] : impl_->triggerPairs) s.triggerPairs += p.reported ? 1 : 0;
    s.triggerTests = impl_->triggerTests;
    return s;
}

void PhysicsWorld::forEachCollider(const std::function<void(Collider&)>& fn) const {
    for (auto& c : impl_->colliders) fn(*c->collider);
}

// ---------------------------------------------------------------- registration

Rigidbody* PhysicsWorld::Impl::findBodyFor(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->record_) return rb;
    return nullptr;
}

void PhysicsWorld::Impl::markDirty(ColliderRecord& r) {
    r.dirty = true;
    anyDirty = true;
    if (r.body) markDirty(*r.body);
}

void PhysicsWorld::Impl::markDirty(BodyRecord& b) {
    b.dirty = true;
    anyDirty = true;
}

void PhysicsWorld::Impl::attach(ColliderRecord& r, BodyRecord* body) {
    if (r.body == body) return;
    unlinkCollider(r);
    if (r.body) {
        std::erase(r.body->colliders, &r);
        markDirty(*r.body);
    }
    r.body = body;
    if (body) body->colliders.push_back(&r);
    markDirty(r);
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.record_) return;
    auto rec = std::make_unique<ColliderRecord>();
    rec->collider = &c;
    rec->id = impl_->nextId++;
    rec->slot = impl_->colliders.size();
    c.record_ = rec.get();
    ColliderRecord& r = *rec;
    impl_->colliders.push_back(std::move(rec));
    Rigidbody* rb = impl_->findBodyFor(c);
    impl_->attach(r, rb ? rb->record_ : nullptr);
    impl_->markDirty(r);
}

void PhysicsWorld::Impl::dropPairsOf(const ColliderRecord& r, std::vector<ContactEvent>& exits) {
    struct Ended {
        uint64_t key;
        ColliderRecord* a;
        ColliderRecord* b;
        bool trigger;
    };
    std::vector<Ended> ended;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.a == &r || it->second.b == &r) {
            ended.push_back({it->first, it->second.a, it->second.b, false});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();) {
        if (it->second.a == &r || it->second.b == &r) {
            // A pair that never reported an enter has nothing to end. The trigger algorithms that still
            // hold the key go with the collider's object and find it gone.
            if (it->second.reported) ended.push_back({it->first, it->second.a, it->second.b, true});
            it = triggerPairs.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(ended.begin(), ended.end(), [](const Ended& x, const Ended& y) { return x.key < y.key; });
    for (const Ended& p : ended) {
        ContactEvent e{p.trigger ? ContactEvent::TriggerExit : ContactEvent::Exit, sideOf(*p.a), sideOf(*p.b)};
        // Only the side that stays in the world hears about it.
        e.silentA = p.a == &r;
        e.silentB = p.b == &r;
        exits.push_back(std::move(e));
    }
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    std::vector<ContactEvent> exits;
    impl_->dropPairsOf(*r, exits);
    impl_->unlinkCollider(*r);
    if (r->body) {
        std::erase(r->body->colliders, r);
        impl_->markDirty(*r->body);
    }
    c.record_ = nullptr;
    const size_t slot = r->slot;
    auto& list = impl_->colliders;
    if (slot + 1 != list.size()) {
        std::swap(list[slot], list.back());
        list[slot]->slot = slot;
    }
    list.pop_back();
    impl_->dispatch(exits);
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (!c.record_) return;
    ColliderRecord& r = *c.record_;
    // A trigger flag change moves the collider between its body's compound and a standalone object.
    impl_->unlinkCollider(r);
    impl_->markDirty(r);
}

void PhysicsWorld::addBody(Rigidbody& rb) {
    if (rb.record_) return;
    if (rb.mass_ <= 0 || !std::isfinite(rb.mass_)) {
        log::warn("rigid body on \"{}\" has mass {}; using 1", rb.gameObject().name(), rb.mass_);
        rb.mass_ = 1;
    }
    auto rec = std::make_unique<BodyRecord>();
    rec->rb = &rb;
    rec->physics = this;
    rec->slot = impl_->bodies.size();
    for (const Transform* t = rb.transform().parent(); t; t = t->parent()) ++rec->depth;
    rb.record_ = rec.get();
    BodyRecord& b = *rec;
    impl_->bodies.push_back(std::move(rec));
    impl_->orderDirty = true;
    // Colliders below that have no nearer body now move with this one.
    for (Collider* c : rb.gameObject().getComponentsInChildren<Collider>(true)) {
        if (!c->record_) continue;
        if (impl_->findBodyFor(*c) == &rb) impl_->attach(*c->record_, &b);
    }
    impl_->markDirty(b);
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    impl_->dropJointsOf(*b);
    impl_->unlinkBody(*b);
    for (auto& j : impl_->joints)
        if (j->a == b || j->b == b) {
            j->a = j->b = nullptr;
            j->dirty = true;
        }
    rb.velocity_ = toVec(b->body ? b->body->getLinearVelocity() : btVector3(0, 0, 0));
    rb.angularVelocity_ = toVec(b->body ? b->body->getAngularVelocity() : btVector3(0, 0, 0));
    rb.record_ = nullptr;
    if (b->drawn) world_.drawnPoses().forget(rb.transform());
    const std::vector<ColliderRecord*> orphans = b->colliders;
    for (ColliderRecord* r : orphans) {
        impl_->unlinkCollider(*r);
        r->body = nullptr;
    }
    b->colliders.clear();
    for (ColliderRecord* r : orphans) {
        Rigidbody* other = impl_->findBodyFor(*r->collider);
        impl_->attach(*r, other ? other->record_ : nullptr);
        impl_->markDirty(*r);
    }
    const size_t slot = b->slot;
    auto& list = impl_->bodies;
    if (slot + 1 != list.size()) {
        std::swap(list[slot], list.back());
        list[slot]->slot = slot;
    }
    std::erase(impl_->writebackOrder, b);
    list.pop_back();
    impl_->orderDirty = true;
}

void PhysicsWorld::bodyChanged(Rigidbody& rb, bool rebuild) {
    if (!rb.record_) return;
    if (rebuild)
        impl_->markDirty(*rb.record_);
    else
        impl_->applyBodyFlags(*rb.record_);
}

void PhysicsWorld::addJoint(CharacterJoint& j) {
    if (j.record_) return;
    auto rec = std::make_unique<JointRecord>();
    rec->joint = &j;
    j.record_ = rec.get();
    impl_->joints.push_back(std::move(rec));
    impl_->anyDirty = true;
}

void PhysicsWorld::removeJoint(CharacterJoint& j) {
    if (!j.record_) return;
    impl_->destroyJointConstraint(*j.record_);
    std::erase_if(impl_->joints, [&](const auto& r) { return r.get() == j.record_; });
    j.record_ = nullptr;
}

void PhysicsWorld::jointChanged(CharacterJoint& j) {
    if (!j.record_) return;
    impl_->destroyJointConstraint(*j.record_);
    j.record_->dirty = true;
    impl_->anyDirty = true;
}

// ---------------------------------------------------------------- geometry

btTransform PhysicsWorld::Impl::colliderWorld(const ColliderRecord& r) const {
    const Transform& t = r.collider->transform();
    return toBt(t.transformPoint(r.collider->center()), t.rotation());
}

btTransform PhysicsWorld::Impl::bodyFrame(const BodyRecord& b) const {
    const Transform& t = b.rb->transform();
    return toBt(t.position(), t.rotation());
}

btTransform PhysicsWorld::Impl::shapeWorld(const ColliderRecord& r) const {
    if (r.object) return r.object->getWorldTransform();
    if (r.body && r.body->body && r.childIndex >= 0) {
        const auto* compound = static_cast<const btCompoundShape*>(r.body->shape.get());
        return r.body->body->getWorldTransform() * compound->getChildTransform(r.childIndex);
    }
    return colliderWorld(r);
}

void PhysicsWorld::Impl::buildShape(ColliderRecord& r) {
    r.shape.reset();
    r.meshData.reset();
    const Collider& c = *r.collider;
    const vec3 s = absScale(c.transform());
    r.scale = s;
    const bool underBody = r.body != nullptr;
    switch (c.shape()) {
        case Collider::Shape::Box: {
            const vec3 size = static_cast<const BoxCollider&>(c).size();
            const btVector3 half = toBt(glm::max(glm::abs(size) * s * 0.5f, vec3{1e-4f}));
            auto box = std::make_unique<btBoxShape>(half);
            box->setMargin(std::min(0.04f, half.minAxis() == 0 ? 0.04f : half[half.minAxis()] * 0.2f));
            r.halfExtents = half;
            r.volume = 8 * half.x() * half.y() * half.z();
            r.minExtent = 2 * half[half.minAxis()];
            r.shape = std::move(box);
            break;
        }
        case Collider::Shape::Sphere: {
            const float radius = std::max(std::fabs(static_cast<const SphereCollider&>(c).radius()) *
                                              std::max({s.x, s.y, s.z}), 1e-4f);
            r.radius = radius;
            r.volume = 4.18879f * radius * radius * radius;
            r.minExtent = 2 * radius;
            r.shape = std::make_unique<btSphereShape>(radius);
            break;
        }
        case Collider::Shape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const int axis = cap.direction();
            const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            const float radius = std::max(std::fabs(cap.radius()) * across, 1e-4f);
            const float height = std::fabs(cap.height()) * s[axis];
            const float segment = std::max(0.0f, height - 2 * radius);
            r.radius = radius;
            r.halfSegment = segment * 0.5f;
            r.axis = axis;
            r.volume = 3.14159f * radius * radius * segment + 4.18879f * radius * radius * radius;
            r.minExtent = 2 * radius;
            if (axis == 0)
                r.shape = std::make_unique<btCapsuleShapeX>(radius, segment);
            else if (axis == 2)
                r.shape = std::make_unique<btCapsuleShapeZ>(radius, segment);
            else
                r.shape = std::make_unique<btCapsuleShape>(radius, segment);
            break;
        }
        case Collider::Shape::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            const auto& verts = mesh.vertices();
            const auto& idx = mesh.indices();
            r.meshVerts.clear();
            r.meshIndices.clear();
            for (const vec3& v : verts) {
                const vec3 p = v * s;
                r.meshVerts.insert(r.meshVerts.end(), {p.x, p.y, p.z});
            }
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                if (idx[i] >= verts.size() || idx[i + 1] >= verts.size() || idx[i + 2] >= verts.size()) continue;
                r.meshIndices.insert(r.meshIndices.end(),
                                     {static_cast<int>(idx[i]), static_cast<int>(idx[i + 1]), static_cast<int>(idx[i + 2])});
            }
            if (r.meshIndices.size() / 3 * 3 != idx.size())
                log::warn("mesh collider \"{}\": {} of {} indices dropped (out of range or not a multiple of 3)",
                          c.name(), idx.size() - r.meshIndices.size(), idx.size());
            if (r.meshIndices.empty()) {
                if (!verts.empty() || !idx.empty())
                    log::warn("mesh collider \"{}\" has no usable triangles; it is left out of the world", c.name());
                break;
            }
            btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
            for (size_t i = 0; i < r.meshVerts.size(); i += 3) {
                const btVector3 p(r.meshVerts[i], r.meshVerts[i + 1], r.meshVerts[i + 2]);
                lo.setMin(p);
                hi.setMax(p);
            }
            const btVector3 ext = hi - lo;
            r.volume = std::max(ext.x() * ext.y() * ext.z(), 1e-6f);
            r.minExtent = std::max(ext[ext.minAxis()], 0.01f);
            if (underBody) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (size_t i = 0; i < r.meshVerts.size(); i += 3)
                    hull->addPoint(btVector3(r.meshVerts[i], r.meshVerts[i + 1], r.meshVerts[i + 2]), false);
                hull->recalcLocalAabb();
                r.shape = std::move(hull);
            } else {
                r.meshData = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(r.meshIndices.size() / 3), r.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                    static_cast<int>(r.meshVerts.size() / 3), r.meshVerts.data(), 3 * static_cast<int>(sizeof(btScalar)));
                r.shape = std::make_unique<btBvhTriangleMeshShape>(r.meshData.get(), true);
            }
            break;
        }
    }
    r.bound = r.shape ? boundOf(*r.shape) : 0;
}

void PhysicsWorld::Impl::unlinkCollider(ColliderRecord& r) {
    if (r.object) {
        if (r.inWorld) dynamics.removeCollisionObject(r.object.get());
        r.object.reset();
    }
    r.inWorld = false;
    if (r.childIndex >= 0 && r.body) {
        // The compound still points at this shape: take the body out until it is rebuilt.
        unlinkBody(*r.body);
        markDirty(*r.body);
    }
    r.childIndex = -1;
}

void PhysicsWorld::Impl::linkStandalone(ColliderRecord& r) {
    if (!r.shape) return;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(r.shape.get());
    obj->setWorldTransform(colliderWorld(r));
    obj->setUserIndex(detail::kStandalone);
    obj->setUserPointer(&r);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (r.collider->isTrigger()) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // A sleeping body resting inside a trigger is still inside it.
        obj->setActivationState(DISABLE_DEACTIVATION);
    }
    if (r.body) flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    obj->setCollisionFlags(flags);
    r.lastPose = obj->getWorldTransform();
    r.object = std::move(obj);
    dynamics.addCollisionObject(r.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    r.inWorld = true;
    r.version = r.collider->transform().version();
}

void PhysicsWorld::Impl::unlinkBody(BodyRecord& b) {
    if (!b.inWorld) return;
    dropJointsOf(b);
    dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::applyBodyFlags(BodyRecord& b) {
    btRigidBody* body = b.body.get();
    if (!body) return;
    const Rigidbody& rb = *b.rb;
    const int c = rb.constraints();
    body->setLinearFactor(btVector3(c & RigidbodyConstraints::FreezePositionX ? 0 : 1,
                                    c & RigidbodyConstraints::FreezePositionY ? 0 : 1,
                                    c & RigidbodyConstraints::FreezePositionZ ? 0 : 1));
    body->setAngularFactor(btVector3(c & RigidbodyConstraints::FreezeRotationX ? 0 : 1,
                                     c & RigidbodyConstraints::FreezeRotationY ? 0 : 1,
                                     c & RigidbodyConstraints::FreezeRotationZ ? 0 : 1));
    if (rb.useGravity()) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(toBt(owner.gravity()));
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsWorld::Impl::rebuildBody(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    unlinkBody(b);
    const btTransform frame = bodyFrame(b);
    const btTransform toLocal = frame.inverse();

    b.solids.clear();
    std::vector<btTransform> local;
    btVector3 com(0, 0, 0);
    float volume = 0;
    float minExtent = BT_LARGE_FLOAT;
    for (ColliderRecord* r : b.colliders) {
        r->childIndex = -1;
        if (r->collider->isTrigger() || !r->shape) continue;
        b.solids.push_back(r);
        local.push_back(toLocal * colliderWorld(*r));
        const float v = std::max(r->volume, 1e-6f);
        com += local.back().getOrigin() * v;
        volume += v;
        minExtent = std::min(minExtent, r->minExtent);
    }
    b.noSolids = b.solids.empty();
    if (volume > 0) com /= volume;
    b.com = com;

    std::unique_ptr<btCollisionShape> shape;
    btVector3 inertia(0, 0, 0);
    float reach = 0;
    const float mass = rb.isKinematic() ? 0.0f : rb.mass();
    if (b.noSolids) {
        shape = std::make_unique<btSphereShape>(0.05f);  // keeps the body simulated; filtered out of every pair
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    } else {
        auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 4);
        for (size_t i = 0; i < b.solids.size(); ++i) {
            ColliderRecord& r = *b.solids[i];
            btTransform child = local[i];
            child.setOrigin(child.getOrigin() - com);
            compound->addChildShape(child, r.shape.get());
            reach = std::max(reach, child.getOrigin().length() + r.bound);
            r.childIndex = static_cast<int>(i);
            r.version = r.collider->transform().version();
            if (mass > 0) {
                // Each child's inertia about the common centre: rotated diagonal plus the parallel-axis term.
                const float m = mass * std::max(r.volume, 1e-6f) / volume;
                btVector3 ci;
                r.shape->calculateLocalInertia(m, ci);
                const btMatrix3x3& R = child.getBasis();
                const btVector3 d = child.getOrigin();
                for (int k = 0; k < 3; ++k) {
                    float rotated = 0;
                    for (int j = 0; j < 3; ++j) rotated += R[k][j] * R[k][j] * ci[j];
                    inertia[k] += rotated + m * (d.length2() - d[k] * d[k]);
                }
            }
        }
        shape = std::move(compound);
    }

    btTransform world = frame;
    world.setOrigin(frame * com);
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform = world;
        info.m_friction = 0.6f;
        info.m_restitution = 0.0f;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserIndex(detail::kBody);
        b.body->setUserPointer(&b);
        b.body->setLinearVelocity(toBt(rb.velocity_));
        b.body->setAngularVelocity(toBt(rb.angularVelocity_));
        if (rb.pendingForce_ != vec3{0}) b.body->applyCentralForce(toBt(rb.pendingForce_));
        if (rb.pendingTorque_ != vec3{0}) b.body->applyTorque(toBt(rb.pendingTorque_));
        rb.pendingForce_ = rb.pendingTorque_ = vec3{0};
    } else {
        b.body->setCollisionShape(shape.get());
        b.body->setMassProps(mass, inertia);
        b.body->setWorldTransform(world);
        b.body->setInterpolationWorldTransform(world);
    }
    b.shape = std::move(shape);  // the old shape goes only now that the body no longer points at it
    b.reach = reach;
    b.childMotion = 0;
    b.lastPose = world;
    b.body->updateInertiaTensor();

    int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic()) {
        b.body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
        b.body->setCcdMotionThreshold(0);
    } else {
        b.body->setCollisionFlags(flags);
        b.body->forceActivationState(ACTIVE_TAG);
        b.body->activate(true);
        // Small fast bodies (anything thrown or fired) would pass through thin walls in one step otherwise.
        if (!b.noSolids) {
            b.body->setCcdMotionThreshold(minExtent * 0.5f);
            b.body->setCcdSweptSphereRadius(minExtent * 0.4f);
        }
    }
    dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    applyBodyFlags(b);  // after adding: adding a body resets its gravity to the world's
    b.inWorld = true;
    b.version = rb.transform().version();
    b.dirty = false;
    for (auto& j : joints)
        if (j->a == &b || j->b == &b) j->dirty = true;
}

void PhysicsWorld::Impl::destroyJointConstraint(JointRecord& j) {
    if (j.constraint) {
        dynamics.removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
}

void PhysicsWorld::Impl::dropJointsOf(const BodyRecord& b) {
    for (auto& j : joints)
        if (j->constraint && (j->a == &b || j->b == &b)) {
            destroyJointConstraint(*j);
            j->dirty = true;
        }
}

void PhysicsWorld::Impl::buildJoint(JointRecord& j) {
    CharacterJoint& joint = *j.joint;
    Rigidbody* own = joint.gameObject().getComponent<Rigidbody>();
    Rigidbody* other = joint.connectedBody();
    j.a = own ? own->record_ : nullptr;
    j.b = other ? other->record_ : nullptr;
    if (!j.a || !j.b || j.a == j.b || !j.a->inWorld || !j.b->inWorld) return;  // waits for both bodies
    const Transform& t = joint.transform();
    const vec3 axis = math::normalizeSafe(t.transformDirection(joint.axis()));
    if (axis == vec3{0}) {
        log::warn("joint on \"{}\" has a zero axis; it is left out", joint.gameObject().name());
        j.dirty = false;
        return;
    }
    const vec3 helper = std::fabs(axis.y) < 0.9f ? math::up : math::right;
    const vec3 p = glm::normalize(glm::cross(axis, helper));
    const vec3 q = glm::cross(axis, p);
    // Bullet twists cone joints about the frame's X axis and turns hinges about its Z axis.
    btMatrix3x3 basis;
    if (joint.kind() == CharacterJoint::Kind::ConeTwist)
        basis.setValue(axis.x, p.x, q.x, axis.y, p.y, q.y, axis.z, p.z, q.z);
    else
        basis.setValue(p.x, q.x, axis.x, p.y, q.y, axis.y, p.z, q.z, axis.z);
    const btTransform frame(basis, toBt(t.transformPoint(joint.anchor())));
    const btTransform inA = j.a->body->getWorldTransform().inverse() * frame;
    const btTransform inB = j.b->body->getWorldTransform().inverse() * frame;
    if (joint.kind() == CharacterJoint::Kind::ConeTwist) {
        auto c = std::make_unique<btConeTwistConstraint>(*j.a->body, *j.b->body, inA, inB);
        c->setLimit(joint.swing1() * math::deg2rad, joint.swing2() * math::deg2rad, joint.twist() * math::deg2rad,
                    0.9f, 0.3f, 1.0f);
        j.constraint = std::move(c);
    } else {
        auto c = std::make_unique<btHingeConstraint>(*j.a->body, *j.b->body, inA, inB);
        c->setLimit(joint.low() * math::deg2rad, joint.high() * math::deg2rad);
        j.constraint = std::move(c);
    }
    dynamics.addConstraint(j.constraint.get(), true);
    j.dirty = false;
}

// ---------------------------------------------------------------- bringing Bullet up to date

void PhysicsWorld::Impl::flush() {
    if (!anyDirty && !orderDirty) return;
    anyDirty = false;
    for (auto& r : colliders) {
        if (!r->dirty) continue;
        r->dirty = false;
        unlinkCollider(*r);
        buildShape(*r);
        r->version = r->collider->transform().version();
        if (r->standalone())
            linkStandalone(*r);
        else
            markDirty(*r->body);
    }
    anyDirty = false;
    for (auto& b : bodies)
        if (b->dirty) rebuildBody(*b);
    for (auto& j : joints)
        if (j->dirty && !j->constraint) buildJoint(*j);
    if (orderDirty) {
        writebackOrder.clear();
        for (auto& b : bodies) writebackOrder.push_back(b.get());
        std::stable_sort(writebackOrder.begin(), writebackOrder.end(),
                         [](const BodyRecord* x, const BodyRecord* y) { return x->depth < y->depth; });
        orderDirty = false;
    }
}

void PhysicsWorld::Impl::syncTransforms() {
    for (BodyRecord* b : writebackOrder) {
        if (!b->inWorld || b->dirty) continue;
        const Transform& t = b->rb->transform();
        if (t.version() == b->version) continue;
        b->version = t.version();
        btTransform world = bodyFrame(*b);
        world.setOrigin(world * b->com);
        b->body->setWorldTransform(world);
        if (!b->rb->isKinematic()) {
            // Moved by hand: a teleport that keeps the velocity.
            b->body->setInterpolationWorldTransform(world);
            b->body->activate(true);
        }
        dynamics.updateSingleAabb(b->body.get());
    }
    for (auto& rp : colliders) {
        ColliderRecord& r = *rp;
        if (r.dirty) continue;
        const Transform& t = r.collider->transform();
        if (t.version() == r.version) continue;
        r.version = t.version();
        if (glm::any(glm::greaterThan(glm::abs(absScale(t) - r.scale), vec3{1e-5f}))) {
            markDirty(r);
            continue;
        }
        if (r.object) {
            r.object->setWorldTransform(colliderWorld(r));
            dynamics.updateSingleAabb(r.object.get());
        } else if (r.childIndex >= 0 && r.body && r.body->inWorld) {
            // A child collider that moved against its body (an animated bone).
            BodyRecord& b = *r.body;
            btTransform child = bodyFrame(b).inverse() * colliderWorld(r);
            child.setOrigin(child.getOrigin() - b.com);
            auto* compound = static_cast<btCompoundShape*>(b.shape.get());
            const btTransform& before = compound->getChildTransform(r.childIndex);
            if (!nearlyEqual(child, before)) {
                b.childMotion += travel(before, child, r.bound);
                b.reach = std::max(b.reach, child.getOrigin().length() + r.bound);
                compound->updateChildTransform(r.childIndex, child, true);
                dynamics.updateSingleAabb(b.body.get());
            }
        }
    }
    flush();
}

void PhysicsWorld::sync() {
    impl_->flush();
    impl_->syncTransforms();
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Impl::preStep(float dt) {
    for (BodyRecord* b : writebackOrder) {
        if (!b->inWorld) continue;
        btRigidBody& body = *b->body;
        Rigidbody& rb = *b->rb;
        if (rb.isKinematic()) {
            if (b->hasMovePosition || b->hasMoveRotation) {
                Transform& t = rb.transform();
                t.setPositionAndRotation(b->hasMovePosition ? b->movePosition : t.position(),
                                         b->hasMoveRotation ? b->moveRotation : t.rotation());
                b->hasMovePosition = b->hasMoveRotation = false;
                btTransform world = bodyFrame(*b);
                world.setOrigin(world * b->com);
                body.setWorldTransform(world);
                dynamics.updateSingleAabb(&body);
                b->version = t.version();
            }
            b->preVelocity = body.getLinearVelocity();
            continue;
        }
        btVector3 v = body.getLinearVelocity();
        btVector3 w = body.getAngularVelocity();
        if (rb.drag() > 0) v *= std::max(0.0f, 1.0f - rb.drag() * dt);
        if (rb.angularDrag() > 0) w *= std::max(0.0f, 1.0f - rb.angularDrag() * dt);
        // Frozen axes: no velocity along them, whatever game code set.
        v *= body.getLinearFactor();
        w *= body.getAngularFactor();
        body.setLinearVelocity(v);
        body.setAngularVelocity(w);
        b->pin = body.getWorldTransform().getOrigin();
        b->preVelocity = v;
    }
}

void PhysicsWorld::Impl::trackMotion() {
    triggerTests = 0;
    for (BodyRecord* b : writebackOrder) {
        if (!b->inWorld) continue;
        const btTransform& now = b->body->getWorldTransform();
        b->motion += travel(b->lastPose, now, b->reach) + b->childMotion;
        b->lastPose = now;
        b->childMotion = 0;
    }
    for (auto& r : colliders) {
        if (!r->object || !r->inWorld) continue;
        const btTransform& now = r->object->getWorldTransform();
        if (now.getOrigin() == r->lastPose.getOrigin() && now.getBasis() == r->lastPose.getBasis()) continue;
        r->motion += travel(r->lastPose, now, r->bound);
        r->lastPose = now;
    }
}

void PhysicsWorld::Impl::postStep() {
    DrawnPoses& drawn = owner.world_.drawnPoses();
    for (BodyRecord* b : writebackOrder) {
        Transform& t = b->rb->transform();
        if (!b->inWorld || b->rb->isKinematic()) {
            if (b->drawn) drawn.forget(t);
            b->drawn = false;
            continue;
        }
        btRigidBody& body = *b->body;
        // A sleeping body is written back only when a parent body moved its transform.
        if (!body.isActive() && t.version() == b->version) {
            if (b->drawn) drawn.forget(t);
            b->drawn = false;
            continue;
        }
        // What was drawn before this step, hand moves included, so that a teleport does not sweep.
        const vec3 beforePosition = t.position();
        const quat beforeRotation = t.rotation();
        const btVector3 lf = body.getLinearFactor();
        if (lf != btVector3(1, 1, 1)) {
            // Solver and integration leave a little drift on frozen axes; hold them exactly.
            btTransform world = body.getWorldTransform();
            btVector3 o = world.getOrigin();
            btVector3 v = body.getLinearVelocity();
            for (int k = 0; k < 3; ++k)
                if (lf[k] == 0) {
                    o[k] = b->pin[k];
                    v[k] = 0;
                }
            world.setOrigin(o);
            body.setWorldTransform(world);
            body.setInterpolationWorldTransform(world);
            body.setLinearVelocity(v);
        }
        const btTransform& world = body.getWorldTransform();
        const btQuaternion r = world.getRotation();
        const btVector3 origin = world.getOrigin() - quatRotate(r, b->com);
        t.setPositionAndRotation(toVec(origin), toQuat(r));
        b->version = t.version();
        for (ColliderRecord* c : b->solids) c->version = c->collider->transform().version();
        drawn.record(t, beforePosition, beforeRotation);
        b->drawn = true;
    }
}

ContactSide PhysicsWorld::Impl::sideOf(const ColliderRecord& r) const {
    ContactSide s;
    s.collider = r.collider;
    s.object = r.collider->gameObject();
    if (r.body) {
        s.body = r.body->rb;
        s.bodyObject = r.body->rb->gameObject();
    }
    return s;
}

ColliderRecord* PhysicsWorld::Impl::resolve(const btCollisionObject* o, int index) const {
    if (o->getUserIndex() == detail::kStandalone) return static_cast<ColliderRecord*>(o->getUserPointer());
    if (o->getUserIndex() != detail::kBody) return nullptr;
    const auto* b = static_cast<const BodyRecord*>(o->getUserPointer());
    if (b->solids.empty()) return nullptr;
    if (index >= 0 && static_cast<size_t>(index) < b->solids.size()) return b->solids[static_cast<size_t>(index)];
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

// ---------------------------------------------------------------- triggers

namespace {

// The algorithm Bullet keeps for a broadphase pair with a trigger on one side. It makes no contact
// points: each step it asks which colliders of the two objects touch and tells the world only what
// changed. It goes when the broadphase pair goes (the boxes part, or an object leaves the world), and
// then lets go of the pairs it held.
class TriggerPairAlgorithm final : public btCollisionAlgorithm {
public:
    TriggerPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, PhysicsWorld::Impl& impl)
        : btCollisionAlgorithm(ci), impl_(impl) {}
    ~TriggerPairAlgorithm() override {
        for (const uint64_t key : held_) impl_.triggerUntouch(key);
    }
    void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*, const btDispatcherInfo&,
                          btManifoldResult*) override {}  // the near callback calls update() instead
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray&) override {}

    void update(const btCollisionObject* o0, const btCollisionObject* o1);

private:
    struct Touch {
        uint64_t key;
        ColliderRecord* a;
        ColliderRecord* b;
    };
    PhysicsWorld::Impl& impl_;
    std::vector<uint64_t> held_;  // sorted: the pairs this one reports as touching
    // The last test's slack and how far each side had moved by then (see ColliderRecord::motion).
    bool tested_ = false;
    btScalar slack_ = 0;
    double seen0_ = 0, seen1_ = 0;

    static double motionOf(const btCollisionObject* o) {
        if (o->getUserIndex() == detail::kBody) return static_cast<const BodyRecord*>(o->getUserPointer())->motion;
        return static_cast<const ColliderRecord*>(o->getUserPointer())->motion;
    }

    // The colliders of one side with the shape and pose Bullet uses for them.
    template <class Fn>
    static void forEachPart(const btCollisionObject* o, Fn&& fn) {
        if (o->getUserIndex() == detail::kStandalone) {
            auto* r = static_cast<ColliderRecord*>(o->getUserPointer());
            fn(*r, *o->getCollisionShape(), o->getWorldTransform());
            return;
        }
        if (o->getUserIndex() != detail::kBody) return;
        const auto* b = static_cast<const BodyRecord*>(o->getUserPointer());
        if (b->noSolids) return;
        const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
        const btTransform& world = o->getWorldTransform();
        for (size_t i = 0; i < b->solids.size(); ++i)
            fn(*b->solids[i], *compound->getChildShape(static_cast<int>(i)),
               world * compound->getChildTransform(static_cast<int>(i)));
    }
};

void TriggerPairAlgorithm::update(const btCollisionObject* o0, const btCollisionObject* o1) {
    // Nothing can have started or stopped touching while the two have moved less than the slack: in a
    // crowd that stands in each other's triggers, that is most pairs on most steps.
    const double m0 = motionOf(o0), m1 = motionOf(o1);
    if (tested_ && (m0 - seen0_) + (m1 - seen1_) < slack_) return;
    tested_ = true;
    seen0_ = m0;
    seen1_ = m1;
    slack_ = BT_LARGE_FLOAT;
    thread_local std::vector<Touch> now;
    now.clear();
    forEachPart(o0, [&](ColliderRecord& a, const btCollisionShape& sa, const btTransform& ta) {
        forEachPart(o1, [&](ColliderRecord& b, const btCollisionShape& sb, const btTransform& tb) {
            if (!a.collider->isTrigger() && !b.collider->isTrigger()) return;
            const detail::Touch t = detail::shapesTouch(sa, ta, sb, tb);
            ++impl_.triggerTests;
            slack_ = std::min(slack_, t.slack);
            if (t.touching) now.push_back({pairKey(a.id, b.id), &a, &b});
        });
    });
    if (now.size() > 1)
        std::sort(now.begin(), now.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
    if (now.size() == held_.size() &&
        std::equal(now.begin(), now.end(), held_.begin(), [](const Touch& t, uint64_t k) { return t.key == k; }))
        return;  // the usual step: the same colliders touch as before
    size_t i = 0, j = 0;
    while (i < now.size() || j < held_.size()) {
        if (j == held_.size() || (i < now.size() && now[i].key < held_[j])) {
            impl_.triggerTouch(now[i].key, now[i].a, now[i].b);
            ++i;
        } else if (i == now.size() || held_[j] < now[i].key) {
            impl_.triggerUntouch(held_[j]);
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    held_.resize(now.size());
    for (size_t k = 0; k < now.size(); ++k) held_[k] = now[k].key;
}

}  // namespace

void PhysicsWorld::Impl::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!isTriggerObject(o0) && !isTriggerObject(o1)) {
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        return;
    }
    // A collider becomes or stops being a trigger only by leaving the world and coming back, so a pair
    // with a trigger has held this algorithm from its first step.
    // As Bullet's own callback: bodies a joint links (a ragdoll's bones) skip each other, and so do two
    // sleeping ones; the pair then keeps what it last found.
    if (!o0->isActive() && !o1->isActive()) return;
    if (!o0->checkCollideWith(o1) || !o1->checkCollideWith(o0)) return;
    Impl& impl = static_cast<Dispatcher&>(d).impl;
    if (!pair.m_algorithm) {
        btCollisionAlgorithmConstructionInfo ci(&d, 0);
        void* mem = d.allocateCollisionAlgorithm(sizeof(TriggerPairAlgorithm));
        pair.m_algorithm = new (mem) TriggerPairAlgorithm(ci, impl);
    }
    static_cast<TriggerPairAlgorithm*>(pair.m_algorithm)->update(o0, o1);
}

void PhysicsWorld::Impl::triggerTouch(uint64_t key, ColliderRecord* a, ColliderRecord* b) {
    auto [it, inserted] = triggerPairs.try_emplace(key, detail::TriggerPairState{a, b});
    ++it->second.touching;
    if (!it->second.queued) {
        it->second.queued = true;
        triggerChanged.push_back(key);
    }
}

void PhysicsWorld::Impl::triggerUntouch(uint64_t key) {
    const auto it = triggerPairs.find(key);
    if (it == triggerPairs.end()) return;  // dropped with a collider that left the world
    --it->second.touching;
    if (!it->second.queued) {
        it->second.queued = true;
        triggerChanged.push_back(key);
    }
}

// ---------------------------------------------------------------- contact reports

void PhysicsWorld::Impl::collectContacts() {
    ++stepNo;
    events.clear();
    auto velocityOf = [](const ColliderRecord* r) {
        return r->body && r->body->inWorld ? toVec(r->body->preVelocity) : vec3{0};
    };
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColliderRecord* a = resolve(m->getBody0(), pt.m_index0);
            ColliderRecord* b = resolve(m->getBody1(), pt.m_index1);
            if (!a || !b || a == b) continue;
            if (a->collider->isTrigger() || b->collider->isTrigger()) continue;  // never here: see nearCallback
            const uint64_t key = pairKey(a->id, b->id);
            auto [it, inserted] = pairs.try_emplace(key, detail::PairState{a, b, stepNo});
            ContactEvent::Type type;
            if (inserted) {
                type = ContactEvent::Enter;
            } else if (it->second.lastStep != stepNo) {
                it->second.lastStep = stepNo;
                type = ContactEvent::Stay;
            } else {
                continue;  // one report per pair and step, however many points
            }
            ContactEvent e{type, sideOf(*a), sideOf(*b)};
            e.point = toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            e.normalOnA = toVec(pt.m_normalWorldOnB);
            e.velocityA = velocityOf(a);
            e.velocityB = velocityOf(b);
            events.push_back(std::move(e));
        }
    }
    // Triggers: only the pairs whose touching changed since the last step, in a fixed order.
    std::sort(triggerChanged.begin(), triggerChanged.end());
    for (const uint64_t key : triggerChanged) {
        const auto it = triggerPairs.find(key);
        if (it == triggerPairs.end()) continue;
        detail::TriggerPairState& p = it->second;
        p.queued = false;
        if (p.touching > 0) {
            if (p.reported) continue;
            p.reported = true;
            events.push_back({ContactEvent::TriggerEnter, sideOf(*p.a), sideOf(*p.b)});
        } else {
            if (p.reported) events.push_back({ContactEvent::TriggerExit, sideOf(*p.a), sideOf(*p.b)});
            triggerPairs.erase(it);
        }
    }
    triggerChanged.clear();
    std::vector<uint64_t> ended;
    for (auto& [key, p] : pairs)
        if (p.lastStep != stepNo) ended.push_back(key);
    std::sort(ended.begin(), ended.end());
    for (uint64_t key : ended) {
        const detail::PairState p = pairs[key];
        pairs.erase(key);
        events.push_back({ContactEvent::Exit, sideOf(*p.a), sideOf(*p.b)});
    }
}

namespace {

// Each object hears a report once, even when the collider sits on the body's own object.
template <class Fn>
void forReceivers(const ContactSide& self, Fn&& fn) {
    GameObject* objects[2] = {self.object.get(), self.bodyObject.get()};
    if (objects[1] == objects[0]) objects[1] = nullptr;
    for (GameObject* g : objects) {
        if (!g || !g->alive()) continue;
        for (size_t i = 0; i < g->components().size(); ++i) {
            Component* c = g->components()[i].get();
            if (c->alive() && g->alive()) fn(*c);
        }
    }
}

void deliver(const ContactEvent& e, const ContactSide& self, const ContactSide& other, const vec3& normal,
             const vec3& relativeVelocity) {
    if (!self.collider) return;  // this side left the world
    if (e.type == ContactEvent::TriggerEnter || e.type == ContactEvent::TriggerExit) {
        Collider* otherCollider = other.collider.get();
        if (!otherCollider) return;
        forReceivers(self, [&](Component& c) {
            if (e.type == ContactEvent::TriggerEnter)
                HookCaller::triggerEnter(c, *otherCollider);
            else
                HookCaller::triggerExit(c, *otherCollider);
        });
        return;
    }
    Collision col;
    col.collider = other.collider.get();
    col.rigidbody = other.body.get();
    col.gameObject = other.bodyObject ? other.bodyObject.get() : other.object.get();
    col.point = e.point;
    col.normal = normal;
    col.relativeVelocity = relativeVelocity;
    forReceivers(self, [&](Component& c) {
        switch (e.type) {
            case ContactEvent::Enter: HookCaller::collisionEnter(c, col); break;
            case ContactEvent::Stay: HookCaller::collisionStay(c, col); break;
            default: HookCaller::collisionExit(c, col); break;
        }
    });
}

}  // namespace

void PhysicsWorld::Impl::dispatch(std::vector<ContactEvent>& list) {
    // Handlers may add, disable or destroy colliders; the list is ours and holds only weak references.
    for (const ContactEvent& e : list) {
        if (!e.silentA) deliver(e, e.a, e.b, e.normalOnA, e.velocityB - e.velocityA);
        if (!e.silentB) deliver(e, e.b, e.a, -e.normalOnA, e.velocityA - e.velocityB);
    }
}

void PhysicsWorld::fixedStep(float dt) {
    if (!(dt > 0)) return;
    sync();
    impl_->preStep(dt);
    impl_->trackMotion();
    impl_->dynamics.stepSimulation(dt, 0);
    impl_->postStep();
    impl_->collectContacts();
    // Reports raised while these go out are collected afresh in `events`; the two vectors trade places
    // each step and keep their room.
    std::vector<ContactEvent>& list = impl_->dispatching;
    list.swap(impl_->events);
    impl_->events.clear();
    impl_->dispatch(list);
    list.clear();
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::Impl::accepts(const ColliderRecord& r, uint32_t mask, QueryTriggers triggers) const {
    if (r.collider->isTrigger() && triggers == QueryTriggers::Ignore) return false;
    const int layer = r.collider->gameObject().layer();
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

bool PhysicsWorld::Impl::containsPoint(const ColliderRecord& r, const btVector3& worldPoint) const {
    const btVector3 p = shapeWorld(r).invXform(worldPoint);
    switch (r.collider->shape()) {
        case Collider::Shape::Box:
            return std::fabs(p.x()) < r.halfExtents.x() && std::fabs(p.y()) < r.halfExtents.y() &&
                   std::fabs(p.z()) < r.halfExtents.z();
        case Collider::Shape::Sphere: return p.length2() < r.radius * r.radius;
        case Collider::Shape::Capsule: {
            btVector3 q = p;
            q[r.axis] = std::max(0.0f, std::fabs(q[r.axis]) - r.halfSegment);
            return q.length2() < r.radius * r.radius;
        }
        case Collider::Shape::Mesh: return false;
    }
    return false;
}

RaycastHit PhysicsWorld::Impl::makeHit(const ColliderRecord& r, const btVector3& point, const btVector3& normal,
                                       float distance) const {
    RaycastHit h;
    h.point = toVec(point);
    h.normal = toVec(normal.length2() > 0 ? normal.normalized() : normal);
    h.distance = distance;
    h.collider = r.collider;
    h.rigidbody = r.body ? r.body->rb : nullptr;
    h.gameObject = h.rigidbody ? &h.rigidbody->gameObject() : &r.collider->gameObject();
    h.transform = &h.gameObject->transform();
    return h;
}

namespace {

// Broadphase candidates along a segment, into a vector the caller keeps.
struct CandidateCollector : btBroadphaseRayCallback {
    std::vector<const btCollisionObject*>& found;
    CandidateCollector(const btVector3& from, const btVector3& to, std::vector<const btCollisionObject*>& into)
        : found(into) {
        found.clear();
        const btVector3 delta = to - from;
        const btVector3 dir = delta.normalized();
        for (int k = 0; k < 3; ++k) m_rayDirectionInverse[k] = dir[k] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[k];
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = dir.dot(delta);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Segment o + t*d, t in [0, 1], against a sphere at the origin: the entering t, or a negative value.
float raySphere(const btVector3& o, const btVector3& d, float r) {
    const float a = d.length2();
    const float b = o.dot(d);
    const float c = o.length2() - r * r;
    const float disc = b * b - a * c;
    if (a <= 0 || disc < 0) return -1;
    return (-b - std::sqrt(disc)) / a;
}

// Exact segment tests in shape space; Bullet's convex casts are slower and a few millimetres off on round
// shapes. Returns false on a miss, else the fraction and the shape-space normal.
bool rayShape(const ColliderRecord& r, const btVector3& o, const btVector3& d, float& t, btVector3& n) {
    switch (r.collider->shape()) {
        case Collider::Shape::Sphere: {
            t = raySphere(o, d, r.radius);
            if (t < 0 || t > 1) return false;
            n = (o + d * t) / r.radius;
            return true;
        }
        case Collider::Shape::Box: {
            float lo = 0, hi = 1;
            int axis = -1;
            for (int k = 0; k < 3; ++k) {
                const float h = r.halfExtents[k];
                if (std::fabs(d[k]) < 1e-12f) {
                    if (std::fabs(o[k]) > h) return false;
                    continue;
                }
                float t1 = (-h - o[k]) / d[k], t2 = (h - o[k]) / d[k];
                if (t1 > t2) std::swap(t1, t2);
                if (t1 > lo) {
                    lo = t1;
                    axis = k;
                }
                hi = std::min(hi, t2);
                if (lo > hi) return false;
            }
            if (axis < 0) return false;  // started inside
            t = lo;
            n = btVector3(0, 0, 0);
            n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
            return true;
        }
        case Collider::Shape::Capsule: {
            const int ax = r.axis;
            float best = 2;
            // The side of the cylinder between the caps.
            btVector3 o2 = o, d2 = d;
            o2[ax] = 0;
            d2[ax] = 0;
            const float tc = raySphere(o2, d2, r.radius);
            if (tc >= 0 && tc <= 1 && std::fabs(o[ax] + d[ax] * tc) <= r.halfSegment) {
                best = tc;
                n = (o2 + d2 * tc) / r.radius;
            }
            for (const float side : {-1.0f, 1.0f}) {
                btVector3 c(0, 0, 0);
                c[ax] = side * r.halfSegment;
                const float ts = raySphere(o - c, d, r.radius);
                if (ts >= 0 && ts <= 1 && ts < best) {
                    best = ts;
                    n = (o - c + d * ts) / r.radius;
                }
            }
            if (best > 1) return false;
            t = best;
            return true;
        }
        case Collider::Shape::Mesh: return false;
    }
    return false;
}

}  // namespace

void PhysicsWorld::castRay(const vec3& origin, const vec3& direction, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers, bool all, std::vector<RaycastHit>& out) {
    out.clear();
    const vec3 dir = math::normalizeSafe(direction);
    if (dir == vec3{0} || !(maxDistance > 0)) return;
    const float length = std::min(maxDistance, kMaxRayLength);
    sync();
    const btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    CandidateCollector candidates(from, to, impl_->rayCandidates);
    impl_->broadphase.rayTest(from, to, candidates);

    std::vector<RayHitRecord>& hits = impl_->rayHits;
    hits.clear();
    float closest = 2;
    auto consider = [&](ColliderRecord& r) {
        if (!impl_->accepts(r, layerMask, triggers) || !r.shape || impl_->containsPoint(r, from)) return;
        float t;
        btVector3 n;
        if (r.collider->shape() == Collider::Shape::Mesh) {
            if (!r.object) return;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), r.object.get(),
                                            r.shape.get(), r.object->getWorldTransform(), cb);
            if (!cb.hasHit()) return;
            t = cb.m_closestHitFraction;
            n = cb.m_hitNormalWorld;
        } else {
            const btTransform world = impl_->shapeWorld(r);
            const btVector3 o = world.invXform(from);
            const btVector3 d = world.getBasis().transpose() * (to - from);
            if (!rayShape(r, o, d, t, n)) return;
            n = world.getBasis() * n;
        }
        if (all) {
            hits.push_back({&r, t, n});
        } else if (t < closest) {
            closest = t;
            hits.assign(1, {&r, t, n});
        }
    };
    for (const btCollisionObject* o : candidates.found) {
        if (o->getUserIndex() == detail::kStandalone) {
            consider(*static_cast<ColliderRecord*>(o->getUserPointer()));
        } else if (o->getUserIndex() == detail::kBody) {
            for (ColliderRecord* r : static_cast<const BodyRecord*>(o->getUserPointer())->solids) consider(*r);
        }
    }
    std::sort(hits.begin(), hits.end(), [](const RayHitRecord& x, const RayHitRecord& y) {
        return x.fraction != y.fraction ? x.fraction < y.fraction : x.rec->collider->serial() < y.rec->collider->serial();
    });
    out.reserve(hits.size());
    for (const RayHitRecord& h : hits)
        out.push_back(impl_->makeHit(*h.rec, from.lerp(to, h.fraction), h.normal, h.fraction * length));
}

std::optional<RaycastHit> PhysicsWorld::raycast(const vec3& origin, const vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) {
    std::vector<RaycastHit>& hits = impl_->singleHit;
    castRay(origin, direction, maxDistance, layerMask, triggers, false, hits);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const vec3& origin, const vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
    std::vector<RaycastHit> out;
    castRay(origin, direction, maxDistance, layerMask, triggers, true, out);
    return out;
}

void PhysicsWorld::raycastAll(std::vector<RaycastHit>& out, const vec3& origin, const vec3& direction,
                              float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    castRay(origin, direction, maxDistance, layerMask, triggers, true, out);
}

std::optional<RaycastHit> PhysicsWorld::linecast(const vec3& from, const vec3& to, uint32_t layerMask,
                                                 QueryTriggers triggers) {
    const float length = glm::length(to - from);
    if (!(length > 0)) return std::nullopt;
    return raycast(from, to - from, length, layerMask, triggers);
}

namespace {

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl& impl;
    uint32_t mask;
    QueryTriggers triggers;
    ColliderRecord* rec = nullptr;
    btVector3 point, normal;
    float fraction = 1;

    SweepCollector(const PhysicsWorld::Impl& i, uint32_t m, QueryTriggers q) : impl(i), mask(m), triggers(q) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kBody) return !static_cast<const BodyRecord*>(o->getUserPointer())->noSolids;
        if (o->getUserIndex() != detail::kStandalone) return false;
        return impl.accepts(*static_cast<const ColliderRecord*>(o->getUserPointer()), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const int index = r.m_localShapeInfo && r.m_hitCollisionObject->getUserIndex() == detail::kBody
                              ? r.m_localShapeInfo->m_triangleIndex
                              : -1;
        ColliderRecord* c = impl.resolve(r.m_hitCollisionObject, index);
        if (!c || !impl.accepts(*c, mask, triggers)) return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            fraction = r.m_hitFraction;
            rec = c;
            point = r.m_hitPointLocal;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        }
        return m_closestHitFraction;
    }
};

// Whether any triangle of a static mesh reaches into a sphere given in the mesh's own frame. The same
// answer as Bullet's sphere-triangle contacts (a triangle within the radius; degenerate ones never
// touch), without building a contact point for every triangle near the probe: next to a pillar or a
// ramp that was a hundred contacts per query, for an overlap that only asks yes or no. The first
// triangle that touches ends the walk.
bool sphereTouchesMesh(const ColliderRecord& r, const btVector3& center, btScalar radius) {
    const btScalar radius2 = radius * radius;
    const auto vertex = [&r](int i) {
        const size_t k = static_cast<size_t>(i) * 3;
        return btVector3(r.meshVerts[k], r.meshVerts[k + 1], r.meshVerts[k + 2]);
    };
    for (size_t i = 0; i + 2 < r.meshIndices.size(); i += 3) {
        const btVector3 t[3] = {vertex(r.meshIndices[i]), vertex(r.meshIndices[i + 1]), vertex(r.meshIndices[i + 2])};
        if ((t[1] - t[0]).cross(t[2] - t[0]).length2() < SIMD_EPSILON * SIMD_EPSILON) continue;
        if (squaredDistanceToTriangle(center, t) <= radius2) return true;
    }
    return false;
}

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& impl;
    const btCollisionObject* probe;
    uint32_t mask;
    QueryTriggers triggers;
    btVector3 center;
    btScalar radius;
    // Filled from needsCollision too (static meshes are answered there), which Bullet declares const; the
    // vector is the caller's, cleared here.
    std::vector<ColliderRecord*>& found;

    OverlapCollector(const PhysicsWorld::Impl& i, const btCollisionObject* p, uint32_t m, QueryTriggers q,
                     const btVector3& c, btScalar r, std::vector<ColliderRecord*>& into)
        : impl(i), probe(p), mask(m), triggers(q), center(c), radius(r), found(into) {
        found.clear();
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kBody) return !static_cast<const BodyRecord*>(o->getUserPointer())->noSolids;
        if (o->getUserIndex() != detail::kStandalone) return false;
        auto* rec = static_cast<ColliderRecord*>(o->getUserPointer());
        if (!impl.accepts(*rec, mask, triggers)) return false;
        if (o->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return true;
        // The broadphase matched boxes; a mesh whose bounds the sphere misses is out at once.
        const btVector3 local = o->getWorldTransform().invXform(center);
        btVector3 lo, hi;
        o->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 clamped = local;
        clamped.setMax(lo);
        clamped.setMin(hi);
        if ((clamped - local).length2() > radius * radius) return false;
        if (sphereTouchesMesh(*rec, local, radius) && std::find(found.begin(), found.end(), rec) == found.end())
            found.push_back(rec);
        return false;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const int index = probeFirst ? index1 : index0;
        ColliderRecord* c = impl.resolve(other, other->getUserIndex() == detail::kBody ? index : -1);
        if (c && impl.accepts(*c, mask, triggers) && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::sphereCast(const vec3& origin, float radius, const vec3& direction,
                                                   float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
    const vec3 dir = math::normalizeSafe(direction);
    if (dir == vec3{0} || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
    const float length = std::min(maxDistance, kMaxRayLength);
    sync();
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), toBt(origin));
    const btTransform to(btQuaternion::getIdentity(), toBt(origin + dir * length));
    SweepCollector cb(*impl_, layerMask, triggers);
    impl_->dynamics.convexSweepTest(&sphere, from, to, cb);
    if (!cb.rec) return std::nullopt;
    return impl_->makeHit(*cb.rec, cb.point, cb.normal, cb.fraction * length);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> out;
    overlapSphere(out, center, radius, layerMask, triggers);
    return out;
}

void PhysicsWorld::overlapSphere(std::vector<Collider*>& out, const vec3& center, float radius, uint32_t layerMask,
                                 QueryTriggers triggers) {
    out.clear();
    if (!(radius > 0)) return;
    sync();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapCollector cb(*impl_, &probe, layerMask, triggers, toBt(center), radius, impl_->overlapFound);
    impl_->dynamics.contactTest(&probe, cb);
    for (ColliderRecord* r : cb.found) out.push_back(r->collider);
    std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->serial() < b->serial(); });
}

}  // namespace zen
