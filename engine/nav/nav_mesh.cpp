/*
 * Bakes static colliders into a one-tile navigation mesh, answers position and path queries on it,
 * and steers agents across it. bake collects triangles, runs them through Recast, hands the result
 * to Detour, then builds a crowd and puts the registered agents back in. navigate first passes
 * hand-made moves and braking to the crowd, then updates it, then copies positions back to the
 * transforms. The transform version saved after each copy is how the next call tells a hand-made
 * move from its own.
 */
#include "engine/nav/nav_mesh.hpp"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/game_object.hpp"
#include "engine/nav/nav_internal.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"

namespace zen {

namespace {

// Limits both the polygons in a path and the corners of its straightened form, so the scratch
// buffers are sized from it.
constexpr int kMaxPathPolys = 256;
constexpr unsigned short kWalkFlag = 1;

// World-space triangles of the static scenery, wound so that Recast sees the upward faces as floors.
struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;

    int addVertex(const vec3& p) {
        verts.insert(verts.end(), {p.x, p.y, p.z});
        return static_cast<int>(verts.size() / 3 - 1);
    }
    vec3 vertex(int i) const { return {verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]}; }
    // Adds a triangle facing away from `inside` (a solid's centre), or facing up when `inside` is null.
    void addTriangle(int a, int b, int c, const vec3* inside) {
        const vec3 pa = vertex(a), pb = vertex(b), pc = vertex(c);
        const vec3 n = glm::cross(pb - pa, pc - pa);
        // For a solid, the normal is compared with the direction from its centre to the triangle's
        // centroid; a negative dot means it points inwards, and swapping two corners turns it
        // round.
        const bool flip = inside ? glm::dot(n, (pa + pb + pc) / 3.0f - *inside) < 0 : n.y < 0;
        if (flip) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
    }
    // A box given by its centre and half extents in the local space of `toWorld`.
    void addBox(const mat4& toWorld, const vec3& center, const vec3& half) {
        int v[8];
        // Bits 0, 1 and 2 of i choose the side on x, y and z: i = 5 is +x, -y, +z.
        for (int i = 0; i < 8; ++i) {
            const vec3 corner = center + half * vec3{i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1};
            v[i] = addVertex(vec3(toWorld * vec4(corner, 1)));
        }
        const vec3 mid = vec3(toWorld * vec4(center, 1));
        // Each row walks round the edge of a face, so the triangles 0-1-2 and 0-2-3 cover it
        // without overlap. The rows don't share a winding; addTriangle settles that from the box
        // centre.
        static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            addTriangle(v[f[0]], v[f[1]], v[f[2]], &mid);
            addTriangle(v[f[0]], v[f[2]], v[f[3]], &mid);
        }
    }
};

bool bakesInto(const Collider& c, const Scene& scene) {
    if (c.isTrigger() || &c.gameObject().scene() != &scene) return false;
    const Rigidbody* rb = c.attachedRigidbody();
    // A body that physics moves would leave its baked shape behind, so only kinematic bodies and
    // colliders without a body count as scenery.
    if (rb && !rb->isKinematic()) return false;
    // An agent's own body moves with it; baking it would cut a hole where the agent stood.
    if (c.gameObject().getComponent<NavMeshAgent>()) return false;
    if (rb && rb->gameObject().getComponent<NavMeshAgent>()) return false;
    return true;
}

