#include "engine/physics/shape_overlap.hpp"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

namespace zen::detail {

// Ericson, Real-Time Collision Detection, 5.1.5.
btScalar squaredDistanceToTriangle(const btVector3& p, const btVector3* t) {
    const btVector3 &a = t[0], &b = t[1], &c = t[2];
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return ap.length2();
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return bp.length2();
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).length2();
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return cp.length2();
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).length2();
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).length2();
    const btScalar denom = 1 / (va + vb + vc);
    return (p - (a + ab * (vb * denom) + ac * (vc * denom))).length2();
}

namespace {

// A sphere or a capsule: the points within `radius` of the segment from `p` to `q` (p == q for a sphere).
struct Rounded {
    btVector3 p, q;
    btScalar radius;
};

bool asRounded(const btCollisionShape& s, const btTransform& t, Rounded& out) {
    if (s.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        out = {t.getOrigin(), t.getOrigin(), static_cast<const btSphereShape&>(s).getRadius()};
        return true;
    }
    if (s.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto& c = static_cast<const btCapsuleShape&>(s);
        const btVector3 half = t.getBasis().getColumn(c.getUpAxis()) * c.getHalfHeight();
        out = {t.getOrigin() - half, t.getOrigin() + half, c.getRadius()};
        return true;
    }
    return false;
}

// Squared distance between the segments p1-q1 and p2-q2 (Ericson, Real-Time Collision Detection, 5.1.9).
btScalar segmentSegment2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    constexpr btScalar eps = SIMD_EPSILON;
    btScalar s = 0, t = 0;
    if (a <= eps && e <= eps) return r.length2();
    if (a <= eps) {
        t = std::clamp(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= eps) {
            s = std::clamp(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > eps ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

// Closed-form distances are exact up to rounding; keep a little of the slack back for it.
constexpr btScalar kSlackRounding = 1e-4f;
// GJK's distances are good to about its tolerance.
constexpr btScalar kSlackGjk = 1e-3f;

Touch fromDistance(btScalar distance, btScalar reach, btScalar keepBack) {
    const btScalar gap = distance - reach;
    return {gap <= 0, std::max(btScalar(0), std::fabs(gap) - keepBack)};
}

Touch sphereTouchesBox(const btVector3& center, btScalar radius, const btBoxShape& box, const btTransform& tb) {
    const btVector3 local = tb.invXform(center);
    const btVector3 half = box.getHalfExtentsWithMargin();
    btVector3 clamped = local;
    clamped.setMax(-half);
    clamped.setMin(half);
    const btScalar outside2 = (clamped - local).length2();
    if (outside2 > 0) return fromDistance(std::sqrt(outside2), radius, kSlackRounding);
    // The centre is inside: it must get out through the nearest face and then a radius further.
    const btVector3 in = half - local.absolute();
    return {true, std::max(btScalar(0), in[in.minAxis()] + radius - kSlackRounding)};
}

Touch convexTouch(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
    btGjkEpaSolver2::sResults result;
    // Distance works on the shapes without their margins; it fails when those already overlap.
    if (!btGjkEpaSolver2::Distance(&a, ta, &b, tb, tb.getOrigin() - ta.getOrigin(), result)) return {true, 0};
    const btScalar gap = result.distance - a.getMargin() - b.getMargin();
    if (gap <= 0) return {true, 0};  // how deep is not known without more work
    return {false, std::max(btScalar(0), gap - kSlackGjk)};
}

// How far past the other shape's bounds a mesh is searched when nothing touches: the slack it can give.
constexpr btScalar kMeshSearch = 0.25f;

// Walks the triangles of a static mesh near the other shape. A sphere learns its distance to them, so
// that its slack is known; any other shape stops at the first triangle it touches.
struct TriangleProbe : btTriangleCallback {
    const btConvexShape& shape;
    btTransform local;  // the shape in the mesh's frame
    bool rounded;
    Rounded r{};
    bool found = false;
    btScalar nearest2 = BT_LARGE_FLOAT;  // spheres: squared distance to the nearest triangle seen

    TriangleProbe(const btConvexShape& s, const btTransform& l) : shape(s), local(l) {
        rounded = asRounded(s, l, r) && r.p == r.q;
    }
    void processTriangle(btVector3* t, int, int) override {
        if (found && !rounded) return;
        if ((t[1] - t[0]).cross(t[2] - t[0]).length2() < SIMD_EPSILON * SIMD_EPSILON) return;  // never touches
        if (rounded) {
            nearest2 = std::min(nearest2, squaredDistanceToTriangle(r.p, t));
            found = nearest2 <= r.radius * r.radius;
            return;
        }
        btTriangleShape triangle(t[0], t[1], t[2]);
        triangle.setMargin(0);
        found = convexTouch(shape, local, triangle, btTransform::getIdentity()).touching;
    }
};

Touch meshTouch(const btConcaveShape& mesh, const btTransform& tm, const btConvexShape& other, const btTransform& to) {
    const btTransform local = tm.inverseTimes(to);
    btVector3 lo, hi;
    other.getAabb(local, lo, hi);
    TriangleProbe probe(other, local);
    if (!probe.rounded) {
        mesh.processAllTriangles(&probe, lo, hi);
        return {probe.found, 0};
    }
    const btVector3 search(kMeshSearch, kMeshSearch, kMeshSearch);
    mesh.processAllTriangles(&probe, lo - search, hi + search);
    if (probe.nearest2 >= BT_LARGE_FLOAT) return {false, kMeshSearch};
    // Touching: the nearest triangle stays within reach until the sphere has moved the difference.
    // Apart: a triangle outside the searched box is at least the search distance away.
    const Touch t = fromDistance(std::sqrt(probe.nearest2), probe.r.radius, kSlackRounding);
    return probe.found ? t : Touch{false, std::min(t.slack, kMeshSearch)};
}

}  // namespace

Touch shapesTouch(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb) {
    Rounded ra, rb;
    const bool roundA = asRounded(a, ta, ra), roundB = asRounded(b, tb, rb);
    if (roundA && roundB)
        return fromDistance(std::sqrt(segmentSegment2(ra.p, ra.q, rb.p, rb.q)), ra.radius + rb.radius, kSlackRounding);
    if (roundA && ra.p == ra.q && b.getShapeType() == BOX_SHAPE_PROXYTYPE)
        return sphereTouchesBox(ra.p, ra.radius, static_cast<const btBoxShape&>(b), tb);
    if (roundB && rb.p == rb.q && a.getShapeType() == BOX_SHAPE_PROXYTYPE)
        return sphereTouchesBox(rb.p, rb.radius, static_cast<const btBoxShape&>(a), ta);
    if (a.isConvex() && b.isConvex())
        return convexTouch(static_cast<const btConvexShape&>(a), ta, static_cast<const btConvexShape&>(b), tb);
    if (a.isConcave() && b.isConvex())
        return meshTouch(static_cast<const btConcaveShape&>(a), ta, static_cast<const btConvexShape&>(b), tb);
    if (b.isConcave() && a.isConvex())
        return meshTouch(static_cast<const btConcaveShape&>(b), tb, static_cast<const btConvexShape&>(a), ta);
    return {};  // two meshes: both static, which never meet
}

}  // namespace zen::detail
