/*
 * Runs the game frame and carries objects, components, delayed calls, routines and scene loads
 * through their lives. step() advances the clock, then runs starts, fixed steps, updates, the
 * scheduler and the systems' stages in a set order, and leaves queued destruction and scene
 * changes to endOfFrame(). Callbacks may create or disable things while these loops run, so
 * removals leave null holes or flags, and compactLists() closes the holes once no loop is running.
 * Activation flows from refreshActive() through refreshComponent() to makeLive() and
 * makeNotLive(), which keep the list that the frame hooks walk.
 */
#include "engine/core/world.hpp"

#include <algorithm>
#include <cmath>

#include "engine/platform/log.hpp"

namespace zen {
namespace {
// Game time is summed from float frame times; a due time this close counts as reached.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

World::World()
    : app_(std::make_shared<HeadlessServices>()),
      clock_(std::make_shared<SystemClock>()),
      persistent_(std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1)),
      active_(std::make_unique<Scene>(*this, "Untitled", -1)) {
    // refreshActive() activates nothing in a scene that is not loaded, so both start out loaded
    // and objects can be used right away.
    persistent_->loaded_ = true;
    active_->loaded_ = true;
}

// The loops over the roots end because destroyNow() takes the object off roots_; a root created by
// a callback just adds a round.
World::~World() {
    // Give every component its OnDisable and OnDestroy while the systems still exist.
    for (Scene* scene : {active_.get(), persistent_.get()}) {
        while (!scene->roots_.empty()) destroyNow(scene->roots_.back()->gameObject());
    }
    pending_.reset();
    // A coroutine handle does not free its frame when it goes away, so suspended routines are
    // destroyed by hand.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
}

// ---------------------------------------------------------------- frame

// System loops go by index: a system made on first use inside a stage (a contact handler spawning the
// first agent) is appended while the loop runs.
void World::step(float realDt) {
    // Written as a negation so that NaN is caught along with negative times.
    if (!(realDt >= 0.0f) || !std::isfinite(realDt)) realDt = 0.0f;
    ++time_.frameCount_;
    time_.unscaledDeltaTime_ = realDt;
    time_.unscaledTime_ += realDt;
    const float scale = time_.timeScale > 0.0f && std::isfinite(time_.timeScale) ? time_.timeScale : 0.0f;
    // The cap applies before scaling: a 2 s hitch with a maximum of 0.25 and a scale of 2 advances
    // game time by 0.5 s, while unscaled time takes the full 2 s.
    time_.deltaTime_ = std::min(realDt, time_.maximumDeltaTime) * scale;
    time_.time_ += time_.deltaTime_;

    input_.beginFrame(realDt);

    // compactLists() does nothing while this is above zero, as moving entries would break the
    // index loops below.
    ++iterating_;
    runStarts();  // objects made in the last frame's late phases start before their first fixed step
    runFixedSteps();
    runStarts();
    runFrameHook(Component::kUpdate);
    runScheduler();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->navigate(time_.deltaTime_);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->animate(time_.deltaTime_);
    runFrameHook(Component::kLateUpdate);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->render();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->drawUi();
    runFrameHook(Component::kGui);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->drawGui();
    --iterating_;

    endOfFrame();
}

void World::runFrameHook(unsigned hook) {
    // Index loop: components that become live meanwhile are appended and wait for their Start.
    for (size_t i = 0; i < live_.size(); ++i) {
        // A slot is null once its component has stopped being live, perhaps through an earlier
        // callback in this same pass.
        Component* c = live_[i];
        if (!c || !c->started_ || !(c->hooks_ & hook)) continue;
        switch (hook) {
            case Component::kUpdate: c->update(); break;
            case Component::kFixedUpdate: c->fixedUpdate(); break;
            case Component::kLateUpdate: c->lateUpdate(); break;
            case Component::kGui: c->onGUI(); break;
            default: break;
        }
    }
}

void World::runFixedSteps() {
    const double fdt = std::max(time_.fixedDeltaTime, 1e-4f);
    time_.fixedAccumulator_ += time_.deltaTime_;
    // With a maximum of 0.25 and a step of 0.125 this allows 2 + 1 = 3 steps. A time scale of 4
    // can bring in 1.0, of which 3 steps use 0.375 and leave 0.625.
    const int maxSteps = static_cast<int>(std::ceil(time_.maximumDeltaTime / fdt)) + 1;
    int steps = 0;
    // The small tolerance lets a step run when rounding has left the sum just short of it.
    while (time_.fixedAccumulator_ + 1e-9 >= fdt && steps < maxSteps) {
        time_.fixedAccumulator_ -= fdt;
        time_.fixedTime_ += fdt;
        time_.inFixedStep_ = true;
        runFrameHook(Component::kFixedUpdate);
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(static_cast<float>(fdt));
        time_.inFixedStep_ = false;
        ++steps;
    }
    // At the cap the backlog is cut to one step at most, so 0.625 left over becomes 0.125 and a
    // slow frame does not burden the following ones with its debt.
    if (steps == maxSteps) time_.fixedAccumulator_ = std::min(time_.fixedAccumulator_, fdt);
    drawnPoses_.setFraction(static_cast<float>(time_.fixedAccumulator_ / fdt));
}

void World::runStarts() {
    // start() may attach or enable more components; they land in the emptied list and are handled
    // by the next round, within the same call.
    while (!pendingStarts_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStarts_);
        for (Component* c : batch) {
            // Cleared even if the component is no longer live, so that makeLive() can queue it
            // again when it is next enabled.
            c->pendingStart_ = false;
            if (c->live_ && !c->started_) {
                c->started_ = true;
                c->start();
            }
        }
    }
}

