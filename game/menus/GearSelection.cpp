/*
 * Drives a gun carousel around one piece of state, currentGunIndex, which picks the model, info
 * panel, stat bars, price and lock to show. Enabling the screen starts from the stored selection,
 * and browsing moves the index through ShowIndex without storing it. Only SelectCharacter writes
 * the selection back, while BuyCharacter stores the unlock and takes the cash. Anything that
 * changes the index, the unlocks or the cash must be followed by the matching refresh, since the
 * widgets do not follow the profile by themselves.
 */
#include "game/menus/GearSelection.hpp"

#include <array>

#include "game/ads/AdsManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/menus/MenuCommon.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

using P = PlayerPrefsManager;

namespace {
// One row per gun index, each value being the fill amount of a stat bar, from 0 for empty to 1 for
// full.
struct GunStats {
    float damage, accuracy, fireRate;
};
constexpr std::array<GunStats, 5> kGunStats{{
    {0.7f, 0.5f, 0.7f},
    {0.7f, 0.65f, 0.8f},
    {1.0f, 0.7f, 0.5f},
    {0.7f, 0.7f, 0.7f},
    {1.0f, 0.9f, 0.3f},
}};
}  // namespace

// A table set on the component wins over the shared one, and both pricing and buying read through
// here, so they cannot disagree.
const GameData& GearSelection::data() const { return gameData ? *gameData : GameData::shared(); }

int GearSelection::PriceOf(int gun) const { return menus::tableAt(data().gunPrice, gun, "gunPrice", 0); }

// The screen is the object this component sits on, so GoToPreviousScreen hides this very object.
void GearSelection::awake() { gunSelectionScreen = &gameObject(); }

void GearSelection::HideAll() {
    for (auto& g : guns) menus::setActive(g, false);
    for (auto& g : gunsInfo) menus::setActive(g, false);
}

// The two lists are checked separately, so a gun with a model but no info panel still shows its
// model.
void GearSelection::ShowGun(int index, bool on) {
    if (menus::inRange(index, guns.size())) menus::setActive(guns[static_cast<size_t>(index)], on);
    if (menus::inRange(index, gunsInfo.size())) menus::setActive(gunsInfo[static_cast<size_t>(index)], on);
}

void GearSelection::onEnable() {
    HideAll();
    currentGunIndex = P::GetCurrentlySelectedGun();
    // The fallback changes only what is shown; the stored selection stays until the player
    // selects. With no guns at all the stored index is kept, and ShowGun skips it if it has no
    // panel either.
    if (!guns.empty() && !menus::inRange(currentGunIndex, guns.size())) {
        log::warn("GearSelection: selected gun {} is not on this screen; showing gun 0", currentGunIndex);
        currentGunIndex = 0;
    }
    SetCharacterStats(currentGunIndex);
    ShowGun(currentGunIndex, true);
    if (topBar) topBar->Initialization();
    SetPriceText();
    CheckForLocks();
}

void GearSelection::onDisable() { HideAll(); }

// Polls a flag on the ads manager for a reward that has come in. The flag is cleared before
// paying, so one raised flag pays once.
void GearSelection::update() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads && ads->gunSelectionReward) {
        ads->gunSelectionReward = false;
        YesGunSelectionReward();
    }
}

void GearSelection::SetPriceText() {
    if (gunPriceText) gunPriceText->text = std::to_string(PriceOf(currentGunIndex));
}

// Every browse step ends here. The old gun must be hidden before the index moves, because
// afterwards nothing remembers which one was showing. CheckForLocks and SetPriceText both read the
// new index, so they come last.
void GearSelection::ShowIndex(int newIndex) {
    menus::playClick(buttonAudioSource);
    ShowGun(currentGunIndex, false);
    currentGunIndex = newIndex;
    ShowGun(currentGunIndex, true);
    SetCharacterStats(currentGunIndex);
    CheckForLocks();
    SetPriceText();
}

// Stops at the last gun instead of wrapping: with five guns, 3 goes to 4 and 4 stays at 4. At the
// end it still clicks and redraws the same gun.
void GearSelection::NextCharacter() {
    const int last = static_cast<int>(guns.size()) - 1;
    ShowIndex(currentGunIndex < last ? currentGunIndex + 1 : currentGunIndex);
}

void GearSelection::PreviousCharacter() { ShowIndex(currentGunIndex > 0 ? currentGunIndex - 1 : currentGunIndex); }

