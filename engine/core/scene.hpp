#pragma once
// Scenes own their objects. The scene manager keeps the registered scenes (name, build index, builder)
// and performs loads at the end of a frame, synchronously or step by step behind a loading screen.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/prefab.hpp"
#include "engine/math/math.hpp"

namespace zen {

class World;
class GameObject;
class Transform;

class Scene {
public:
    Scene(World& world, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    World& world() const { return *world_; }

    // Creates an object in this scene, under `parent` if given (the parent must belong to this scene).
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    GameObject& instantiate(const Prefab& prefab, const vec3& position, const quat& rotation);
    GameObject& instantiate(const Prefab& prefab, Transform* parent);

    const std::vector<Transform*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // Finds an object by name anywhere in this scene, active or not (builders use it to wire references).
    GameObject* findInScene(std::string_view name) const;

private:
    friend class World;
    friend class Transform;
    friend class GameObject;
    World* world_;
    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
};

// The steps of a scene's builder. A loading screen shows one step done per frame.
using SceneStep = std::function<void(Scene&)>;

struct SceneDef {
    std::string name;
    int buildIndex = -1;
    std::vector<SceneStep> steps;
};

// Returned by an asynchronous load. Progress runs to 0.9 while the scene is built, waits there until
// activation is allowed, and reaches 1 when the scene is active.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;

private:
    friend class World;
    float progress_ = 0;
    bool done_ = false;
};

}  // namespace zen