// ---------------------------------------------------------------- delayed calls and routines

void World::addInvoke(Component& owner, std::string_view name, std::function<void()> fn, double delay, double rate,
                      bool repeating) {
    // A negative delay counts as zero. The anchor is kept beside the raw pointer so that the entry
    // can be recognised as dead after the owner is gone.
    invokes_.push_back({&owner, owner.anchor(), std::string(name), time_.time_ + std::max(0.0, delay), rate,
                        repeating, std::move(fn)});
}

void World::cancelInvokes(const Component& owner, std::string_view name, bool all) {
    // Entries are flagged, not erased, because this can be called from a delayed function while
    // runScheduler() is walking the list.
    for (InvokeEntry& e : invokes_)
        if (e.owner == &owner && (all || e.name == name)) e.cancelled = true;
}

bool World::hasInvoke(const Component& owner, std::string_view name, bool any) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const InvokeEntry& e) {
        return !e.cancelled && e.owner == &owner && e.anchor->alive && (any || e.name == name);
    });
}

RoutineId World::startRoutine(Component& owner, Routine routine) {
    if (!routine.valid()) return {};
    if (!owner.live_) {
        log::warn("routine not started: \"{}\" is disabled or inactive", owner.gameObject().name());
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextRoutineId_++;
    entry->owner = &owner;
    entry->anchor = owner.anchor();
    entry->handle = routine.release();
    // The entry is on the heap, so this pointer holds even if the routine starts others and
    // routines_ grows.
    RoutineEntry* e = entry.get();
    routines_.push_back(std::move(entry));
    const RoutineId id{e->id};
    resumeRoutine(*e);  // runs up to its first wait, like a plain call
    return id;
}

// A running coroutine must not be destroyed from inside itself, so in that case just the flag is
// set and resumeRoutine() frees the frame when control returns.
void World::stopEntry(RoutineEntry& e) {
    e.stopped = true;
    if (!e.running && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
}

void World::stopRoutine(const Component& owner, RoutineId id) {
    for (auto& e : routines_)
        if (e->id == id.value && e->owner == &owner) stopEntry(*e);
}

void World::stopRoutines(const Component& owner) {
    for (auto& e : routines_)
        if (e->owner == &owner && !e->stopped) stopEntry(*e);
}

void World::resumeRoutine(RoutineEntry& e) {
    e.running = true;
    e.handle.resume();
    e.running = false;
    if (e.handle.done() || e.stopped) {
        e.stopped = true;
        e.handle.destroy();
        e.handle = {};
        return;
    }
    armWait(e);
}

// Turns a relative wait into a due time, counted from the moment the routine paused: a wait of 2
// seconds begun at time 5 is due at 7.
void World::armWait(RoutineEntry& e) {
    RoutineWait& w = e.handle.promise().wait;
    w.frame = time_.frameCount_;
    if (w.kind == RoutineWait::Kind::Seconds) w.due = time_.time_ + w.amount;
    if (w.kind == RoutineWait::Kind::RealSeconds) w.due = time_.unscaledTime_ + w.amount;
}

bool World::waitOver(const RoutineEntry& e) const {
    const RoutineWait& w = e.handle.promise().wait;
    if (time_.frameCount_ <= w.frame) return false;  // a wait never ends in the frame it began
    switch (w.kind) {
        case RoutineWait::Kind::Seconds: return time_.time_ + kTimeEpsilon >= w.due;
        case RoutineWait::Kind::RealSeconds: return time_.unscaledTime_ + kTimeEpsilon >= w.due;
        case RoutineWait::Kind::Until: return !w.predicate || w.predicate();
        case RoutineWait::Kind::NextFrame:
        case RoutineWait::Kind::None: return true;
    }
    return true;
}

void World::runScheduler() {
    // Delayed calls. The function is moved out before the call, since the call may add more.
    const size_t invokeCount = invokes_.size();
    // Calls added during this loop wait for the next frame, even with a zero delay; otherwise one
    // that adds itself again would keep the loop from ending.
    for (size_t i = 0; i < invokeCount; ++i) {
        InvokeEntry& e = invokes_[i];
        if (e.cancelled || !e.anchor->alive) {
            e.cancelled = true;
            continue;
        }
        if (time_.time_ + kTimeEpsilon < e.due) continue;
        // Copied, since a repeating entry needs its function again. Do not touch e after the call:
        // adding entries may reallocate the vector it refers into.
        std::function<void()> fn = e.fn;
        if (e.repeating) {
            // Counted from the due time, not from now, so the rhythm does not drift: due 1.0 at
            // rate 0.5 and run at 1.1, the call is next due at 1.5. With a rate of zero or less
            // the due time lies just past the tolerance, so the call repeats once game time has
            // moved on, not while it is paused.
            e.due = e.rate > 0 ? e.due + e.rate : time_.time_ + kTimeEpsilon * 2;
        } else {
            e.cancelled = true;
        }
        fn();
    }
    std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled || !e.anchor->alive; });

    // Timed destructions.
    for (size_t i = 0; i < timedDestroys_.size(); ++i) {
        TimedDestroy& d = timedDestroys_[i];
        if (!d.anchor->alive || time_.time_ + kTimeEpsilon < d.due) continue;
        GameObject* obj = d.object;
        Component* comp = d.component;
        // -1 marks the entry as handled for the erase below; the target is merely queued here and
        // goes at the end of the frame.
        d.due = -1;
        if (obj) destroy(*obj);
        if (comp) destroy(*comp);
    }
    std::erase_if(timedDestroys_, [](const TimedDestroy& d) { return d.due < 0 || !d.anchor->alive; });

    // Routines.
    const size_t routineCount = routines_.size();
    for (size_t i = 0; i < routineCount; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->stopped || !e->handle) continue;
        if (!e->anchor->alive || !e->owner->live_) {
            stopEntry(*e);
            continue;
        }
        if (waitOver(*e)) resumeRoutine(*e);
    }
    std::erase_if(routines_, [](const auto& e) { return e->stopped && !e->handle; });
}

