// "Arena": a walled concrete compound with a warehouse, container stacks and a catwalk, against soldier bots.
#include "content/scenes/arena_builder.hpp"

namespace zen::content {

SceneDef arenaScene() { return arenaSceneDef("arena", "Arena", 2); }

}  // namespace zen::content
