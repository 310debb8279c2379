/*
 * Drives the main panel of the menu: enabling it refreshes the top bar, picks a backdrop, asks for
 * a name if none is set and prepares the settings. A mode button stores its mode, looks up the
 * scene of the selected map and starts an asynchronous load whose operation, ao, blocks another
 * load. Free coins arrive through the offer's handler or through a flag polled in update, and both
 * end in YesMainMenuReward. The reduced menu shares only the backdrop code.
 */
#include "game/menus/MainMenu.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/menus/LinkSettings.hpp"
#include "game/menus/MenuCommon.hpp"
#include "game/menus/Settings.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

using P = PlayerPrefsManager;

void MenuBackdrop::SetUp(World& world) {
    if (environments.empty()) return;
    // The result is used as an index without a further check, so this relies on range leaving out
    // its upper bound; the early return above rules out an empty list.
    const int index = world.random().range(0, static_cast<int>(environments.size()));
    menus::setActive(environments[static_cast<size_t>(index)], true);
    // Only environments 0 and 1 have camera paths. With index 2 or higher the environment is still
    // switched on, but the camera keeps its place and path.
    const std::vector<Ref<WaypointPath>>* paths = index == 0 ? &pathsEnvironment_1
                                                 : index == 1 ? &pathsEnvironment_2
                                                              : nullptr;
    if (!paths || paths->empty() || !cam) return;
    WaypointPath* path = (*paths)[static_cast<size_t>(world.random().range(0, static_cast<int>(paths->size())))].get();
    if (!path) return;
    cam->setPath(path);
    // Puts the camera on the path's first point at once, so it does not start from wherever it
    // stood before.
    cam->transform().setPosition(path->firstPoint());
}

void MainMenu::SetUpBackdrop() {
    // The temporary is filled by position, so these arguments must keep the order of
    // MenuBackdrop's fields. It holds references to the same scene objects, so its changes last
    // after it is gone.
    MenuBackdrop{cam, environments, pathsEnvironment_1, pathsEnvironment_2}.SetUp(world());
}

void MainMenu::onEnable() {
    if (topBar) topBar->Initialization();
    SetUpBackdrop();
    InitializeName();
    menus::setActive(exitButton, true);
    if (settings) settings->Initialization();
}

void MainMenu::update() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads && ads->mainMenuReward) {
        // Reset first, so that the reward of one video is not paid again on the next frame.
        ads->mainMenuReward = false;
        YesMainMenuReward();
    }
}

void MainMenu::InitializeName() {
    // NameManager::SetName sets this flag once a name is accepted, after which the dialog is no
    // longer opened from here.
    if (!P::IsFlagSet(P::GetIsPlayerNameSet())) menus::setActive(nameDialouge, true);
}

void MainMenu::GetFreeCoins() {
    menus::playClick(buttonAudioSource);
    menus::offerFreeCoins(AdsManager::PurposeMainMenu, &AdsManager::ShowVexelRewardedVideoForMainMenu,
                          rewardHandler(*this, &MainMenu::YesMainMenuReward, &MainMenu::NoMainMenuReward));
}

void MainMenu::YesMainMenuReward() {
    P::SetCash(menus::kFreeCoinsReward);
    if (infoDialoge) infoDialoge->ShowInformation(menus::kRewardMessage);
    if (topBar) topBar->Initialization();
}

void MainMenu::NoMainMenuReward() {
    if (infoDialoge) infoDialoge->ShowInformation(menus::kNoVideoMessage);
}

void MainMenu::Exit() {
    menus::playClick(buttonAudioSource);
    world().app().quit();
}

void MainMenu::RateUs() {
    menus::playClick(buttonAudioSource);
    menus::openAddress(world(), menus::storePage(world().app().appIdentifier()));
}

void MainMenu::Promotion(const std::string& s) {
    menus::playClick(buttonAudioSource);
    menus::openAddress(world(), menus::storePage(s));
}

void MainMenu::MoreGames() {
    menus::playClick(buttonAudioSource);
    menus::openAddress(world(), links::kDeveloperPageUrl);
}

void MainMenu::FaceBook() {
    menus::playClick(buttonAudioSource);
    menus::openAddress(world(), links::kSocialPageUrl);
}

void MainMenu::ToggleObject(GameObject* target) {
    menus::playClick(buttonAudioSource);
    // Flips the object's own active state, so one button can both open and close a panel.
    if (target) target->setActive(!target->activeSelf());
}

void MainMenu::OpenURL(const std::string& val) {
    menus::playClick(buttonAudioSource);
    menus::openAddress(world(), val);
}

// The pointer refers to a member string of this menu and is valid only as long as the menu is;
// LoadLevel therefore takes its own copy.
const std::string* MainMenu::SceneOfMap(int map) const {
    switch (map) {
        case 0: return &sceneName_One;
        case 1: return &sceneName_Two;
        case 2: return &sceneName_Three;
        case 3: return &sceneName_Four;
        case 4: return &sceneName_Five;
        default: return nullptr;
    }
}

void MainMenu::LoadSurvivalLevel() { LoadMode(0); }
void MainMenu::LoadVSMode() { LoadMode(1); }

void MainMenu::LoadMode(int mode) {
    // The two mode buttons differ only in this stored number: 0 for survival and 1 for VS. The
    // scene depends on the selected map alone, so map 3 loads sceneName_Four in either mode.
    P::SetGameMode(mode);
    const std::string* scene = SceneOfMap(P::GetCurrentlySelectedMap());
    if (!scene) return;
    if (ao) return;  // one load at a time: a second tap while loading changes nothing
    startRoutine(LoadLevel(*scene));
}

Routine MainMenu::LoadLevel(std::string sceneName) {
    ao = world().loadSceneAsync(sceneName);
    // With no operation, ao stays null and the overlay stays closed, so the menu remains usable
    // and can start another load.
    if (!ao) {
        log::error("MainMenu: scene \"{}\" is not in the build", sceneName);
        co_return;
    }
    menus::setActive(Loading, true);
    if (loadingRadial) loadingRadial->setFillAmount(0);
    if (loadingText) loadingText->text.clear();
    startRoutine(menus::loadingRoutine(ao, loadingRadial, loadingText, false));
}

void MainMenu2::awake() {
    // Runs in awake, so turning this menu off and on again does not draw a new backdrop.
    MenuBackdrop{cam, environments, pathsEnvironment_1, pathsEnvironment_2}.SetUp(world());
}

}  // namespace zen
