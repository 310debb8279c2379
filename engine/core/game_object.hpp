/*
 * Holds an object's state and answers component look-ups, while World and Scene, as friends, drive
 * its lifetime. addComponent() builds the component and hands it to attach(), which stores it and
 * lets the World wake it. The look-ups walk components_ in order of attachment, pass over
 * destroyed ones and match by dynamic_cast, so asking for a base class also finds derived types.
 * The variants for parents and children repeat this along the transform links.
 */
#pragma once
// A named node of a scene: a transform, a tag, a render layer, an active flag and its components.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/transform.hpp"

namespace zen {

class Scene;

class GameObject : public Object {
public:
    GameObject(World& world, Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }
    // Sets the layer of this object and all its descendants.
    void setLayerRecursively(int layer);

    // The object's own switch, which may be on while an inactive ancestor keeps
    // activeInHierarchy() false.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    // Marked for destruction this frame (still readable until the frame ends).
    bool destroyPending() const { return destroyPending_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }
    World& world() const { return *world_; }

    // The returned reference is owned by this object; awake() and onEnable() may already have run
    // when it comes back.
    template <class T, class... Args> T& addComponent(Args&&... args);
    template <class T> T* getComponent() const;
    template <class T> std::vector<T*> getComponents() const;
    template <class T> T* getComponentInParent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    // Unfiltered, unlike the getComponent family: components flagged as destroyed can still be in
    // it.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Creates a child object (active, at the parent's origin).
    GameObject& addChild(std::string name);

private:
    friend class World;
    friend class Scene;
    Component& attach(std::unique_ptr<Component> component);
    template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    World* world_;
    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // Cached result of World::refreshActive(), which combines the own flag, the parent's state,
    // construction and scene loading. Setting it directly would skip the component callbacks.
    bool activeInHierarchy_ = false;
    bool everActive_ = false;
    bool destroyPending_ = false;
    // Holds activation back while a prefab or a scene is being built.
    bool inConstruction_ = false;
    // Index of this object in Scene::objects_, updated when a removal moves it into a freed slot;
    // -1 until the scene stores it.
    int32_t sceneSlot_ = -1;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ----

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "addComponent takes a Component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component));
    return ref;
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

// The search begins at this object even if it is inactive; ancestors count only while they are
// active.
template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        const GameObject& g = t->gameObject();
        if (!g.activeInHierarchy() && t != &transform_) continue;
        if (T* c = g.getComponent<T>()) return c;
    }
    return nullptr;
}

// Depth first, parent before children, siblings in order. Without includeInactive an inactive
// object cuts off its whole branch, which loses nothing since its descendants are inactive too.
// With firstOnly the walk ends at the first hit, so a caller that passes an empty list gets at
// most one entry.
template <class T>
void GameObject::collectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
        if (c->destroyed_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (const Transform* child : transform_.children()) {
        child->gameObject().collectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive, false);
    return out;
}

// Defined here because these bodies need the complete GameObject type.
template <class T> T* Component::getComponent() const { return owner_->getComponent<T>(); }
template <class T> T* Component::getComponentInParent() const { return owner_->getComponentInParent<T>(); }
template <class T> T* Component::getComponentInChildren(bool includeInactive) const {
    return owner_->getComponentInChildren<T>(includeInactive);
}

}  // namespace zen
