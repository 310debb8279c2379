#pragma once
// Reusable objects grouped by template. At start it makes a buffer of idle copies of each template under
// a container object; GetObjectForType hands one out, PoolObject takes one back. The kind of an object is
// its template's name, so only copies that carry exactly that name return to the pool.
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class ObjectPool : public Component {
public:
    // The last pool that was created.
    static inline Ref<ObjectPool> instance;

    std::vector<PrefabRef> objectPrefabs;  // one template per kind; the kind is the template's name
    std::vector<std::vector<Ref<GameObject>>> pooledObjects;
    std::vector<int> amountToBuffer;
    int defaultBufferAmount = 3;
    Ref<GameObject> containerObject;

    // An object of the kind, activated: an idle one taken out of the pool (placed as the variant says),
    // or, when none is idle and `onlyPooled` is false, a fresh copy of the template (not placed).
    // Null for an unknown kind, or an empty pool with `onlyPooled`.
    GameObject* GetObjectForType(std::string_view objectType, bool onlyPooled);
    GameObject* GetObjectForType(std::string_view objectType, const vec3& pos, bool onlyPooled);
    GameObject* GetObjectForType(std::string_view objectType, const vec3& pos, const quat& rotation, bool onlyPooled);
    GameObject* GetObjectForType(std::string_view objectType, const Transform& at, bool onlyPooled);

    // Deactivates the object, moves it under the container and makes it available again. An object whose
    // name matches no template is left alone.
    void PoolObject(GameObject& obj);
    // The same, `time` seconds of game time from now (skipped if the object is gone by then); the pool
    // hands objects back in its update, so a pool switched off holds on to them until it is on again.
    void PoolObject(GameObject& obj, float time);

    // Lends a copy of `prefab` (one of this pool's templates), placed and active, and takes it back
    // `seconds` of game time later: an idle copy, or, when every copy is out, a new one that joins the pool
    // when it comes back. A busy pool so grows to what the scene needs and then stops making objects.
    // Null when the pool does not hold the template.
    GameObject* Lend(const Prefab& prefab, const vec3& pos, const quat& rotation, double seconds);
    // The world's pool lends it when it holds the template; without one, a fresh copy that removes itself
    // after `seconds`. Null without a template.
    static GameObject* spawnTimed(World& world, const PrefabRef& prefab, const vec3& pos, const quat& rotation,
                                  double seconds);

    int pooledCount(std::string_view objectType) const;
    // Copies waiting to come back on their own (lent, or pooled with a delay).
    int lentCount() const { return static_cast<int>(returns_.size()); }

protected:
    void awake() override;
    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    struct Return {
        Ref<GameObject> object;
        double due = 0;
    };
    // Timed returns are kept here rather than as delayed calls, so lending allocates nothing once the pool
    // has grown to size.
    std::vector<Return> returns_;

    int kindOf(std::string_view name) const;
    int kindOf(const Prefab& prefab) const;
    GameObject* takeOut(std::string_view objectType, bool onlyPooled, bool& fromPool);
    GameObject* takeIdle(size_t kind);
};

}  // namespace zen