void GearSelection::SelectCharacterByIndex(int i) {
    // A button that asks for a gun this screen does not have shows nothing rather than a blank carousel.
    if (!menus::inRange(i, guns.size())) {
        log::warn("GearSelection: there is no gun {} on this screen", i);
        return;
    }
    ShowIndex(i);
}

void GearSelection::SetCharacterStats(int gunID) {
    // A gun without a row keeps the bars of the gun shown before it.
    if (!menus::inRange(gunID, kGunStats.size())) return;
    const GunStats& s = kGunStats[static_cast<size_t>(gunID)];
    if (damageImg) damageImg->setFillAmount(s.damage);
    if (accuracyImg) accuracyImg->setFillAmount(s.accuracy);
    if (fireRateImg) fireRateImg->setFillAmount(s.fireRate);
}

// Sets every lock-dependent widget from the stored flag, so it can be repeated freely after
// browsing or buying.
void GearSelection::CheckForLocks() {
    const bool unlocked = P::IsFlagSet(P::GetUnlockGun(currentGunIndex));
    menus::setActive(lockImageOfChar, !unlocked);
    menus::setActive(purchaseCharacterButton, !unlocked);
    // Hides the label's parent, so whatever shares that parent with the price disappears too.
    if (gunPriceText && gunPriceText->transform().parent())
        gunPriceText->transform().parent()->gameObject().setActive(!unlocked);
    // The select button stays visible for a locked gun but cannot be pressed, which keeps
    // SelectCharacter from being reached through it.
    if (selectCharacterButton)
        if (Button* b = selectCharacterButton->getComponent<Button>()) b->interactable = unlocked;
}

void GearSelection::SelectCharacter() {
    menus::playClick(buttonAudioSource);
    P::SetCurrentlySelectedGun(currentGunIndex);
}

void GearSelection::SelectSkin(int /*j*/) {
    HideAll();
    if (menus::inRange(currentGunIndex, guns.size())) menus::setActive(guns[static_cast<size_t>(currentGunIndex)], true);
}

void GearSelection::BuyCharacter() {
    menus::playClick(buttonAudioSource);
    // Checked against the table itself because PriceOf answers 0 for an uncovered gun, which the
    // cash test below would accept.
    if (!menus::inRange(currentGunIndex, data().gunPrice.size())) {
        // Without a price there is nothing to sell; unlocking it for free would be a worse mistake.
        log::warn("GearSelection: gun {} has no price; not sold", currentGunIndex);
        return;
    }
    const int price = PriceOf(currentGunIndex);
    // Cash equal to the price is enough. When short, the player gets the dialog and a vibration,
    // and the profile is untouched.
    if (P::GetCash() < price) {
        menus::setActive(needCashDialoge, true);
        world().app().vibrate();
        return;
    }
    P::SetUnlockGun(currentGunIndex, P::FlagYes);
    P::DeductCash(price);
    // Both refreshes follow the profile writes they display: first the lock widgets, then the top
    // bar.
    CheckForLocks();
    if (topBar) topBar->Initialization();
}

void GearSelection::GetFreeCoins() {
    menus::playClick(buttonAudioSource);
    menus::offerFreeCoins(AdsManager::PurposeGunSelection, &AdsManager::ShowVexelRewardedVideoForGunSelectCoins,
                          rewardHandler(*this, &GearSelection::YesGunSelectionReward, &GearSelection::NoGunSelectionReward));
}

void GearSelection::YesGunSelectionReward() {
    P::SetCash(menus::kFreeCoinsReward);
    if (infoDialoge) infoDialoge->ShowInformation(menus::kRewardMessage);
    menus::setActive(needCashDialoge, false);
    if (topBar) topBar->Initialization();
}

void GearSelection::NoGunSelectionReward() {
    menus::setActive(needCashDialoge, false);
    if (infoDialoge) infoDialoge->ShowInformation(menus::kNoVideoMessage);
}

// The screen that opens this one hands itself over here, giving GoToPreviousScreen its target.
void GearSelection::TakeMyReference(GameObject* reference) { previousScreen = reference; }

void GearSelection::GoToPreviousScreen() {
    // With nowhere to return to, hiding the screen would leave the player facing an empty menu.
    if (!previousScreen) {
        log::warn("GearSelection: no screen to return to; staying here");
        return;
    }
    // Disabling this object runs onDisable, which hides the guns before the previous screen
    // appears.
    menus::setActive(gunSelectionScreen, false);
    menus::setActive(previousScreen, true);
}

}  // namespace zen
