// "Desert": adobe houses among dunes under a hard sun, long sight lines, against soldier bots.
#include "content/scenes/arena_builder.hpp"

namespace zen::content {

SceneDef desertScene() { return arenaSceneDef("desert", "Desert", 5); }

}  // namespace zen::content
