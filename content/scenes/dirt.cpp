// "Dirt": a muddy farm yard of barns, fences and crate stacks, against soldier bots.
#include "content/scenes/arena_builder.hpp"

namespace zen::content {

SceneDef dirtScene() { return arenaSceneDef("dirt", "Dirt", 6); }

}  // namespace zen::content
