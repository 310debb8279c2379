#pragma once
// The story part of the menu: the story-line page, one page of level buttons per line (open in order),
// the difficulty picker, the free-coins video and a shortcut to the guns.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class GearSelection;
class TopBarScript;
class InfoDialoge;

class LevelSelect : public Component {
public:
    Ref<GearSelection> gearSelection;
    Ref<GameObject> modeSelection;
    Ref<GameObject> storyOne, storyTwo;
    // In level order; each has a Button, an Image and a lock icon as its first child.
    std::vector<Ref<GameObject>> levelsOfStoryOne, levelsOfStoryTwo;
    Ref<TopBarScript> topBar;
    Ref<GameObject> gameDifficultyScreen;
    Ref<Toggle> easyToggle, mediumToggle, HardToggle, ImpossibleToggle;
    Ref<Text> difficultyText_One, difficultyText_Two;
    Ref<AudioSource> buttonAudioSource;
    std::string storySceneName_One = "StoryOne_Levels";
    std::string storySceneName_Two = "StoryTwo_Levels";
    Ref<GameObject> Loading;
    Ref<Image> loadingRadial;
    Ref<Text> loadingText;
    Ref<InfoDialoge> infoDialoge;

    static constexpr double kPickerCloseDelay = 0.3;
    // The label of a difficulty code, or null for a code that has none.
    static const char* DifficultyLabel(int id);

    void SetMap(int value);
    void SetGameDifficulty(int id);
    void LoadLevel(int id);
    void CheckLocks();
    void CharacterSelection();
    void GetFreeCoins();
    void YesLevelSelectReward();
    void NoLevelSelectReward();

protected:
    void awake() override;
    void onEnable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void ShowPageOfMap(int map);
    void SetDifficultyLabels(int id);
    void SetTogglesInteractable(bool on);
    void LockButtons(const std::vector<Ref<GameObject>>& buttons, int openCount);
    Routine ClosePicker();
    Routine LoadScene(std::string sceneName);

    Ref<GameObject> levelSelectionScreen;
    std::shared_ptr<AsyncOperation> ao;
};

}  // namespace zen
