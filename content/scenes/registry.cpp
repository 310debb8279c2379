#include "content/content.hpp"

#include "content/scenes/menu_scenes.hpp"
#include "engine/core/world.hpp"

namespace zen::content {

SceneDef showcaseScene();  // showcase.cpp

void registerScenes(World& world) {
    // Build order: the splash first (the game starts there), then the menus; development scenes last.
    registerSplashScene(world);
    registerMenusScene(world);
    world.registerScene(showcaseScene());
}

}  // namespace zen::content
