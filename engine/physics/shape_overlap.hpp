#pragma once
// Private to engine/physics: whether two Bullet shapes placed in the world touch. Triggers ask this for
// every pair the broadphase keeps, so it builds no contact points: spheres, capsules and a sphere against
// a box are answered in closed form, other convex pairs by GJK, and a static triangle mesh by its
// triangles inside the other shape's bounds. Touching counts (distance 0 or less), as with Bullet's own
// contacts, margins included.
//
// With the answer comes a slack: how far the two shapes can move against each other, at the least,
// before the answer could change (the gap between them, or how deep they are in each other). 0 when it
// is not known cheaply.
#include <btBulletDynamicsCommon.h>

namespace zen::detail {

struct Touch {
    bool touching = false;
    btScalar slack = 0;
};

Touch shapesTouch(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb);

// Squared distance from `p` to the triangle `t`.
btScalar squaredDistanceToTriangle(const btVector3& p, const btVector3* t);

}  // namespace zen::detail