// ---------------------------------------------------------------- objects

GameObject& World::createObject(std::string name, Transform* parent) {
    Scene& scene = parent ? parent->gameObject().scene() : *active_;
    return scene.createObject(std::move(name), parent);
}

GameObject& World::instantiate(const Prefab& prefab, const vec3& position, const quat& rotation) {
    return active_->instantiate(prefab, position, rotation);
}

GameObject& World::instantiate(const Prefab& prefab, Transform* parent) {
    Scene& scene = parent ? parent->gameObject().scene() : *active_;
    return scene.instantiate(prefab, parent);
}

void World::endConstruction() {
    // Construction may nest; only the outermost end wakes the objects.
    if (--constructionDepth_ > 0) return;
    std::vector<GameObject*> batch;
    batch.swap(constructed_);
    // Cleared for the whole batch first, so that refreshing a root can wake its entire tree from
    // the top down.
    for (GameObject* g : batch) g->inConstruction_ = false;
    for (GameObject* g : batch)
        if (g->alive()) refreshActive(*g);
}

void World::onObjectCreated(GameObject& g) {
    names_[g.name_].push_back(&g);
    g.inConstruction_ = constructionDepth_ > 0 || !g.scene_->loaded_;
    if (g.inConstruction_) {
        // Objects of a scene not yet loaded are left out, because activate() wakes those.
        if (g.scene_->loaded_) constructed_.push_back(&g);
        return;
    }
    refreshActive(g);
}

