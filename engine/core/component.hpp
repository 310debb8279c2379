#pragma once
// Base of every behaviour. The engine calls the hooks below in the order of the frame (see World).
#include <functional>
#include <string>
#include <string_view>

#include "engine/base/ref.hpp"
#include "engine/time/routine.hpp"

namespace zen {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy: the component receives its hooks.
    bool isActiveAndEnabled() const { return live_; }
    bool started() const { return started_; }

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInParent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;

    // Delayed calls on scaled game time. They keep running while the component is disabled and end when
    // it is destroyed. A name lets cancelInvoke and isInvoking pick them out.
    void invoke(std::string_view name, std::function<void()> fn, double delay);
    void invokeRepeating(std::string_view name, std::function<void()> fn, double delay, double rate);
    void cancelInvoke();
    void cancelInvoke(std::string_view name);
    bool isInvoking(std::string_view name) const;
    bool isInvoking() const;

    // Routines stop when this component is disabled or destroyed.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

protected:
    // Hooks. Awake runs once when the object first becomes active; Start once before the first Update.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onGUI() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    virtual void onCollisionStay(const Collision& /*collision*/) {}
    virtual void onCollisionExit(const Collision& /*collision*/) {}

    // Engine components (colliders, renderers, sources) that must run even with Update-less bodies can
    // leave these alone; the flags let the world skip empty per-frame calls on hot lists.
    enum HookBits : unsigned {
        kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4, kGui = 8, kAllFrameHooks = 15
    };
    // Override to tell the world which per-frame hooks this type uses (default: all).
    virtual unsigned frameHooks() const { return kAllFrameHooks; }

private:
    friend class World;
    friend class GameObject;
    friend struct HookCaller;
    GameObject* owner_ = nullptr;
    unsigned hooks_ = kAllFrameHooks;
    bool enabled_ = true;
    bool live_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool pendingStart_ = false;
    int32_t liveSlot_ = -1;       // index in the world's list of live components
    int32_t registrySlot_ = -1;   // index in the world's registry for this type
};

// Lets engine systems (physics reports, the GUI pass) call the protected hooks.
struct HookCaller {
    static void triggerEnter(Component& c, Collider& other) { c.onTriggerEnter(other); }
    static void triggerExit(Component& c, Collider& other) { c.onTriggerExit(other); }
    static void collisionEnter(Component& c, const Collision& col) { c.onCollisionEnter(col); }
    static void collisionStay(Component& c, const Collision& col) { c.onCollisionStay(col); }
    static void collisionExit(Component& c, const Collision& col) { c.onCollisionExit(col); }
};

}  // namespace zen
