/*
 * Joins objects, components and scenes to the World that drives them. Scene::createObject takes
 * ownership of a new object and links it into the hierarchy before World::onObjectCreated decides
 * whether it is active; attach() does the same for a component before World::onComponentAttached.
 * Setters change their own flag or name first and then let the World work out the effects.
 * Component's timing and routine calls pass the component along as the owner.
 */
#include "engine/core/game_object.hpp"

#include "engine/core/scene.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"

namespace zen {

GameObject::GameObject(World& world, Scene& scene, std::string name)
    : world_(&world), scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    // The World moves the object between its name lists: it takes the old name as an argument and
    // reads the new one from name_, so name_ must already be changed.
    world_->onObjectRenamed(*this, old);
}

void GameObject::setLayerRecursively(int layer) {
    layer_ = layer;
    for (Transform* c : transform_.children()) c->gameObject().setLayerRecursively(layer);
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    world_->refreshActive(*this);
}

// The owner and the hook mask are set and the component is stored before the World hears of it,
// because onComponentAttached may call awake() at once, and awake() may use the owner or look up
// sibling components.
Component& GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    c.hooks_ = c.frameHooks();
    components_.push_back(std::move(component));
    world_->onComponentAttached(c);
    return c;
}

GameObject& GameObject::addChild(std::string name) { return scene_->createObject(std::move(name), &transform_); }

// ---- Component ----

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    owner_->world().refreshComponent(*this);
}

void Component::invoke(std::string_view name, std::function<void()> fn, double delay) {
    world().addInvoke(*this, name, std::move(fn), delay, 0, false);
}
void Component::invokeRepeating(std::string_view name, std::function<void()> fn, double delay, double rate) {
    world().addInvoke(*this, name, std::move(fn), delay, rate, true);
}
void Component::cancelInvoke() { world().cancelInvokes(*this, {}, true); }
void Component::cancelInvoke(std::string_view name) { world().cancelInvokes(*this, name, false); }
bool Component::isInvoking(std::string_view name) const { return world().hasInvoke(*this, name, false); }
bool Component::isInvoking() const { return world().hasInvoke(*this, {}, true); }

RoutineId Component::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(*this, id); }
void Component::stopAllRoutines() { world().stopRoutines(*this); }

// ---- Scene ----

Scene::Scene(World& world, std::string name, int buildIndex)
    : world_(&world), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

GameObject& Scene::createObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*world_, *this, std::move(name));
    GameObject& obj = *owned;
    obj.sceneSlot_ = static_cast<int32_t>(objects_.size());
    objects_.push_back(std::move(owned));
    if (parent && &parent->gameObject().scene() != this) {
        log::warn("object \"{}\" was given a parent from another scene; it stays a root", obj.name());
        parent = nullptr;
    }
    if (parent) {
        obj.transform_.parent_ = parent;
        parent->children_.push_back(&obj.transform_);
        obj.transform_.markDirty();
    } else {
        roots_.push_back(&obj.transform_);
    }
    // Done last, since refreshActive() reads the parent link to decide whether the new object
    // starts out active.
    world_->onObjectCreated(obj);
    return obj;
}

GameObject& Scene::instantiate(const Prefab& prefab, const vec3& position, const quat& rotation) {
    // While the scope is open new objects stay inactive, so awake() runs after the builder has
    // added components and children, not halfway through.
    World::ConstructionScope scope(*world_);
    GameObject& root = createObject(prefab.name + "(Clone)");
    root.transform().setPositionAndRotation(position, rotation);
    if (prefab.build) prefab.build(root);
    return root;
}

GameObject& Scene::instantiate(const Prefab& prefab, Transform* parent) {
    World::ConstructionScope scope(*world_);
    GameObject& root = createObject(prefab.name + "(Clone)", parent);
    if (prefab.build) prefab.build(root);
    return root;
}

// Returns the first match in storage order, which shifts when a removal moves the last object into
// the freed slot.
GameObject* Scene::findInScene(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name() == name) return o.get();
    return nullptr;
}

}  // namespace zen
