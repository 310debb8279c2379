#pragma once
// Private to engine/physics: the Bullet side of the components. Never include this from a public header.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/ref.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/joint.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

namespace zen::detail {

inline btVector3 toBt(const vec3& v) { return {v.x, v.y, v.z}; }
inline vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const quat& q) { return {q.x, q.y, q.z, q.w}; }
inline quat toQuat(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const vec3& p, const quat& r) { return btTransform(toBt(r), toBt(p)); }

// Stored in btCollisionObject::getUserIndex so a Bullet object leads back to its record.
enum ObjectKind : int { kStandalone = 1, kBody = 2 };

struct BodyRecord;

struct ColliderRecord {
    Collider* collider = nullptr;
    uint32_t id = 0;             // fresh each time the collider enters the world
    size_t slot = 0;             // index in Impl::colliders
    BodyRecord* body = nullptr;  // the body it moves with, or null when static
    int childIndex = -1;         // index in the body's compound, -1 when not a compound child
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::vector<btScalar> meshVerts;
    std::vector<int> meshIndices;
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers stand alone
    bool inWorld = false;
    bool dirty = true;
    uint64_t version = ~0ull;
    vec3 scale{1};
    // Shape-space dimensions, for the "does the ray start inside" test.
    btVector3 halfExtents{0, 0, 0};
    float radius = 0;
    float halfSegment = 0;  // capsule: half the length of the core segment
    int axis = 1;
    float volume = 0;
    float minExtent = 0;
    float bound = 0;  // radius around the shape's own origin that holds all of it
    // Standalone objects: how far any point of the shape has moved, at the most, since it entered the
    // world (summed step by step), and the pose it was last seen at. Trigger pairs skip their test while
    // the two sides together have moved less than the pair's slack.
    double motion = 0;
    btTransform lastPose = btTransform::getIdentity();

    bool standalone() const { return body == nullptr || collider->isTrigger(); }
};

struct JointRecord {
    CharacterJoint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyRecord* a = nullptr;
    BodyRecord* b = nullptr;
    bool dirty = true;
};

struct BodyRecord {
    Rigidbody* rb = nullptr;
    PhysicsWorld* physics = nullptr;
    size_t slot = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCollisionShape> shape;  // the compound, or a placeholder when there are no solids
    std::vector<ColliderRecord*> colliders;   // every collider attached, triggers included
    std::vector<ColliderRecord*> solids;      // compound children by index
    btVector3 com{0, 0, 0};                   // centre of mass in the object's (unscaled) local frame
    uint64_t version = ~0ull;
    int depth = 0;
    bool dirty = true;
    bool inWorld = false;
    bool noSolids = true;
    bool drawn = false;  // the world's DrawnPoses holds this body's last step
    btVector3 pin{0, 0, 0};
    btVector3 preVelocity{0, 0, 0};
    // As ColliderRecord::motion, for the whole compound. `reach` holds every child around the body's
    // origin; `childMotion` is what animated children moved against the body since the last step.
    double motion = 0;
    btTransform lastPose = btTransform::getIdentity();
    float reach = 0;
    float childMotion = 0;
    bool hasMovePosition = false, hasMoveRotation = false;
    vec3 movePosition{0};
    quat moveRotation{1, 0, 0, 0};
};

// Both sides of a contact as the receivers see them; Refs because handlers may destroy anything.
struct ContactSide {
    Ref<Collider> collider;
    Ref<GameObject> object;      // the collider's object
    Ref<GameObject> bodyObject;  // the body's object, null when static
    Ref<Rigidbody> body;
};

struct ContactEvent {
    enum Type { Enter, Stay, Exit, TriggerEnter, TriggerExit } type;
    ContactSide a, b;
    vec3 point{0};
    vec3 normalOnA{0};  // points from b towards a
    vec3 velocityA{0}, velocityB{0};
    bool silentA = false, silentB = false;  // that side left the world and hears nothing
};

// Two solid colliders in contact, found in Bullet's contact manifolds each step.
struct PairState {
    ColliderRecord* a;
    ColliderRecord* b;
    uint64_t lastStep;
};