void addCollider(Geometry& g, const Collider& c) {
    const mat4& toWorld = c.transform().localToWorld();
    switch (c.shape()) {
        case Collider::Shape::Box:
            // A negative size would mirror the corners, so its absolute value is used.
            g.addBox(toWorld, c.center(), glm::abs(static_cast<const BoxCollider&>(c).size()) * 0.5f);
            break;
        case Collider::Shape::Sphere: {
            const float r = static_cast<const SphereCollider&>(c).radius();
            // Spheres and capsules are baked as their enclosing boxes, which makes their tops flat
            // and their footprint slightly too large.
            g.addBox(toWorld, c.center(), vec3{r});
            break;
        }
        case Collider::Shape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            vec3 half{cap.radius()};
            // direction is the index of the long axis. Radius 0.5 and height 2 along y give half
            // extents 0.5, 1, 0.5; a height below the diameter falls back to the radius.
            half[cap.direction()] = std::max(cap.height() * 0.5f, cap.radius());
            g.addBox(toWorld, c.center(), half);
            break;
        }
        case Collider::Shape::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            const auto& vs = mesh.vertices();
            const auto& is = mesh.indices();
            // Taken before the vertices are appended, since the mesh's indices count from its own
            // first vertex. Triangles with an index out of range are skipped below.
            const int base = static_cast<int>(g.verts.size() / 3);
            for (const vec3& v : vs) g.addVertex(vec3(toWorld * vec4(v + c.center(), 1)));
            // Mesh winding is not known here; each triangle counts with its upper side.
            for (size_t i = 0; i + 2 < is.size(); i += 3)
                if (is[i] < vs.size() && is[i + 1] < vs.size() && is[i + 2] < vs.size())
                    g.addTriangle(base + static_cast<int>(is[i]), base + static_cast<int>(is[i + 1]),
                                  base + static_cast<int>(is[i + 2]), nullptr);
            break;
        }
    }
}

}  // namespace

float NavPath::length() const {
    float sum = 0;
    for (size_t i = 1; i < corners.size(); ++i) sum += glm::length(corners[i] - corners[i - 1]);
    return sum;
}

NavMeshSystem::NavMeshSystem(World& world) : world_(world), impl_(std::make_unique<Impl>(*this)) {
    // Used by the path and position queries. The crowd has a filter of its own, which makeCrowd
    // must set to the same flags.
    impl_->filter.setIncludeFlags(kWalkFlag);
    impl_->filter.setExcludeFlags(0);
}

NavMeshSystem::~NavMeshSystem() {
    for (NavMeshAgent* a : impl_->agents) {
        // Agents may outlive the system, so their links to it are cut here.
        a->system_ = nullptr;
        a->crowdIndex_ = -1;
    }
}

bool NavMeshSystem::hasMesh() const { return impl_->mesh != nullptr; }
int NavMeshSystem::polygonCount() const { return impl_->polygons; }

void NavMeshSystem::sceneActivated(Scene& scene) { bake(scene); }

void NavMeshSystem::sceneUnloading(Scene&) {
    // Agents leave the crowd while it still exists, and the crowd and query go before the mesh
    // they point into. The agents stay registered, so the next bake can place them again.
    for (NavMeshAgent* a : impl_->agents) impl_->unplace(*a);
    impl_->crowd.reset();
    impl_->query.reset();
    impl_->mesh.reset();
    impl_->polygons = 0;
    impl_->needsBake = true;
}

void NavMeshSystem::Impl::ensureMesh() {
    if (needsBake) owner.bake();
}

bool NavMeshSystem::bake() { return bake(world_.activeScene()); }