void World::onObjectRenamed(GameObject& g, const std::string& oldName) {
    auto it = names_.find(oldName);
    if (it != names_.end()) {
        std::erase(it->second, &g);
        if (it->second.empty()) names_.erase(it);
    }
    names_[g.name_].push_back(&g);
}

void World::onComponentAttached(Component& c) {
    Registry& reg = registries_[std::type_index(typeid(c))];
    c.registrySlot_ = static_cast<int32_t>(reg.items.size());
    reg.items.push_back(&c);
    // On an inactive object awake() is put off until wake() runs for it.
    if (c.owner_->activeInHierarchy_) {
        c.awoken_ = true;
        c.awake();
        refreshComponent(c);
    }
}

void World::refreshActive(GameObject& g) {
    const Transform* parent = g.transform_.parent_;
    const bool parentActive = parent ? parent->owner_->activeInHierarchy_ : true;
    const bool should = g.activeSelf_ && parentActive && !g.inConstruction_ && g.scene_->loaded_ && g.alive();
    // The children depend on this state, so if it is unchanged they need no visit.
    if (should == g.activeInHierarchy_) return;
    g.activeInHierarchy_ = should;
    if (should) {
        g.everActive_ = true;
        wake(g);
    } else {
        for (size_t i = 0; i < g.components_.size(); ++i) refreshComponent(*g.components_[i]);
    }
    const std::vector<Transform*>& children = g.transform_.children_;
    if (children.empty()) return;
    // Indices, not iterators: the walk below pushes the grandchildren onto the same stack.
    const size_t begin = activationStack_.size();
    // The children are copied because callbacks may re-parent them. With 3 children on an empty
    // stack, child 0's own 2 take slots 3 and 4 and are dropped again before child 1 is visited.
    activationStack_.insert(activationStack_.end(), children.begin(), children.end());
    const size_t end = activationStack_.size();
    for (size_t i = begin; i < end; ++i) refreshActive(*activationStack_[i]->owner_);
    activationStack_.resize(begin);
}

void World::wake(GameObject& g) {
    for (size_t i = 0; i < g.components_.size(); ++i) {
        if (!g.activeInHierarchy_) break;
        Component& c = *g.components_[i];
        if (c.destroyed_) continue;
        if (!c.awoken_) {
            // Set before the call, so that awake() runs once even if it leads back here.
            c.awoken_ = true;
            c.awake();
        }
        refreshComponent(c);
    }
}

void World::refreshComponent(Component& c) {
    const bool should = c.enabled_ && c.owner_->activeInHierarchy_ && c.awoken_ && !c.destroyed_;
    if (should && !c.live_)
        makeLive(c);
    else if (!should && c.live_)
        makeNotLive(c);
}

// The lists and flags are complete before onEnable(), which may itself disable the component
// again.
void World::makeLive(Component& c) {
    c.live_ = true;
    c.liveSlot_ = static_cast<int32_t>(live_.size());
    live_.push_back(&c);
    if (!c.started_ && !c.pendingStart_) {
        c.pendingStart_ = true;
        pendingStarts_.push_back(&c);
    }
    c.onEnable();
}

