#include "content/content.hpp"

#include "engine/core/world.hpp"

namespace zen::content {

SceneDef showcaseScene();  // showcase.cpp

void registerScenes(World& world) {
    // Scenes register here as they are authored, in build order.
    world.registerScene(showcaseScene());
}

}  // namespace zen::content