bool NavMeshSystem::bake(Scene& scene) {
    Impl& im = *impl_;
    // Cleared before any work, so a scene that yields no mesh isn't baked again on each query.
    // Unloading a scene sets it again, and an explicit bake ignores it.
    im.needsBake = false;
    for (NavMeshAgent* a : im.agents) im.unplace(*a);
    im.crowd.reset();
    im.query.reset();
    im.mesh.reset();
    im.polygons = 0;

    Geometry geo;
    if (auto* physics = world_.system<PhysicsWorld>()) {
        physics->forEachCollider([&](Collider& c) {
            if (bakesInto(c, scene)) addCollider(geo, c);
        });
    }
    if (geo.tris.empty()) {
        log::debug("nav mesh: scene \"{}\" has no static colliders, so no mesh", scene.name());
        return false;
    }

    const NavBakeSettings& s = settings_;
    rcContext ctx(false);
    rcConfig cfg{};
    // The lower bounds keep the divisions by cs and ch below away from zero.
    cfg.cs = std::max(s.cellSize, 0.01f);
    cfg.ch = std::max(s.cellHeight, 0.01f);
    cfg.walkableSlopeAngle = s.maxSlope;
    // Sizes become whole cells, rounded to the cautious side: height and radius up, climb down.
    // With ch 0.2, a height of 1.9 is 9.5 cells and becomes 10, while a climb of 0.5 is 2.5 cells
    // and becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // A world area turned into a cell count: 2 square units at cs 0.25 are 32 cells.
    // mergeRegionArea is given in cells directly, so its world size changes with cs.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 400;
    // Detour accepts no more than six vertices per polygon.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    const int nverts = static_cast<int>(geo.verts.size() / 3);
    const int ntris = static_cast<int>(geo.tris.size() / 3);
    rcCalcBounds(geo.verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // Frees the Recast stages on each return path below, including the failures.
    struct Scratch {
        rcHeightfield* solid = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcContourSet* contours = rcAllocContourSet();
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        ~Scratch() {
            rcFreeHeightField(solid);
            rcFreeCompactHeightfield(chf);
            rcFreeContourSet(contours);
            rcFreePolyMesh(pmesh);
            rcFreePolyMeshDetail(dmesh);
        }
    } x;
    // Zero means not walkable, and marking changes just the triangles within the slope limit.
    // Steeper ones are still rasterized, so they act as obstacles.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    bool ok = rcCreateHeightfield(&ctx, *x.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
    if (ok) {
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geo.verts.data(), nverts, geo.tris.data(), ntris,
                                areas.data());
        ok = rcRasterizeTriangles(&ctx, geo.verts.data(), nverts, geo.tris.data(), areas.data(), ntris, *x.solid,
                                  cfg.walkableClimb);
    }
    if (ok) {
        // This filter has to precede the ledge filter, as it would otherwise undo that one's work.
        // It lets agents step over low obstacles such as kerbs.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *x.solid);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *x.solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *x.solid);
        // Each stage reads what the one before produced, and the chain stops at the first failure.
        // Erosion comes before the regions so that paths keep agentRadius away from walls.
        ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *x.solid, *x.chf) &&
             rcErodeWalkableArea(&ctx, cfg.walkableRadius, *x.chf) && rcBuildDistanceField(&ctx, *x.chf) &&
             rcBuildRegions(&ctx, *x.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
             rcBuildContours(&ctx, *x.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *x.contours) &&
             rcBuildPolyMesh(&ctx, *x.contours, cfg.maxVertsPerPoly, *x.pmesh) &&
             rcBuildPolyMeshDetail(&ctx, *x.pmesh, *x.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *x.dmesh);
    }
    if (!ok || x.pmesh->npolys == 0) {
        log::warn("nav mesh: scene \"{}\" has no walkable surface for an agent of radius {} and height {}",
                  scene.name(), s.agentRadius, s.agentHeight);
        return false;
    }
    for (int i = 0; i < x.pmesh->npolys; ++i) {
        // The flag is derived from the area, so it must be set before the next line resets that
        // area to 0.
        x.pmesh->flags[i] = x.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
        if (x.pmesh->areas[i] == RC_WALKABLE_AREA) x.pmesh->areas[i] = 0;
    }

    dtNavMeshCreateParams p{};
    p.verts = x.pmesh->verts;
    p.vertCount = x.pmesh->nverts;
    p.polys = x.pmesh->polys;
    p.polyAreas = x.pmesh->areas;
    p.polyFlags = x.pmesh->flags;
    p.polyCount = x.pmesh->npolys;
    p.nvp = x.pmesh->nvp;
    p.detailMeshes = x.dmesh->meshes;
    p.detailVerts = x.dmesh->verts;
    p.detailVertsCount = x.dmesh->nverts;
    p.detailTris = x.dmesh->tris;
    p.detailTriCount = x.dmesh->ntris;
    // These three are in world units, unlike the cell counts in cfg.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    rcVcopy(p.bmin, x.pmesh->bmin);
    rcVcopy(p.bmax, x.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        log::error("nav mesh: scene \"{}\": the mesh is too large for one tile ({} vertices)", scene.name(),
                   x.pmesh->nverts);
        return false;
    }
    im.mesh.reset(dtAllocNavMesh());
    // DT_TILE_FREE_DATA hands data to the mesh when init succeeds. After a failure it still
    // belongs to this function, which frees it.
    if (dtStatusFailed(im.mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        im.mesh.reset();
        log::error("nav mesh: scene \"{}\": Detour refused the baked mesh", scene.name());
        return false;
    }
    im.query.reset(dtAllocNavMeshQuery());
    // The second argument is the number of search nodes; a search that runs out of them ends with
    // a partial path.
    im.query->init(im.mesh.get(), 4096);
    im.polygons = x.pmesh->npolys;
    im.makeCrowd(im.crowdCapacity);
    // Needs the new crowd and query. Resetting warnedOffMesh_ allows one fresh warning per bake,
    // and destinations survive the rebake because they are stored in the agent.
    for (NavMeshAgent* a : im.agents) {
        a->warnedOffMesh_ = false;
        if (im.place(*a) && a->hasDestination_) im.requestTarget(*a);
    }
    log::info("nav mesh: scene \"{}\" baked, {} polygons", scene.name(), im.polygons);
    return true;
}

bool NavMeshSystem::Impl::nearest(const float* p, const float* extents, dtPolyRef& ref, float* out) const {
    ref = 0;
    if (!query) return false;
    // Detour reports success even when the box holds no polygon, so ref has to be tested as well.
    // The extents are half sizes.
    return dtStatusSucceed(query->findNearestPoly(p, extents, &filter, &ref, out)) && ref != 0;
}

std::optional<vec3> NavMeshSystem::samplePosition(const vec3& point, float maxDistance) {
    impl_->ensureMesh();
    // Written as a negation so that NaN is refused too.
    if (!(maxDistance > 0)) return std::nullopt;
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref;
    float out[3];
    if (!impl_->nearest(&point.x, ext, ref, out)) return std::nullopt;
    const vec3 p{out[0], out[1], out[2]};
    // The search box reaches further than maxDistance at its corners: with 1, an offset of (0.9,
    // 0.9, 0) is inside the box but about 1.27 away.
    if (glm::length(p - point) > maxDistance) return std::nullopt;
    return p;
}

NavPath NavMeshSystem::calculatePath(const vec3& from, const vec3& to) {
    impl_->ensureMesh();
    NavPath path;
    Impl& im = *impl_;
    const float ext[3] = {2, 4, 2};
    dtPolyRef startRef, endRef;
    float start[3], end[3];
    // If either end has no polygon within 2 units sideways and 4 up or down, the path comes back
    // without corners.
    if (!im.nearest(&from.x, ext, startRef, start) || !im.nearest(&to.x, ext, endRef, end)) return path;
    im.polys.resize(kMaxPathPolys);
    int npolys = 0;
    im.query->findPath(startRef, endRef, start, end, &im.filter, im.polys.data(), &npolys, kMaxPathPolys);
    if (npolys == 0) return path;
    // A goal that is cut off, or more than 256 polygons away, leaves the path ending on some other
    // polygon. The end is then moved to the point of that polygon closest to the goal.
    const bool partial = im.polys[static_cast<size_t>(npolys - 1)] != endRef;
    if (partial) im.query->closestPointOnPoly(im.polys[static_cast<size_t>(npolys - 1)], end, end, nullptr);
    im.straight.resize(kMaxPathPolys * 3);
    int count = 0;
    im.query->findStraightPath(start, end, im.polys.data(), npolys, im.straight.data(), nullptr, nullptr, &count,
                               kMaxPathPolys);
    for (int i = 0; i < count; ++i) path.corners.push_back({im.straight[3 * i], im.straight[3 * i + 1], im.straight[3 * i + 2]});
    path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return path;
}

// ---------------------------------------------------------------- crowd

void NavMeshSystem::Impl::makeCrowd(int capacity) {
    // Replacing the crowd makes the old agent indices meaningless, so callers reset crowdIndex_
    // first and add the agents again afterwards. Needs a mesh.
    crowd.reset(dtAllocCrowd());
    crowdCapacity = capacity;
    crowd->init(capacity, crowdRadius, mesh.get());
    // Filter 0 and avoidance set 0 are the ones paramsFor selects for each agent.
    dtQueryFilter* f = crowd->getEditableFilter(0);
    f->setIncludeFlags(kWalkFlag);
    f->setExcludeFlags(0);
    // Modest avoidance sampling: dozens of agents stay well inside a frame's budget.
    dtObstacleAvoidanceParams params = *crowd->getObstacleAvoidanceParams(0);
    params.velBias = 0.5f;
    params.adaptiveDivs = 5;
    params.adaptiveRings = 2;
    params.adaptiveDepth = 1;
    crowd->setObstacleAvoidanceParams(0, &params);
}

dtCrowdAgentParams NavMeshSystem::Impl::paramsFor(const NavMeshAgent& a) const {
    dtCrowdAgentParams p{};
    p.radius = std::min(a.radius(), crowdRadius);
    p.height = a.height();
    p.maxAcceleration = a.acceleration();
    // A stopped or braking agent keeps its target and path and merely gets no speed, so it can go
    // on without planning again.
    p.maxSpeed = a.stopped_ || a.braking_ ? 0.0f : a.speed();
    // Both ranges grow with the radius: 0.5 gives 6 for neighbours and 15 for path shortening.
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.separationWeight = 2.0f;
    p.queryFilterType = 0;
    p.userData = const_cast<NavMeshAgent*>(&a);
    return p;
}

// Returns true if the agent is in the crowd afterwards, including when it already was. The caller
// still has to request its target.
bool NavMeshSystem::Impl::place(NavMeshAgent& a) {
    if (a.crowdIndex_ >= 0) return true;
    if (!crowd) return false;
    // The crowd works with points on the ground: a transform at height 1 with a baseOffset of 1 is
    // looked up at height 0.
    const vec3 pos = a.transform().position() - vec3{0, a.baseOffset(), 0};
    const float ext[3] = {std::max(1.0f, a.radius() * 2), std::max(2.0f, a.height()), std::max(1.0f, a.radius() * 2)};
    dtPolyRef ref;
    float onMesh[3];
    // Saved before the lookup, so after a failure navigate waits for the transform to change
    // before trying again.
    a.placedVersion_ = a.transform().version();
    if (!nearest(&pos.x, ext, ref, onMesh)) {
        if (!a.warnedOffMesh_) {
            log::warn("nav agent \"{}\" at ({:.2f}, {:.2f}, {:.2f}) is not on the nav mesh; it stays put",
                      a.gameObject().name(), pos.x, pos.y, pos.z);
            a.warnedOffMesh_ = true;
        }
        return false;
    }
    if (a.radius() > crowdRadius) log::warn("nav agent \"{}\": radius {} is above the crowd's {}", a.gameObject().name(), a.radius(), crowdRadius);
    const dtCrowdAgentParams params = paramsFor(a);
    int idx = crowd->addAgent(onMesh, &params);
    if (idx < 0) {
        // Full: a crowd cannot grow in place, so make a bigger one and move everyone over.
        std::vector<std::pair<NavMeshAgent*, vec3>> placed;
        // Positions are read here because makeCrowd destroys the old crowd. The agent being placed
        // has a negative index and is passed over.
        for (NavMeshAgent* other : agents)
            if (other->crowdIndex_ >= 0) {
                const float* p = crowd->getAgent(other->crowdIndex_)->npos;
                placed.push_back({other, {p[0], p[1], p[2]}});
                other->crowdIndex_ = -1;
            }
        makeCrowd(crowdCapacity * 2);
        for (auto& [other, p] : placed) {
            const dtCrowdAgentParams op = paramsFor(*other);
            other->crowdIndex_ = crowd->addAgent(&p.x, &op);
            // The new crowd knows no targets, so each moved agent asks for its path again.
            if (other->hasDestination_) requestTarget(*other);
        }
        idx = crowd->addAgent(onMesh, &params);
        if (idx < 0) return false;
    }
    a.crowdIndex_ = idx;
    a.remainingValid_ = false;
    return true;
}

// Takes the agent out of the crowd but leaves it registered with its destination, so place can
// bring it back. Without a crowd it just resets the index.
void NavMeshSystem::Impl::unplace(NavMeshAgent& a) {
    if (a.crowdIndex_ >= 0 && crowd) crowd->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
    a.remainingValid_ = false;
}

bool NavMeshSystem::Impl::requestTarget(NavMeshAgent& a) {
    if (a.crowdIndex_ < 0) return false;
    const float ext[3] = {2, 4, 2};
    dtPolyRef ref;
    float target[3];
    // With no polygon near the destination, the crowd keeps whatever target it had and the caller
    // gets false.
    if (!nearest(&a.destination_.x, ext, ref, target)) return false;
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
    a.remainingValid_ = false;
    // A followed target moves a little every frame. Sliding the end of the current path there is far cheaper
    // than planning anew, and planning every frame would never let a long path finish.
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0 &&
        dtVdist(target, ag->targetPos) < 1.0f) {
        // The slide can stop short, at a wall for instance. It counts when the corridor's end is
        // within 0.1 of the target horizontally (0.01 squared); otherwise the code falls through
        // to a new request.
        if (ag->corridor.moveTargetPosition(target, query.get(), &filter) &&
            dtVdist2DSqr(ag->corridor.getTarget(), target) < 0.01f) {
            dtVcopy(ag->targetPos, ag->corridor.getTarget());
            ag->targetRef = ag->corridor.getLastPoly();
            return true;
        }
    }
    if ((ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) &&
        ag->targetRef == ref) {
        // The plan under way already leads to this polygon, so changing the end point is enough
        // and the search keeps its progress.
        dtVcopy(ag->targetPos, target);
        return true;
    }
    return crowd->requestMoveTarget(a.crowdIndex_, ref, target);
}

