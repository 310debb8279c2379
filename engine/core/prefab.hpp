#pragma once
// A template: a name and a builder that makes a fresh object tree under the root it is given.
#include <functional>
#include <memory>
#include <string>

namespace zen {

class GameObject;

struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
};

using PrefabRef = std::shared_ptr<const Prefab>;

inline PrefabRef makePrefab(std::string name, std::function<void(GameObject&)> build) {
    return std::make_shared<const Prefab>(Prefab{std::move(name), std::move(build)});
}

}  // namespace zen
