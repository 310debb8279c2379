#include "content/content.hpp"

#include "content/input/actions.hpp"
#include "content/scenes/arena_builder.hpp"
#include "content/scenes/menu_scenes.hpp"
#include "content/scenes/story_levels.hpp"
#include "engine/core/world.hpp"

namespace zen::content {

SceneDef showcaseScene();  // showcase.cpp

void registerScenes(World& world) {
    // The devices read the game's binding table from the first frame on.
    useInputActions();
    // Build order: the splash first (the game starts there), then the menus, the five arenas (maps 0 to 4
    // of the map selection), the two story lines; development scenes last.
    registerSplashScene(world);
    registerMenusScene(world);
    world.registerScene(arenaScene());
    world.registerScene(crossmazeScene());
    world.registerScene(zombieLandScene());
    world.registerScene(desertScene());
    world.registerScene(dirtScene());
    world.registerScene(storyOneScene());
    world.registerScene(storyTwoScene());
    world.registerScene(showcaseScene());
}

}  // namespace zen::content