// Length of the route still ahead, measured along the corners of the current corridor. Gives 0 for
// an agent without a destination, outside the crowd, or whose target has failed.
float NavMeshSystem::Impl::remaining(const NavMeshAgent& a) {
    if (a.crowdIndex_ < 0 || !a.hasDestination_) return 0;
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    switch (ag->targetState) {
        case DT_CROWDAGENT_TARGET_VALID: break;
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
        // No finished route yet, so the straight-line distance serves as a lower estimate.
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH: return dtVdist(ag->npos, ag->targetPos);
        default: return 0;
    }
    const dtPathCorridor& c = ag->corridor;
    if (c.getPathCount() == 0) return 0;
    // Shares its buffer with calculatePath, so a result left there doesn't survive a call to
    // either.
    straight.resize(kMaxPathPolys * 3);
    int count = 0;
    query->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), straight.data(), nullptr, nullptr,
                            &count, kMaxPathPolys);
    float sum = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < count; ++i) {
        sum += dtVdist(prev, &straight[3 * i]);
        prev = &straight[3 * i];
    }
    return sum;
}

void NavMeshSystem::addAgent(NavMeshAgent& a) {
    a.system_ = this;
    a.slot_ = impl_->agents.size();
    impl_->agents.push_back(&a);
    a.warnedOffMesh_ = false;
    // Without a crowd the agent is merely registered; the next successful bake places it.
    if (impl_->crowd && impl_->place(a) && a.hasDestination_) impl_->requestTarget(a);
}

