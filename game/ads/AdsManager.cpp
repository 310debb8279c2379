#include "game/ads/AdsManager.hpp"

#include "game/gameplay/GameStateManager.hpp"

namespace zen {

Ref<AdsManager> AdsManager::instance;

void AdsManager::awake() {
    if (instance && instance.get() != this) {
        // A second manager would show every ad twice; the first one keeps the job.
        world().destroy(gameObject());
        return;
    }
    instance = this;
}

void AdsManager::onDestroy() {
    if (instance.get() == this) instance.reset();
}

void AdsManager::RewardToFalse() {
    mainMenuReward = levelSelectionReward = characterSelectionReward = gunSelectionReward = false;
    gameplayNativeReward = doubleReward = reSpawnPlayer = false;
}

void AdsManager::RequestOrbixInterstitial() {
    if (networks) networks->orbixRequestInterstitial();
}

void AdsManager::RequestOrbixRewardBasedVideo() {
    if (networks) networks->orbixRequestRewarded();
}

void AdsManager::ShowOrbixInterstitial() {
    if (networks && networks->orbixInterstitialLoaded())
        networks->orbixShowInterstitial();
    else
        log::info("Interstitial is not ready yet");
    RequestOrbixInterstitial();
}

void AdsManager::ShowOrbixRewardBasedVideo(int purpose) {
    if (networks && networks->orbixRewardedLoaded()) {
        orbixRewardPurpose = purpose;
        networks->orbixShowRewarded();
    } else {
        log::info("Reward based video ad is not ready yet");
    }
    RequestOrbixRewardBasedVideo();
}

bool AdsManager::IsOrbixRewardedVideoLoaded() const { return networks && networks->orbixRewardedLoaded(); }

bool AdsManager::IsVexelAdReady() const { return networks && networks->vexelIsReady(); }

void AdsManager::ShowVexelAd() {
    if (networks) networks->vexelShow();
}

void AdsManager::ShowVexelRewardedVideoForDoubleReward() {
    if (!networks || !networks->vexelIsReady("rewardedVideo")) return;
    Ref<AdsManager> self = this;
    networks->vexelShow("rewardedVideo", [self](ShowResult r) {
        if (self) self->AdCallbackhandlerForDoubleReward(r);
    });
}

void AdsManager::AdCallbackhandlerForDoubleReward(ShowResult result) {
    // The video may end after the results screen has gone; then there is nobody left to pay.
    GameStateManager* gsm = GameStateManager::instance.get();
    if (!gsm) {
        log::warn("AdsManager: double-reward video ended with no game state controller in the scene");
        return;
    }
    if (result == ShowResult::Finished)
        gsm->DoubleTheReward();
    else
        gsm->RewardedVideoFailed();
}

void AdsManager::HandleRewardBasedVideoRewarded(double amount, const std::string& type) {
    log::info("HandleRewardBasedVideoRewarded event received for {} {}", amount, type);
    switch (orbixRewardPurpose) {
        case PurposeGameplayNative: gameplayNativeReward = true; break;
        case PurposeReSpawnPlayer: reSpawnPlayer = true; break;
        case PurposeDoubleReward: doubleReward = true; break;
        case PurposeCharacterSelection: characterSelectionReward = true; break;
        case PurposeMainMenu: mainMenuReward = true; break;
        case PurposeLevelSelection: levelSelectionReward = true; break;
        case PurposeGunSelection: gunSelectionReward = true; break;
        default: break;
    }
}

}  // namespace zen