void World::makeNotLive(Component& c) {
    c.live_ = false;
    if (c.liveSlot_ >= 0) {
        // Nulled, not erased: runFrameHook() may be partway through live_, and the other slots
        // must keep their numbers.
        live_[static_cast<size_t>(c.liveSlot_)] = nullptr;
        ++liveHoles_;
        c.liveSlot_ = -1;
    }
    stopRoutines(c);
    c.onDisable();
}

void World::destroy(GameObject& object, double delay) {
    if (delay > 0) {
        timedDestroys_.push_back({object.anchor(), &object, nullptr, time_.time_ + delay});
        return;
    }
    // A repeated request is dropped here; for components the second queue entry is skipped later,
    // when its anchor is dead.
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    destroyObjects_.emplace_back(&object, object.anchor());
}

void World::destroy(Component& component, double delay) {
    if (delay > 0) {
        timedDestroys_.push_back({component.anchor(), nullptr, &component, time_.time_ + delay});
        return;
    }
    destroyComponents_.emplace_back(&component, component.anchor());
}

void World::flushDestroyQueue() {
    // OnDestroy may destroy more; keep going until nothing is left.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        // Taken out before the walk, since callbacks may queue more and so reallocate the vector
        // being read.
        auto components = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& [c, anchor] : components)
            if (anchor->alive) destroyComponentNow(*c);
        auto objects = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& [g, anchor] : objects)
            if (anchor->alive) destroyNow(*g);
    }
}

void World::collectSubtree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (Transform* c : g.transform_.children_) collectSubtree(*c->owner_, out);
}

// Works in passes over the subtree: disable, onDestroy(), unlink, mark dead, free. Memory goes
// last, so a callback on one object can still reach the others.
void World::destroyNow(GameObject& root) {
    std::vector<GameObject*> subtree;
    collectSubtree(root, subtree);
    for (GameObject* g : subtree) {
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component& c = *g->components_[i];
            if (c.live_) makeNotLive(c);
        }
        g->activeInHierarchy_ = false;
        g->destroyPending_ = true;
    }
    for (GameObject* g : subtree) {
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component& c = *g->components_[i];
            if (c.awoken_ && !c.destroyed_) c.onDestroy();
            c.destroyed_ = true;
        }
    }
    // Needs parent_ to find the right list, so it comes before the link is cleared. The
    // descendants need no unlinking, as they are freed along with the root.
    root.transform_.detachFromParent();
    root.transform_.parent_ = nullptr;
    for (GameObject* g : subtree) {
        for (auto& c : g->components_) {
            c->anchor()->alive = false;
            unregisterComponent(*c);
        }
        g->anchor()->alive = false;
    }
    for (GameObject* g : subtree) freeObject(*g);
}

