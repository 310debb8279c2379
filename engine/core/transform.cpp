/*
 * Keeps local pose values as the source of truth and derives world values from them through the
 * parent chain. Local setters store a value and call markDirty(), and localToWorld() rebuilds the
 * cached matrix when it is next asked for. World setters convert into the parent's space first and
 * then store local values. Re-parenting and sibling order edit one of two lists: the parent's
 * children_ or, for a root, the scene's roots_.
 */
#include "engine/core/transform.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/world.hpp"

namespace zen {

Transform::Transform(GameObject& owner) : Object(owner.anchor()), owner_(&owner) {}

// The whole subtree is visited on each change, because version_ must rise for descendants even
// where their matrices are already stale.
void Transform::markDirty() {
    // Children inherit the change; stop early where a subtree is already dirty.
    dirty_ = true;
    ++version_;
    for (Transform* c : children_) c->markDirty();
}

void Transform::setLocalPosition(const vec3& p) {
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(const quat& r) {
    localRotation_ = glm::normalize(r);
    markDirty();
}
void Transform::setLocalScale(const vec3& s) {
    localScale_ = s;
    markDirty();
}

// Scale applies first, then rotation, then translation. With an unrotated parent at x = 1 and
// scale 2, a child at local x = 3 lands at 1 + 2 * 3 = 7.
const mat4& Transform::localToWorld() const {
    if (dirty_) {
        mat4 local = glm::translate(mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(mat4(1), localScale_);
        world_ = parent_ ? parent_->localToWorld() * local : local;
        dirty_ = false;
    }
    return world_;
}

vec3 Transform::position() const { return parent_ ? vec3(localToWorld()[3]) : localPosition_; }

// Built from the quaternions, not read off the matrix, where scale is mixed in.
quat Transform::rotation() const {
    quat r = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_) r = p->localRotation_ * r;
    return r;
}

// A per-axis product that ignores rotation between levels, so it is approximate when a rotated
// child sits under an unevenly scaled parent.
vec3 Transform::lossyScale() const {
    vec3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::setPosition(const vec3& p) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void Transform::setRotation(const quat& r) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * r : r);
}

void Transform::setPositionAndRotation(const vec3& p, const quat& r) {
    if (parent_) {
        localPosition_ = parent_->inverseTransformPoint(p);
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * r);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(r);
    }
    markDirty();
}

void Transform::translate(const vec3& delta, Space space) {
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(const vec3& eulerDegrees, Space space) {
    const quat q = math::euler(eulerDegrees);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::rotateAround(const vec3& point, const vec3& axis, float degrees) {
    const quat q = math::angleAxis(degrees, axis);
    setPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::lookAt(const vec3& target, const vec3& worldUp) {
    const vec3 d = target - position();
    if (glm::length(d) > 1e-6f) setRotation(math::lookRotation(d, worldUp));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Leaves parent_ as it was, so the caller has to set it afterwards.
void Transform::detachFromParent() {
    if (parent_) {
        std::erase(parent_->children_, this);
    } else {
        std::erase(owner_->scene().roots_, this);
    }
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->isChildOf(*this)) return;  // would make a cycle
    // The world pose is read before the links change, since these calls follow parent_.
    const vec3 p = position();
    const quat r = rotation();
    const vec3 s = lossyScale();
    detachFromParent();
    parent_ = newParent;
    if (parent_)
        parent_->children_.push_back(this);
    else
        owner_->scene().roots_.push_back(this);
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->inverseTransformPoint(p);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * r);
            const vec3 ps = parent_->lossyScale();
            // World scale 6 under a parent scale of 2 gives local 3; a zero parent axis cannot be
            // divided by, so the world value is kept there.
            localScale_ = vec3{ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z};
        } else {
            localPosition_ = p;
            localRotation_ = r;
            localScale_ = s;
        }
    }
    markDirty();
    // The new parent may be active where the old one was not, or the reverse.
    owner_->world().refreshActive(*owner_);
}

// Siblings may share a name, so a failed search below one match goes on to the next.
Transform* Transform::find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject().name() == head) {
            if (slash == std::string_view::npos) return c;
            if (Transform* deeper = c->find(path.substr(slash + 1))) return deeper;
        }
    }
    return nullptr;
}

size_t Transform::siblingsSize() const {
    return parent_ ? parent_->children_.size() : owner_->scene().roots_.size();
}

int Transform::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : owner_->scene().roots_;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : owner_->scene().roots_;
    // Removed first, so index counts the remaining siblings: moving A to 2 in A B C D gives B C A
    // D.
    std::erase(list, this);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

}  // namespace zen
