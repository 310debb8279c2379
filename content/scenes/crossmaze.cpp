// "Crossmaze": brick walls crossing each other, short sight lines and a raised centre, against soldier bots.
#include "content/scenes/arena_builder.hpp"

namespace zen::content {

SceneDef crossmazeScene() { return arenaSceneDef("crossmaze", "Crossmaze", 3); }

}  // namespace zen::content