// A trigger and a collider it overlaps. The trigger pair algorithms own the per-step test and report only
// when a pair starts or stops touching, so a crowd standing in each other's triggers costs no map work.
struct TriggerPairState {
    ColliderRecord* a;
    ColliderRecord* b;
    int touching = 0;       // algorithms that see the two touch (one, or none while a body is rebuilt)
    bool reported = false;  // an enter went out and no exit yet
    bool queued = false;    // in Impl::triggerChanged
};

// A collider a ray meets, before the hit is filled in: where along the segment (0..1) and the world normal.
struct RayHitRecord {
    ColliderRecord* rec;
    float fraction;
    btVector3 normal;
};

}  // namespace zen::detail

namespace zen {

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    // Pairs with a trigger go to the engine's own overlap test instead of Bullet's contact generation.
    struct Dispatcher : btCollisionDispatcher {
        Dispatcher(btCollisionConfiguration* c, Impl& i) : btCollisionDispatcher(c), impl(i) {}
        Impl& impl;
    } dispatcher{&config, *this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } filter;

    std::vector<std::unique_ptr<detail::ColliderRecord>> colliders;
    std::vector<std::unique_ptr<detail::BodyRecord>> bodies;
    std::vector<std::unique_ptr<detail::JointRecord>> joints;
    std::vector<detail::BodyRecord*> writebackOrder;  // dynamic bodies, parents before children
    bool orderDirty = true;
    bool anyDirty = false;
    uint32_t nextId = 1;
    uint64_t stepNo = 0;
    std::unordered_map<uint64_t, detail::PairState> pairs;
    std::unordered_map<uint64_t, detail::TriggerPairState> triggerPairs;
    std::vector<uint64_t> triggerChanged;  // keys whose touching count changed since the last report
    size_t triggerTests = 0;               // shape tests run by trigger pairs in the current step
    std::vector<detail::ContactEvent> events;
    std::vector<detail::ContactEvent> dispatching;  // the step's reports while they go out

    // Working space of the queries, kept so that a query allocates nothing once these have grown. Queries
    // call no component code, so one query never runs inside another.
    std::vector<const btCollisionObject*> rayCandidates;
    std::vector<detail::RayHitRecord> rayHits;
    std::vector<RaycastHit> singleHit;
    std::vector<detail::ColliderRecord*> overlapFound;

    // structure
    void flush();
    void syncTransforms();
    void buildShape(detail::ColliderRecord& r);
    void linkStandalone(detail::ColliderRecord& r);
    void unlinkCollider(detail::ColliderRecord& r);
    void rebuildBody(detail::BodyRecord& b);
    void unlinkBody(detail::BodyRecord& b);
    void buildJoint(detail::JointRecord& j);
    void dropJointsOf(const detail::BodyRecord& b);
    void destroyJointConstraint(detail::JointRecord& j);
    void applyBodyFlags(detail::BodyRecord& b);
    Rigidbody* findBodyFor(const Collider& c) const;
    void attach(detail::ColliderRecord& r, detail::BodyRecord* body);
    void markDirty(detail::ColliderRecord& r);
    void markDirty(detail::BodyRecord& b);

    // geometry
    btTransform colliderWorld(const detail::ColliderRecord& r) const;
    btTransform bodyFrame(const detail::BodyRecord& b) const;  // object pose without the centre of mass
    btTransform shapeWorld(const detail::ColliderRecord& r) const;  // what Bullet currently uses
    bool containsPoint(const detail::ColliderRecord& r, const btVector3& worldPoint) const;
    detail::ColliderRecord* resolve(const btCollisionObject* o, int index) const;
    bool accepts(const detail::ColliderRecord& r, uint32_t mask, QueryTriggers triggers) const;
    RaycastHit makeHit(const detail::ColliderRecord& r, const btVector3& point, const btVector3& normal,
                       float distance) const;

    // step
    void preStep(float dt);
    void trackMotion();
    void postStep();
    void collectContacts();
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
    void triggerTouch(uint64_t key, detail::ColliderRecord* a, detail::ColliderRecord* b);
    void triggerUntouch(uint64_t key);
    void dispatch(std::vector<detail::ContactEvent>& list);
    detail::ContactSide sideOf(const detail::ColliderRecord& r) const;
    void dropPairsOf(const detail::ColliderRecord& r, std::vector<detail::ContactEvent>& exits);
};

}  // namespace zen
