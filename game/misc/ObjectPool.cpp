/*
 * Keeps idle copies of each template in a list per kind, where the kind is the template's index in
 * objectPrefabs and also picks its entry in amountToBuffer and pooledObjects. Lend and the
 * GetObjectForType variants draw from these lists through takeIdle, and PoolObject switches a copy
 * off and files it again. Timed returns wait in returns_ until update finds them due.
 */
#include "game/misc/ObjectPool.hpp"

#include <algorithm>

namespace zen {

void ObjectPool::awake() { instance = this; }

void ObjectPool::start() {
    GameObject& container = gameObject().scene().createObject("ObjectPool");
    containerObject = &container;
    // The container and the empty lists have to be in place before the loop, because PoolObject
    // parents each copy to the one and files it in the other.
    pooledObjects.assign(objectPrefabs.size(), {});
    for (size_t i = 0; i < objectPrefabs.size(); ++i) {
        const PrefabRef& prefab = objectPrefabs[i];
        if (!prefab) {
            log::warn("ObjectPool on '{}': template {} is missing", gameObject().name(), i);
            continue;
        }
        // With amountToBuffer {5}, three templates and a default of 3, the kinds get 5, 3 and 3
        // copies.
        const int amount = i < amountToBuffer.size() ? amountToBuffer[i] : defaultBufferAmount;
        for (int n = 0; n < amount; ++n) {
            GameObject& copy = gameObject().scene().instantiate(*prefab, vec3{0}, math::identity);
            // PoolObject finds the kind by name, so the copy must carry the template's name before
            // that call.
            copy.setName(prefab->name);
            PoolObject(copy);
        }
    }
}

// Compares addresses, so another template that merely has the same name does not match.
int ObjectPool::kindOf(const Prefab& prefab) const {
    for (size_t i = 0; i < objectPrefabs.size(); ++i)
        if (objectPrefabs[i].get() == &prefab) return static_cast<int>(i);
    return -1;
}

int ObjectPool::kindOf(std::string_view name) const {
    for (size_t i = 0; i < objectPrefabs.size(); ++i)
        if (objectPrefabs[i] && objectPrefabs[i]->name == name) return static_cast<int>(i);
    return -1;
}

void ObjectPool::PoolObject(GameObject& obj) {
    const int kind = kindOf(obj.name());
    if (kind < 0) return;
    if (pooledObjects.size() < objectPrefabs.size()) pooledObjects.resize(objectPrefabs.size());
    obj.setActive(false);
    if (GameObject* container = containerObject.get()) obj.transform().setParent(&container->transform());
    auto& list = pooledObjects[static_cast<size_t>(kind)];
    // Pooling an idle object again must not let two callers take the same object out.
    if (std::none_of(list.begin(), list.end(), [&](const Ref<GameObject>& r) { return r.get() == &obj; }))
        list.emplace_back(&obj);
}

void ObjectPool::PoolObject(GameObject& obj, float time) {
    returns_.push_back({Ref<GameObject>(&obj), world().time().time() + static_cast<double>(time)});
}

void ObjectPool::update() {
    if (returns_.empty()) return;
    // The microsecond of slack lets a return due at 2.0000005 go through at time 2.0 rather than a
    // frame later.
    const double now = world().time().time() + 1e-6;
    bool gone = false;
    // By index: switching a returned object off may run code that lends another one meanwhile.
    for (size_t i = 0; i < returns_.size(); ++i) {
        Return& r = returns_[i];
        GameObject* g = r.object.get();
        if (!g || g->destroyPending()) {
            gone = true;
            r.object = nullptr;
            continue;
        }
        if (now < r.due) continue;
        // Cleared before PoolObject runs: a loan made during that call can grow returns_ and leave
        // `r` dangling.
        r.object = nullptr;
        gone = true;
        PoolObject(*g);
    }
    // Erasing only after the loop keeps the indices steady; entries added meanwhile still hold
    // their object and stay.
    if (gone) std::erase_if(returns_, [](const Return& r) { return !r.object; });
}

// Hands out the copy that has been idle longest, detached from the container but still inactive,
// so that the caller can place it before switching it on.
GameObject* ObjectPool::takeIdle(size_t kind) {
    if (kind >= pooledObjects.size()) return nullptr;
    auto& list = pooledObjects[kind];
    // Pooled objects destroyed by something else meanwhile are dropped on the way.
    while (!list.empty()) {
        GameObject* g = list.front().get();
        list.erase(list.begin());
        if (!g || g->destroyPending()) continue;
        g->transform().setParent(nullptr);
        return g;
    }
    return nullptr;
}

GameObject* ObjectPool::Lend(const Prefab& prefab, const vec3& pos, const quat& rotation, double seconds) {
    const int kind = kindOf(prefab);
    if (kind < 0) return nullptr;
    GameObject* g = takeIdle(static_cast<size_t>(kind));
    if (g) {
        g->transform().setPositionAndRotation(pos, rotation);
        g->setActive(true);
    } else {
        // All out: one more copy, named as the template so it joins the pool when it comes back.
        g = &gameObject().scene().instantiate(prefab, pos, rotation);
        g->setName(prefab.name);
    }
    // Idle or new, the copy gets a timed return; a new one enters the idle list for the first time
    // when that falls due.
    PoolObject(*g, static_cast<float>(seconds));
    return g;
}

GameObject* ObjectPool::spawnTimed(World& world, const PrefabRef& prefab, const vec3& pos, const quat& rotation,
                                   double seconds) {
    if (!prefab) return nullptr;
    // A pool belonging to another world is passed over, and a null from Lend falls through to the
    // copy that destroys itself.
    if (ObjectPool* pool = instance.get(); pool && &pool->world() == &world)
        if (GameObject* g = pool->Lend(*prefab, pos, rotation, seconds)) return g;
    GameObject& copy = world.instantiate(*prefab, pos, rotation);
    world.destroy(copy, seconds);
    return &copy;
}

int ObjectPool::pooledCount(std::string_view objectType) const {
    const int kind = kindOf(objectType);
    if (kind < 0 || static_cast<size_t>(kind) >= pooledObjects.size()) return 0;
    int n = 0;
    for (const auto& r : pooledObjects[static_cast<size_t>(kind)]) n += r ? 1 : 0;
    return n;
}

// `fromPool` tells the callers whether they still have to place and activate the object; a fresh
// copy is returned as instantiated, at the origin.
GameObject* ObjectPool::takeOut(std::string_view objectType, bool onlyPooled, bool& fromPool) {
    fromPool = false;
    const int kind = kindOf(objectType);
    if (kind < 0) return nullptr;
    if (GameObject* g = takeIdle(static_cast<size_t>(kind))) {
        fromPool = true;
        return g;
    }
    if (onlyPooled) return nullptr;
    // The template can't be null here, since kindOf by name skips empty entries.
    return &gameObject().scene().instantiate(*objectPrefabs[static_cast<size_t>(kind)], vec3{0}, math::identity);
}

GameObject* ObjectPool::GetObjectForType(std::string_view objectType, bool onlyPooled) {
    bool fromPool = false;
    GameObject* g = takeOut(objectType, onlyPooled, fromPool);
    if (g && fromPool) g->setActive(true);
    return g;
}

GameObject* ObjectPool::GetObjectForType(std::string_view objectType, const vec3& pos, bool onlyPooled) {
    bool fromPool = false;
    GameObject* g = takeOut(objectType, onlyPooled, fromPool);
    if (g && fromPool) {
        g->transform().setPosition(pos);
        g->setActive(true);
    }
    return g;
}

GameObject* ObjectPool::GetObjectForType(std::string_view objectType, const vec3& pos, const quat& rotation,
                                         bool onlyPooled) {
    bool fromPool = false;
    GameObject* g = takeOut(objectType, onlyPooled, fromPool);
    if (g && fromPool) {
        g->transform().setPositionAndRotation(pos, rotation);
        g->setActive(true);
    }
    return g;
}

GameObject* ObjectPool::GetObjectForType(std::string_view objectType, const Transform& at, bool onlyPooled) {
    return GetObjectForType(objectType, at.position(), at.rotation(), onlyPooled);
}

}  // namespace zen
