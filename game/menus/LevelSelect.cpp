/*
 * Runs the story level menu from what the profile stores: enabling the screen redraws the locks,
 * the page and the difficulty labels, and choices go to the profile before the screen changes. A
 * story line opens its page, a difficulty closes the picker after a short wait, and a level starts
 * one asynchronous load, with ao keeping a second one out. A free-coins video pays through
 * YesLevelSelectReward, reached by the handler given to the offer or by the ad manager's flag that
 * update polls.
 */
#include "game/menus/LevelSelect.hpp"

#include <algorithm>

#include "game/ads/AdsManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/menus/GearSelection.hpp"
#include "game/menus/MenuCommon.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

using P = PlayerPrefsManager;

const char* LevelSelect::DifficultyLabel(int id) {
    switch (id) {
        case 0: return "Easy Mode";
        case 1: return "Medium Mode";
        case 2: return "Hard Mode";
        case 3: return "Impossible Mode";
        default: return nullptr;
    }
}

void LevelSelect::awake() { levelSelectionScreen = &gameObject(); }

void LevelSelect::onEnable() {
    if (topBar) topBar->Initialization();
    CheckLocks();
    const int map = P::GetMap();
    // Only 1 and 2 have a page of level buttons. Any other stored value falls back to the
    // story-line choice with both pages closed, so the player has to pick a line first.
    if (map == 1 || map == 2) {
        ShowPageOfMap(map);
    } else {
        menus::setActive(modeSelection, true);
        menus::setActive(storyOne, false);
        menus::setActive(storyTwo, false);
    }
    SetDifficultyLabels(P::GetGameDifficulty());
    // A picker whose closing was cut short by leaving the screen must not stay locked.
    SetTogglesInteractable(true);
}

void LevelSelect::update() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads && ads->levelSelectionReward) {
        // Cleared before paying, so one finished video pays once and not again on the next frame.
        ads->levelSelectionReward = false;
        YesLevelSelectReward();
    }
}

void LevelSelect::ShowPageOfMap(int map) {
    if (map == 1) {
        menus::setActive(storyOne, true);
        menus::setActive(storyTwo, false);
    } else if (map == 2) {
        menus::setActive(storyOne, false);
        menus::setActive(storyTwo, true);
    }
}

void LevelSelect::SetDifficultyLabels(int id) {
    const char* label = DifficultyLabel(id);
    // A code without a label, such as 4, leaves both texts as they were.
    if (!label) return;
    if (difficultyText_One) difficultyText_One->text = label;
    if (difficultyText_Two) difficultyText_Two->text = label;
}

// Opens the first openCount buttons and locks the rest. The count is clamped to the list: with 10
// buttons, 3 opens indexes 0 to 2, 12 opens all ten and -1 opens none. An empty slot is skipped
// but still takes up its index, so later levels keep their numbers.
void LevelSelect::LockButtons(const std::vector<Ref<GameObject>>& buttons, int openCount) {
    const int open = std::clamp(openCount, 0, static_cast<int>(buttons.size()));
    for (size_t i = 0; i < buttons.size(); ++i) {
        GameObject* b = buttons[i].get();
        if (!b) continue;
        const bool unlocked = static_cast<int>(i) < open;
        // The first child is the lock icon, so it shows exactly when the button's own Image and
        // its clicks are off.
        if (b->transform().childCount() > 0) b->transform().child(0).gameObject().setActive(!unlocked);
        if (Button* button = b->getComponent<Button>()) button->interactable = unlocked;
        if (Image* image = b->getComponent<Image>()) image->setEnabled(unlocked);
    }
}

void LevelSelect::CheckLocks() {
    LockButtons(levelsOfStoryOne, P::GetLevelsOfStory_One());
    LockButtons(levelsOfStoryTwo, P::GetLevelsOfStory_Two());
}

void LevelSelect::SetMap(int value) {
    menus::playClick(buttonAudioSource);
    P::SetSMap(value);
    // The map is read back from the profile, so the page shown follows the stored value, as it
    // does in onEnable and ClosePicker.
    ShowPageOfMap(P::GetMap());
    menus::setActive(gameDifficultyScreen, false);
}

void LevelSelect::SetTogglesInteractable(bool on) {
    for (const Ref<Toggle>* t : {&easyToggle, &mediumToggle, &HardToggle, &ImpossibleToggle})
        if (*t) (*t)->interactable = on;
}

void LevelSelect::SetGameDifficulty(int id) {
    menus::playClick(buttonAudioSource);
    P::SetGameDifficulty(id);
    SetDifficultyLabels(id);
    // The toggles stay locked until ClosePicker has run, so a second tap cannot start another
    // closing during the wait.
    SetTogglesInteractable(false);
    startRoutine(ClosePicker());
}

Routine LevelSelect::ClosePicker() {
    co_await seconds(kPickerCloseDelay);
    // The page is brought up before the picker goes away, and the toggles are released last, ready
    // for the next opening.
    ShowPageOfMap(P::GetMap());
    menus::setActive(gameDifficultyScreen, false);
    SetTogglesInteractable(true);
}

void LevelSelect::LoadLevel(int id) {
    menus::playClick(buttonAudioSource);
    const int map = P::GetMap();
    const std::string* scene = nullptr;
    if (map == 1) {
        // Each story line keeps its own current level. It is stored before the load starts, under
        // the line that the stored map selects.
        P::SetCurrentLevelOfStoryOne(id);
        scene = &storySceneName_One;
    } else if (map == 2) {
        P::SetCurrentLevelOfStoryTwo(id);
        scene = &storySceneName_Two;
    } else {
        return;
    }
    if (ao) return;  // already loading
    startRoutine(LoadScene(*scene));
}

// Takes the name by value because the routine needs its own copy, independent of the caller's
// string.
Routine LevelSelect::LoadScene(std::string sceneName) {
    ao = world().loadSceneAsync(sceneName);
    // A null operation means that no load began. The overlay stays hidden and ao stays null, so
    // another tap can try again.
    if (!ao) {
        log::error("LevelSelect: scene \"{}\" is not in the build", sceneName);
        co_return;
    }
    menus::setActive(Loading, true);
    if (loadingRadial) loadingRadial->setFillAmount(0);
    if (loadingText) loadingText->text.clear();
    startRoutine(menus::loadingRoutine(ao, loadingRadial, loadingText, false));
}

void LevelSelect::CharacterSelection() {
    if (!gearSelection) {
        log::warn("LevelSelect: no gun selection screen to open");
        return;
    }
    // The gun screen gets this screen's object before the switch; levelSelectionScreen was filled
    // in awake.
    gearSelection->TakeMyReference(levelSelectionScreen.get());
    menus::setActive(levelSelectionScreen, false);
    gearSelection->gameObject().setActive(true);
}

void LevelSelect::GetFreeCoins() {
    menus::playClick(buttonAudioSource);
    menus::offerFreeCoins(AdsManager::PurposeLevelSelection, &AdsManager::ShowVexelRewardedVideoForLevelSelection,
                          rewardHandler(*this, &LevelSelect::YesLevelSelectReward, &LevelSelect::NoLevelSelectReward));
}

void LevelSelect::YesLevelSelectReward() {
    P::SetCash(menus::kFreeCoinsReward);
    if (infoDialoge) infoDialoge->ShowInformation(menus::kRewardMessage);
    if (topBar) topBar->Initialization();
}

void LevelSelect::NoLevelSelectReward() {
    if (infoDialoge) infoDialoge->ShowInformation(menus::kNoVideoMessage);
}

}  // namespace zen
