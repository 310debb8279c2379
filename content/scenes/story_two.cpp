// "StoryTwo_Levels": the desert line. The research outpost is overrun by the infected, with raiders
// picking over what is left; survivors and scientists need cover while the player holds the ground.
#include "content/scenes/story_levels.hpp"

namespace zen::content {

SceneDef storyTwoScene() { return story::sceneDef("story_two", {2, "StoryTwo_Levels"}, 8); }

}  // namespace zen::content