void NavMeshSystem::removeAgent(NavMeshAgent& a) {
    if (a.system_ != this) return;
    impl_->unplace(a);
    auto& list = impl_->agents;
    const size_t slot = a.slot_;
    if (slot < list.size() && list[slot] == &a) {
        // The last agent fills the gap and takes over its slot number, which avoids shifting the
        // list: removing slot 1 of 4 moves the agent from slot 3 to slot 1. The order changes, so
        // this mustn't run while a loop walks the list.
        list[slot] = list.back();
        list[slot]->slot_ = slot;
        list.pop_back();
    }
    a.system_ = nullptr;
}

void NavMeshSystem::navigate(float dt) {
    Impl& im = *impl_;
    if (im.agents.empty()) return;
    im.ensureMesh();
    if (!im.crowd || !(dt > 0)) return;
    for (NavMeshAgent* a : im.agents) {
        Transform& t = a->transform();
        if (a->crowdIndex_ < 0) {
            // Off the mesh: try again only once it has been moved.
            if (t.version() != a->placedVersion_ && im.place(*a) && a->hasDestination_) im.requestTarget(*a);
            continue;
        }
        // The version differs from the one saved after the last write, so something else changed
        // the transform. Only a shift of more than 0.001 from the crowd's position counts as a
        // move.
        if (t.version() != a->placedVersion_) {
            const float* p = im.crowd->getAgent(a->crowdIndex_)->npos;
            const vec3 there = t.position() - vec3{0, a->baseOffset(), 0};
            if (glm::length(there - vec3{p[0], p[1], p[2]}) > 1e-3f) {
                a->warp(t.position());  // moved by hand
                continue;
            }
        }
        // Brake once within the stopping distance; the acceleration limit carries the agent a little
        // further in, as a walking body would.
        bool brake = false;
        if (a->hasDestination_ && a->stoppingDistance() > 0) {
            const dtCrowdAgent* ag = im.crowd->getAgent(a->crowdIndex_);
            // The direct distance can't exceed the route's length, so this cheap test spares most
            // agents the route measurement. The route decides in the end: a goal just behind a
            // wall is near but not yet reached.
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && dtVdist(ag->npos, ag->targetPos) <= a->stoppingDistance())
                brake = im.remaining(*a) <= a->stoppingDistance();
        }
        // Parameters are sent when braking starts or ends; the latter happens when the goal moves
        // out of range again.
        if (brake != a->braking_) {
            a->braking_ = brake;
            const dtCrowdAgentParams params = im.paramsFor(*a);
            im.crowd->updateAgentParameters(a->crowdIndex_, &params);
        }
    }
    im.crowd->update(dt, nullptr);
    for (NavMeshAgent* a : im.agents) {
        // The positions have just changed, so the cached remaining distance no longer holds.
        a->remainingValid_ = false;
        if (a->crowdIndex_ < 0) continue;
        const dtCrowdAgent* ag = im.crowd->getAgent(a->crowdIndex_);
        Transform& t = a->transform();
        const vec3 pos{ag->npos[0], ag->npos[1] + a->baseOffset(), ag->npos[2]};
        const vec3 flat{ag->vel[0], 0, ag->vel[2]};
        // Height is left out so the agent turns without tilting on slopes. At 0.1 or slower the
        // direction of travel is too unsteady to face, and the rotation stays as it is.
        if (a->updateRotation() && glm::length(flat) > 0.1f) {
            const quat target = math::lookRotation(flat);
            // angularSpeed is in degrees per second: 120 with a dt of 0.02 allows 2.4 degrees in
            // this step.
            t.setPositionAndRotation(pos, math::rotateTowards(t.rotation(), target, a->angularSpeed() * dt));
        } else {
            t.setPosition(pos);
        }
        // Must follow the write above, or the next call would take this step for a move by hand.
        a->placedVersion_ = t.version();
    }
}

}  // namespace zen
