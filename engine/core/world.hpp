#pragma once
// The world runs the frame loop over the active scene and the persistent scene, owns the clocks, input,
// randomness and services, and keeps the registries that make look-ups by type and name cheap.
//
// One frame: input edges -> fixed steps (FixedUpdate, physics, contact reports) -> Start for newly enabled
// components -> Update -> delayed calls and routines -> navigation -> animation -> LateUpdate -> 3D render
// -> UI -> immediate-mode GUI -> end of frame (destructions, then a pending scene switch).
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/drawn_poses.hpp"
#include "engine/base/event.hpp"
#include "engine/core/event_hub.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/math/random.hpp"
#include "engine/platform/clock.hpp"
#include "engine/platform/services.hpp"
#include "engine/time/time.hpp"

namespace zen {

// Engine subsystems (physics, navigation, animation, audio, rendering, UI) plug into the frame here.
class System {
public:
    virtual ~System() = default;
    virtual void fixedStep(float /*dt*/) {}
    virtual void navigate(float /*dt*/) {}
    virtual void animate(float /*dt*/) {}
    virtual void render() {}
    virtual void drawUi() {}
    virtual void drawGui() {}
    virtual void endFrame() {}
    virtual void sceneActivated(Scene& /*scene*/) {}
    virtual void sceneUnloading(Scene& /*scene*/) {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Runs one frame. `realDt` is the real time since the last frame in seconds.
    void step(float realDt);

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    AppServices& app() { return *app_; }
    void setApp(std::shared_ptr<AppServices> app) { app_ = std::move(app); }
    LocalClock& clock() { return *clock_; }
    void setClock(std::shared_ptr<LocalClock> clock) { clock_ = std::move(clock); }

    // Where physics bodies are drawn between fixed steps (physics records, the renderer reads).
    DrawnPoses& drawnPoses() { return drawnPoses_; }

    template <class T, class... Args> T& addSystem(Args&&... args);
    template <class T> T* system() const;
    // The system of this type, made with its default constructor (World&) the first time it is asked for.
    // Components use it so that a scene works without set-up; the app adds systems with other backends first.
    template <class T> T& ensureSystem();

    // ---- objects ----
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    GameObject& instantiate(const Prefab& prefab, const vec3& position = vec3{0}, const quat& rotation = math::identity);
    GameObject& instantiate(const Prefab& prefab, Transform* parent);
    void destroy(GameObject& object, double delay = 0);
    void destroy(Component& component, double delay = 0);
    // Moves a root object (and its children) into the persistent scene, which lives until the process ends.
    void dontDestroyOnLoad(GameObject& object);

    // The first active object with this name, or null.
    GameObject* find(std::string_view name) const;
    // Components of exactly this type on active objects, in the order they were added.
    template <class T> T* findObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
    template <class T> size_t countObjectsOfType() const;
    size_t liveObjectCount() const;

    // While a construction scope is open, new objects wait: Awake and OnEnable run when the outermost
    // scope closes, after the builder has set every field.
    void beginConstruction() { ++constructionDepth_; }
    void endConstruction();
    struct ConstructionScope {
        explicit ConstructionScope(World& w) : world(w) { w.beginConstruction(); }
        ~ConstructionScope() { world.endConstruction(); }
        World& world;
    };

    // ---- scenes ----
    void registerScene(SceneDef def);
    const SceneDef* sceneDef(std::string_view name) const;
    const SceneDef* sceneDef(int buildIndex) const;
    int sceneCountInBuild() const;
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> loadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
    // Raised after a scene became active and its objects woke up.
    Event<Scene&> sceneLoaded;
    // Typed messages between the parts of the game running in this world: a lower part tells a higher one.
    EventHub& events() { return events_; }

    // ---- used by components ----
    void addInvoke(Component& owner, std::string_view name, std::function<void()> fn, double delay, double rate,
                   bool repeating);
    void cancelInvokes(const Component& owner, std::string_view name, bool all);
    bool hasInvoke(const Component& owner, std::string_view name, bool any) const;
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(const Component& owner, RoutineId id);
    void stopRoutines(const Component& owner);
    void refreshComponent(Component& component);
    void onObjectRenamed(GameObject& object, const std::string& oldName);
    void onObjectCreated(GameObject& object);
    void onComponentAttached(Component& component);
    void refreshActive(GameObject& object);

private:
    EventHub events_;
    struct Registry {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    struct InvokeEntry {
        Component* owner;
        std::shared_ptr<Anchor> anchor;
        std::string name;
        double due;
        double rate;
        bool repeating;
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct RoutineEntry {
        uint64_t id;
        Component* owner;
        std::shared_ptr<Anchor> anchor;
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;
    };
    struct TimedDestroy {
        std::shared_ptr<Anchor> anchor;
        GameObject* object;
        Component* component;
        double due;
    };
    struct PendingLoad {
        const SceneDef* def = nullptr;
        std::shared_ptr<AsyncOperation> op;  // null for a synchronous load
        std::unique_ptr<Scene> staging;
        size_t stepsDone = 0;
    };

    void runFixedSteps();
    void runStarts();
    void runScheduler();
    void endOfFrame();
    void compactLists();
    void makeLive(Component& c);
    void makeNotLive(Component& c);
    void wake(GameObject& object);
    void resumeRoutine(RoutineEntry& entry);
    void armWait(RoutineEntry& entry);
    bool waitOver(const RoutineEntry& entry) const;
    void flushDestroyQueue();
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& component);
    void collectSubtree(GameObject& object, std::vector<GameObject*>& out);
    void freeObject(GameObject& object);
    void runFrameHook(unsigned hook);
    void stopEntry(RoutineEntry& entry);
    void unregisterComponent(Component& c);
    void progressLoad();
    void activate(std::unique_ptr<Scene> scene);
    bool requestLoad(const SceneDef* def, std::shared_ptr<AsyncOperation> op);
    std::vector<Component*> snapshotRegistry(std::type_index type, bool includeInactive) const;

    Time time_;
    DrawnPoses drawnPoses_;
    Random random_;
    Input input_;
    std::shared_ptr<AppServices> app_;
    std::shared_ptr<LocalClock> clock_;

    std::vector<std::unique_ptr<System>> systems_;
    std::unordered_map<std::type_index, System*> systemByType_;

    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    std::vector<SceneDef> sceneDefs_;
    std::unique_ptr<PendingLoad> pending_;

    std::vector<Component*> live_;
    size_t liveHoles_ = 0;
    std::vector<Component*> pendingStarts_;
    std::unordered_map<std::type_index, Registry> registries_;
    std::unordered_map<std::string, std::vector<GameObject*>> names_;

    std::vector<InvokeEntry> invokes_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    uint64_t nextRoutineId_ = 1;
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<std::pair<GameObject*, std::shared_ptr<Anchor>>> destroyObjects_;
    std::vector<std::pair<Component*, std::shared_ptr<Anchor>>> destroyComponents_;

    int constructionDepth_ = 0;
    std::vector<GameObject*> constructed_;
    int iterating_ = 0;
    // The child lists refreshActive walks, one stretch per level of the walk: what the children were when
    // their parent changed, kept apart from the live lists that awake and onEnable may change.
    std::vector<Transform*> activationStack_;
};

// ---- templates ----

template <class T, class... Args>
T& World::addSystem(Args&&... args) {
    auto sys = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *sys;
    systemByType_[std::type_index(typeid(T))] = sys.get();
    systems_.push_back(std::move(sys));
    return ref;
}

template <class T>
T* World::system() const {
    const auto it = systemByType_.find(std::type_index(typeid(T)));
    return it == systemByType_.end() ? nullptr : static_cast<T*>(it->second);
}

template <class T>
T& World::ensureSystem() {
    if (T* s = system<T>()) return *s;
    return addSystem<T>(*this);
}

template <class T>
T* World::findObjectOfType(bool includeInactive) const {
    const auto it = registries_.find(std::type_index(typeid(T)));
    if (it == registries_.end()) return nullptr;
    for (Component* c : it->second.items)
        if (c && !c->destroyed_ && (includeInactive || c->gameObject().activeInHierarchy()))
            return static_cast<T*>(c);
    return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    const auto it = registries_.find(std::type_index(typeid(T)));
    if (it == registries_.end()) return out;
    out.reserve(it->second.items.size());
    for (Component* c : it->second.items)
        if (c && !c->destroyed_ && (includeInactive || c->gameObject().activeInHierarchy()))
            out.push_back(static_cast<T*>(c));
    return out;
}

template <class T>
size_t World::countObjectsOfType() const {
    const auto it = registries_.find(std::type_index(typeid(T)));
    return it == registries_.end() ? 0 : it->second.items.size() - it->second.holes;
}

}  // namespace zen
