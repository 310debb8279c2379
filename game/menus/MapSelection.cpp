/*
 * Shows one map at a time and lets the player browse, buy and select it. currentCharacterIndex is
 * the map on display, which is separate from the selected map in the profile: browsing moves the
 * first, and only SelectCharacter writes the second. After a move or a purchase CheckForLocks
 * switches the lock, price and buttons to match the profile. Video rewards come in through the
 * offer's handler or the flag polled in update.
 */
#include "game/menus/MapSelection.hpp"

#include <algorithm>

#include "engine/render/render_system.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/menus/MenuCommon.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

using P = PlayerPrefsManager;

// A null gameData falls back to the shared data, so the price methods need no null check of their
// own.
const GameData& MapSelection::data() const { return gameData ? *gameData : GameData::shared(); }

// An index outside the price table gives 0 and a log line. BuyCharacter must therefore check the
// range itself before it trusts the price.
int MapSelection::PriceOf(int map) const { return menus::tableAt(data().characterPrices, map, "characterPrices", 0); }

void MapSelection::awake() { charSelectionScreen = &gameObject(); }

void MapSelection::HideAll() {
    for (size_t i = 0; i < maps.size(); ++i) ShowMap(static_cast<int>(i), false);
}

void MapSelection::ShowMap(int index, bool on) {
    // The two lists are checked separately, so a map without a camera, or an index outside both
    // lists, is harmless here.
    if (menus::inRange(index, maps.size())) menus::setActive(maps[static_cast<size_t>(index)], on);
    if (menus::inRange(index, mapCams.size())) menus::setActive(mapCams[static_cast<size_t>(index)], on);
}

void MapSelection::onEnable() {
    HideAll();
    currentCharacterIndex = P::GetCurrentlySelectedMap();
    // A stored map that this screen does not have is replaced by 0 for display only; the profile
    // keeps its value until SelectCharacter is called. With no maps at all the stored index is
    // kept.
    if (!maps.empty() && !menus::inRange(currentCharacterIndex, maps.size())) {
        log::warn("MapSelection: selected map {} is not on this screen; showing map 0", currentCharacterIndex);
        currentCharacterIndex = 0;
    }
    ShowMap(currentCharacterIndex, true);
    if (topBar) topBar->Initialization();
    SetPriceText();
    CheckForLocks();
}

// Previews and cameras are separate objects in the scene, so they are switched off along with the
// screen.
void MapSelection::onDisable() { HideAll(); }

void MapSelection::update() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads && ads->characterSelectionReward) {
        ads->characterSelectionReward = false;
        YesCharacterSelectionReward();
    }
}

void MapSelection::SetPriceText() {
    if (characterPriceText) characterPriceText->text = std::to_string(PriceOf(currentCharacterIndex));
}

void MapSelection::ShowIndex(int newIndex, bool setFog) {
    menus::playClick(buttonAudioSource);
    // The old preview must be hidden before the index changes, since the index is the only record
    // of which one is showing. When old and new are the same, the preview ends up on again.
    ShowMap(currentCharacterIndex, false);
    currentCharacterIndex = newIndex;
    ShowMap(currentCharacterIndex, true);
    // Fog is on for map 2 and off for any other, but only when a map is picked directly; the next
    // and previous buttons leave it alone.
    if (setFog) RenderSystem::of(world()).settings().fog = newIndex == kFoggyMap;
    CheckForLocks();
    SetPriceText();
}

void MapSelection::NextCharacter() {
    // The size is cast to int before 1 is subtracted, so an empty list gives -1, raised to 0,
    // instead of wrapping round. With five maps the last index is 4, and going on from 4 stays at
    // 4.
    const int last = std::max(0, static_cast<int>(maps.size()) - 1);
    ShowIndex(std::min(currentCharacterIndex + 1, last), false);
}

void MapSelection::PreviousCharacter() { ShowIndex(std::max(currentCharacterIndex - 1, 0), false); }

void MapSelection::SelectCharacterByIndex(int i) {
    if (!menus::inRange(i, maps.size())) {
        log::warn("MapSelection: there is no map {} on this screen", i);
        return;
    }
    ShowIndex(i, true);
}

void MapSelection::CheckForLocks() {
    const bool unlocked = P::IsFlagSet(P::GetUnlockMap(currentCharacterIndex));
    menus::setActive(lockImageOfChar, !unlocked);
    if (purchaseCharacterButton)
        if (Image* img = purchaseCharacterButton->getComponent<Image>()) img->setEnabled(!unlocked);
    // The price text's parent is switched, so whatever surrounds the number disappears with it
    // once the map is unlocked.
    if (characterPriceText && characterPriceText->transform().parent())
        characterPriceText->transform().parent()->gameObject().setActive(!unlocked);
    if (selectCharacterButton)
        if (Image* img = selectCharacterButton->getComponent<Image>()) img->setEnabled(unlocked);
}

void MapSelection::SelectCharacter() {
    menus::playClick(buttonAudioSource);
    // This is the value MainMenu::LoadMode reads to choose the arena scene.
    P::SetCurrentlySelectedMap(currentCharacterIndex);
}

void MapSelection::BuyCharacter() {
    menus::playClick(buttonAudioSource);
    // Without this check a map missing from the table would cost 0 and be given away.
    if (!menus::inRange(currentCharacterIndex, data().characterPrices.size())) {
        log::warn("MapSelection: map {} has no price; not sold", currentCharacterIndex);
        return;
    }
    const int price = PriceOf(currentCharacterIndex);
    // Having exactly the price is enough: 500 cash buys a map at 500, while 499 opens the
    // need-cash dialog and changes nothing in the profile.
    if (P::GetCash() < price) {
        menus::setActive(needCashDialoge, true);
        world().app().vibrate();
        return;
    }
    P::SetUnlockMap(currentCharacterIndex, P::FlagYes);
    P::DeductCash(price);
    // Runs after the unlock is stored, because it reads the flag back from the profile.
    CheckForLocks();
    if (topBar) topBar->Initialization();
}

void MapSelection::GetFreeCoins() {
    menus::playClick(buttonAudioSource);
    menus::offerFreeCoins(AdsManager::PurposeCharacterSelection, &AdsManager::ShowVexelRewardedVideoForCharacterSelectCoins,
                          rewardHandler(*this, &MapSelection::YesCharacterSelectionReward, &MapSelection::NoCharacterSelectionReward));
}

void MapSelection::YesCharacterSelectionReward() {
    P::SetCash(menus::kFreeCoinsReward);
    if (infoDialoge) infoDialoge->ShowInformation(menus::kRewardMessage);
    // The video can be started from the need-cash dialog, so that dialog is closed whether the
    // reward comes or not.
    menus::setActive(needCashDialoge, false);
    if (topBar) topBar->Initialization();
}

void MapSelection::NoCharacterSelectionReward() {
    menus::setActive(needCashDialoge, false);
    if (infoDialoge) infoDialoge->ShowInformation(menus::kNoVideoMessage);
}

void MapSelection::TakeMyReference(GameObject* reference) { previousScreen = reference; }

void MapSelection::GoToPreviousScreen() {
    // previousScreen is empty until a caller has used TakeMyReference. Leaving without it would
    // close this screen and open none.
    if (!previousScreen) {
        log::warn("MapSelection: no screen to return to; staying here");
        return;
    }
    menus::setActive(charSelectionScreen, false);
    menus::setActive(previousScreen, true);
}

}  // namespace zen
