// "StoryOne_Levels": the harbour line. Terrorists hold the harbour district: its checkpoint, the bank, the
// warehouse and the embassy; gunmen keep hostages at gunpoint, and most levels are cleared by taking every
// one of them down.
#include "content/scenes/story_levels.hpp"

namespace zen::content {

SceneDef storyOneScene() { return story::sceneDef("story_one", {1, "StoryOne_Levels"}, 7); }

}  // namespace zen::content
