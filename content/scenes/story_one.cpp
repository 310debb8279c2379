// "StoryOne_Levels": the city line. Terrorists hold the harbour, the bank and the old town; gunmen keep
// hostages at gunpoint, and the levels are cleared by taking every one of them down.
#include "content/scenes/story_levels.hpp"

namespace zen::content {

SceneDef storyOneScene() { return story::sceneDef("story_one", {1, "StoryOne_Levels"}, 7); }

}  // namespace zen::content
