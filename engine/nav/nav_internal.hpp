/*
 * Holds the mesh, the query that searches it and the crowd that moves agents over it, along with
 * the list of registered agents. An agent can be registered without being in the crowd; its
 * crowdIndex_ is then negative. place and unplace change that state, and requestTarget needs an
 * agent that has been placed.
 */
#pragma once
// Private to engine/nav: the Detour side of the navigation system.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"

namespace zen {

struct NavMeshSystem::Impl {
    struct MeshDeleter {
        void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    };

    NavMeshSystem& owner;
    // Declared before query and crowd, which keep raw pointers to it, so that it is destroyed
    // after them.
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    dtQueryFilter filter;
    int crowdCapacity = 64;
    // Largest agent radius the crowd is built for; paramsFor caps to it.
    float crowdRadius = 1.0f;
    bool needsBake = true;
    int polygons = 0;
    std::vector<NavMeshAgent*> agents;
    std::vector<float> straight;  // scratch for straight paths
    std::vector<dtPolyRef> polys;

    explicit Impl(NavMeshSystem& o) : owner(o) {}
    void ensureMesh();
    bool place(NavMeshAgent& a);        // puts the agent into the crowd at its transform
    void unplace(NavMeshAgent& a);
    void makeCrowd(int capacity);
    dtCrowdAgentParams paramsFor(const NavMeshAgent& a) const;
    bool requestTarget(NavMeshAgent& a);
    float remaining(const NavMeshAgent& a);
    bool nearest(const float* p, const float* extents, dtPolyRef& ref, float* out) const;
};

}  // namespace zen