void World::destroyComponentNow(Component& c) {
    if (c.live_) makeNotLive(c);
    if (c.awoken_ && !c.destroyed_) c.onDestroy();
    c.destroyed_ = true;
    c.anchor()->alive = false;
    unregisterComponent(c);
    auto& list = c.owner_->components_;
    // Comes last, as erasing the owning pointer ends c, and unregisterComponent() still needs it
    // whole for typeid.
    std::erase_if(list, [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

void World::unregisterComponent(Component& c) {
    if (c.registrySlot_ >= 0) {
        Registry& reg = registries_[std::type_index(typeid(c))];
        reg.items[static_cast<size_t>(c.registrySlot_)] = nullptr;
        ++reg.holes;
        c.registrySlot_ = -1;
    }
    if (c.pendingStart_) {
        std::erase(pendingStarts_, &c);
        c.pendingStart_ = false;
    }
    for (auto& e : routines_)
        if (e->owner == &c && !e->stopped) stopEntry(*e);
}

void World::freeObject(GameObject& g) {
    auto it = names_.find(g.name_);
    if (it != names_.end()) {
        std::erase(it->second, &g);
        if (it->second.empty()) names_.erase(it);
    }
    std::erase(constructed_, &g);
    auto& objects = g.scene_->objects_;
    const size_t slot = static_cast<size_t>(g.sceneSlot_);
    if (slot < objects.size() && objects[slot].get() == &g) {
        // Swap and pop: removing A from A B C puts C in slot 0 and records that in its sceneSlot_.
        // The object is held aside so that its destructor runs after the list is in order again.
        std::unique_ptr<GameObject> doomed = std::move(objects[slot]);
        if (slot + 1 != objects.size()) {
            objects[slot] = std::move(objects.back());
            objects[slot]->sceneSlot_ = static_cast<int32_t>(slot);
        }
        objects.pop_back();
        doomed.reset();
    }
}

void World::dontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform_.root().gameObject();
    if (&root != &object) log::warn("\"{}\" is not a root object; its root \"{}\" survives loads instead",
                                    object.name(), root.name());
    if (root.scene_ == persistent_.get()) return;
    Scene& from = *root.scene_;
    std::vector<GameObject*> subtree;
    collectSubtree(root, subtree);
    std::erase(from.roots_, &root.transform_);
    persistent_->roots_.push_back(&root.transform_);
    for (GameObject* g : subtree) {
        // Read inside the loop because an earlier removal may have moved g to another slot.
        const size_t slot = static_cast<size_t>(g->sceneSlot_);
        std::unique_ptr<GameObject> owned = std::move(from.objects_[slot]);
        if (slot + 1 != from.objects_.size()) {
            from.objects_[slot] = std::move(from.objects_.back());
            from.objects_[slot]->sceneSlot_ = static_cast<int32_t>(slot);
        }
        from.objects_.pop_back();
        g->scene_ = persistent_.get();
        g->sceneSlot_ = static_cast<int32_t>(persistent_->objects_.size());
        persistent_->objects_.push_back(std::move(owned));
    }
    refreshActive(root);
}

GameObject* World::find(std::string_view name) const {
    // The key is built in a kept string, so a look-up by a long name allocates nothing.
    thread_local std::string key;
    key.assign(name);
    const auto it = names_.find(key);
    if (it == names_.end()) return nullptr;
    for (GameObject* g : it->second)
        if (g->activeInHierarchy_) return g;
    return nullptr;
}

size_t World::liveObjectCount() const { return active_->objects_.size() + persistent_->objects_.size(); }

void World::compactLists() {
    if (iterating_ > 0) return;
    // Holes must number over 16 and exceed a quarter of the list: 17 in 60 is compacted (68 > 60),
    // 17 in 100 is not.
    if (liveHoles_ > 16 && liveHoles_ * 4 > live_.size()) {
        std::erase(live_, nullptr);
        for (size_t i = 0; i < live_.size(); ++i) live_[i]->liveSlot_ = static_cast<int32_t>(i);
        liveHoles_ = 0;
    }
    for (auto& [type, reg] : registries_) {
        if (reg.holes > 16 && reg.holes * 4 > reg.items.size()) {
            std::erase(reg.items, nullptr);
            for (size_t i = 0; i < reg.items.size(); ++i) reg.items[i]->registrySlot_ = static_cast<int32_t>(i);
            reg.holes = 0;
        }
    }
}

void World::endOfFrame() {
    flushDestroyQueue();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
    progressLoad();
    // Catches what endFrame() and the scene load have queued since the first flush.
    flushDestroyQueue();
    compactLists();
}

// ---------------------------------------------------------------- scenes

void World::registerScene(SceneDef def) {
    if (sceneDef(def.name)) {
        log::error("scene \"{}\" is registered twice; the second one is ignored", def.name);
        return;
    }
    // One past the highest index in use, so with 0 and 4 registered it becomes 5.
    if (def.buildIndex < 0) def.buildIndex = sceneCountInBuild();
    sceneDefs_.push_back(std::move(def));
}

const SceneDef* World::sceneDef(std::string_view name) const {
    for (const SceneDef& d : sceneDefs_)
        if (d.name == name) return &d;
    return nullptr;
}

const SceneDef* World::sceneDef(int buildIndex) const {
    for (const SceneDef& d : sceneDefs_)
        if (d.buildIndex == buildIndex) return &d;
    return nullptr;
}

int World::sceneCountInBuild() const {
    int n = 0;
    for (const SceneDef& d : sceneDefs_) n = std::max(n, d.buildIndex + 1);
    return n;
}

bool World::requestLoad(const SceneDef* def, std::shared_ptr<AsyncOperation> op) {
    // A request replaces one that is still waiting; nothing is built or unloaded until the end of
    // the frame.
    pending_ = std::make_unique<PendingLoad>();
    pending_->def = def;
    pending_->op = std::move(op);
    return true;
}

bool World::loadScene(std::string_view name) {
    const SceneDef* def = sceneDef(name);
    if (!def) {
        log::error("cannot load scene \"{}\": no scene of that name is registered", name);
        return false;
    }
    return requestLoad(def, nullptr);
}

bool World::loadScene(int buildIndex) {
    const SceneDef* def = sceneDef(buildIndex);
    if (!def) {
        log::error("cannot load scene {}: no scene has that build index", buildIndex);
        return false;
    }
    return requestLoad(def, nullptr);
}

std::shared_ptr<AsyncOperation> World::loadSceneAsync(std::string_view name) {
    const SceneDef* def = sceneDef(name);
    if (!def) {
        log::error("cannot load scene \"{}\": no scene of that name is registered", name);
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    requestLoad(def, op);
    return op;
}

std::shared_ptr<AsyncOperation> World::loadSceneAsync(int buildIndex) {
    const SceneDef* def = sceneDef(buildIndex);
    if (!def) {
        log::error("cannot load scene {}: no scene has that build index", buildIndex);
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    requestLoad(def, op);
    return op;
}

void World::progressLoad() {
    if (!pending_) return;
    PendingLoad& p = *pending_;
    if (!p.staging) p.staging = std::make_unique<Scene>(*this, p.def->name, p.def->buildIndex);
    const size_t total = p.def->steps.size();
    auto runStep = [&] {
        ++constructionDepth_;
        p.def->steps[p.stepsDone](*p.staging);
        --constructionDepth_;
        ++p.stepsDone;
    };
    if (!p.op) {
        while (p.stepsDone < total) runStep();
    } else if (p.stepsDone < total) {
        runStep();
        // For 3 steps progress goes 0.3, 0.6, 0.9, one step per frame; activation comes a frame
        // later at the earliest.
        p.op->progress_ = 0.9f * static_cast<float>(p.stepsDone) / static_cast<float>(total);
        return;
    } else {
        p.op->progress_ = 0.9f;
        if (!p.op->allowSceneActivation) return;
    }
    // Moved out first, so that a load requested by a callback during activation is kept as the new
    // pending_ and not overwritten.
    std::unique_ptr<PendingLoad> done = std::move(pending_);
    activate(std::move(done->staging));
    if (done->op) {
        done->op->progress_ = 1.0f;
        done->op->done_ = true;
    }
}

void World::activate(std::unique_ptr<Scene> scene) {
    // Systems hear of the unloading while the old objects still exist, and the old scene is
    // emptied before anything in the new one awakes.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneUnloading(*active_);
    while (!active_->roots_.empty()) destroyNow(active_->roots_.back()->gameObject());
    flushDestroyQueue();
    active_ = std::move(scene);
    // refreshActive() requires a loaded scene, so this precedes the wake-up loop.
    active_->loaded_ = true;
    std::vector<GameObject*> objects;
    objects.reserve(active_->objects_.size());
    // A snapshot, as awake() may create objects and grow objects_.
    for (auto& o : active_->objects_) objects.push_back(o.get());
    for (GameObject* g : objects) g->inConstruction_ = false;
    for (GameObject* g : objects)
        if (g->alive()) refreshActive(*g);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneActivated(*active_);
    // Sent once the new active objects are awake; their start() follows in the next step().
    sceneLoaded.invoke(*active_);
}

}  // namespace zen
