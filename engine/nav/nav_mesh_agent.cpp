/*
 * Ties a component to its entry in the DetourCrowd that the navigation system owns. Enabling
 * registers the agent there, and a negative crowdIndex_ means it has no place in the crowd.
 * Setters store a valid value first and push it on only when such a place exists, so earlier
 * settings are kept. Queries on the crowd fall back to zero or false without one.
 */
#include "engine/nav/nav_mesh_agent.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/nav/nav_internal.hpp"
#include "engine/platform/log.hpp"

namespace zen {

NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::onEnable() { world().ensureSystem<NavMeshSystem>().addAgent(*this); }

void NavMeshAgent::onDisable() {
    if (system_) system_->removeAgent(*this);
}

void NavMeshAgent::paramsChanged() {
    if (!system_ || crowdIndex_ < 0) return;
    auto& im = system_->impl();
    const dtCrowdAgentParams p = im.paramsFor(*this);
    im.crowd->updateAgentParameters(crowdIndex_, &p);
}

void NavMeshAgent::setSpeed(float v) {
    // With 0 as the first argument, std::max turns NaN into 0 as well as negatives.
    speed_ = std::max(0.0f, v);
    paramsChanged();
}
void NavMeshAgent::setAcceleration(float v) {
    acceleration_ = std::max(0.0f, v);
    paramsChanged();
}
void NavMeshAgent::setRadius(float r) {
    // Negated so that NaN is refused along with zero and negative values.
    if (!(r > 0)) {
        log::warn("nav agent \"{}\": radius {} is not valid; keeping {}", gameObject().name(), r, radius_);
        return;
    }
    radius_ = r;
    paramsChanged();
}
void NavMeshAgent::setHeight(float h) {
    if (!(h > 0)) {
        log::warn("nav agent \"{}\": height {} is not valid; keeping {}", gameObject().name(), h, height_);
        return;
    }
    height_ = h;
    paramsChanged();
}

bool NavMeshAgent::setDestination(const vec3& target) {
    // Stored before any check, so even a call that returns false leaves a target for a later
    // warp() to request.
    destination_ = target;
    hasDestination_ = true;
    remainingValid_ = false;
    if (!system_) return false;
    auto& im = system_->impl();
    im.ensureMesh();
    if (crowdIndex_ < 0 && !im.place(*this)) return false;
    return im.requestTarget(*this);
}

float NavMeshAgent::remainingDistance() const {
    if (!system_ || crowdIndex_ < 0 || !hasDestination_) return 0;
    // Computed on the first read and then cached; a new destination clears the flag.
    if (!remainingValid_) {
        remaining_ = system_->impl().remaining(*this);
        remainingValid_ = true;
    }
    return remaining_;
}

bool NavMeshAgent::hasPath() const {
    if (!system_ || crowdIndex_ < 0) return false;
    const dtCrowdAgent* ag = system_->impl().crowd->getAgent(crowdIndex_);
    return ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0;
}

bool NavMeshAgent::pathPending() const {
    if (!system_ || crowdIndex_ < 0) return false;
    const unsigned char s = system_->impl().crowd->getAgent(crowdIndex_)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

void NavMeshAgent::stop() {
    stopped_ = true;
    if (!system_ || crowdIndex_ < 0) return;
    dtCrowdAgent* ag = system_->impl().crowd->getEditableAgent(crowdIndex_);
    // Clearing the actual, avoidance-adjusted and desired velocities together halts the agent
    // without a slow-down.
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    paramsChanged();
}

void NavMeshAgent::resume() {
    if (!stopped_) return;
    stopped_ = false;
    paramsChanged();
}

bool NavMeshAgent::warp(const vec3& position) {
    if (!system_) return false;
    auto& im = system_->impl();
    im.ensureMesh();
    im.unplace(*this);
    // place() is given only the agent, so the position must be on the transform first; if
    // placement fails, the object stays there.
    transform().setPosition(position);
    if (!im.place(*this)) return false;
    const float* p = im.crowd->getAgent(crowdIndex_)->npos;
    // A mesh point at height 2 with baseOffset_ 0.5 puts the origin at 2.5. The version is read
    // after this move, which marks it as the agent's own.
    transform().setPosition({p[0], p[1] + baseOffset_, p[2]});
    placedVersion_ = transform().version();
    if (hasDestination_) im.requestTarget(*this);
    return true;
}

vec3 NavMeshAgent::velocity() const {
    if (!system_ || crowdIndex_ < 0) return vec3{0};
    const float* v = system_->impl().crowd->getAgent(crowdIndex_)->vel;
    return {v[0], v[1], v[2]};
}

}  // namespace zen
