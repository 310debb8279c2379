/*
 * Declares the pose and the hierarchy links of one object. Local values are stored, while world
 * ones are computed on request by combining them with the ancestors' values, so moving a parent
 * carries its children along without rewriting their local values. A const read may refresh the
 * cached matrix, which is why world_ and dirty_ are mutable. Links change through setParent(),
 * which also keeps the scene's root list in step.
 */
#pragma once
// Position, rotation and scale of an object, relative to its parent, with the children in sibling order.
#include <string_view>
#include <vector>

#include "engine/base/ref.hpp"
#include "engine/math/math.hpp"

namespace zen {

class GameObject;

// Selects whose axes translate() and rotate() work along: the object's own or the world's.
enum class Space { Self, World };

class Transform : public Object {
public:
    explicit Transform(GameObject& owner);

    GameObject& gameObject() const { return *owner_; }

    vec3 localPosition() const { return localPosition_; }
    quat localRotation() const { return localRotation_; }
    vec3 localScale() const { return localScale_; }
    void setLocalPosition(const vec3& p);
    void setLocalRotation(const quat& r);
    void setLocalScale(const vec3& s);
    vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const vec3& degrees) { setLocalRotation(math::euler(degrees)); }

    vec3 position() const;
    quat rotation() const;
    vec3 lossyScale() const;
    void setPosition(const vec3& p);
    void setRotation(const quat& r);
    void setPositionAndRotation(const vec3& p, const quat& r);
    vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const vec3& degrees) { setRotation(math::euler(degrees)); }

    vec3 forward() const { return rotation() * math::forward; }
    vec3 right() const { return rotation() * math::right; }
    vec3 up() const { return rotation() * math::up; }
    void setForward(const vec3& f) { setRotation(math::lookRotation(f)); }

    const mat4& localToWorld() const;
    // Inverted afresh on each call; needs a non-zero scale on every axis up the parent chain.
    mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    vec3 transformPoint(const vec3& p) const { return vec3(localToWorld() * vec4(p, 1)); }
    vec3 inverseTransformPoint(const vec3& p) const { return vec3(worldToLocal() * vec4(p, 1)); }
    // Rotation alone: position and scale do not affect a direction, unlike transformPoint().
    vec3 transformDirection(const vec3& d) const { return rotation() * d; }
    vec3 inverseTransformDirection(const vec3& d) const { return glm::inverse(rotation()) * d; }

    void translate(const vec3& delta, Space space = Space::Self);
    void rotate(const vec3& eulerDegrees, Space space = Space::Self);
    void rotateAround(const vec3& point, const vec3& axis, float degrees);
    void lookAt(const vec3& target, const vec3& worldUp = math::up);

    Transform* parent() const { return parent_; }
    Transform& root();
    // Keeps the world pose by default, as re-parenting in an editor does.
    void setParent(Transform* newParent, bool worldPositionStays = true);
    bool isChildOf(const Transform& other) const;

    int childCount() const { return static_cast<int>(children_.size()); }
    // An index out of range throws std::out_of_range; a negative one wraps to a huge value and
    // throws as well.
    Transform& child(int index) const { return *children_.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path of names separated by '/'.
    Transform* find(std::string_view path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // With 4 siblings this asks for 3, which is the end of the list once this transform is taken
    // out.
    void setAsLastSibling() { setSiblingIndex(static_cast<int>(siblingsSize()) - 1); }
    void setAsFirstSibling() { setSiblingIndex(0); }

    // Bumped on every change of this transform or an ancestor; lets systems skip unchanged objects.
    uint64_t version() const { return version_; }

private:
    friend class GameObject;
    friend class World;
    friend class Scene;
    void markDirty();
    size_t siblingsSize() const;
    void detachFromParent();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    // Not owned: the scene's object list holds the objects these belong to.
    std::vector<Transform*> children_;
    vec3 localPosition_{0};
    // Identity rotation; GLM's constructor takes w first.
    quat localRotation_{1, 0, 0, 0};
    vec3 localScale_{1};
    mutable mat4 world_{1};
    mutable bool dirty_ = true;
    uint64_t version_ = 0;
};

}  // namespace zen
