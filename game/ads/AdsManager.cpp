/*
 * Runs the game's ads on two networks behind one networks object, one serving the banner,
 * interstitial and rewarded video and the other serving video placements. awake() settles which
 * manager survives, fixes test mode and sets up the networks; start() depends on that, initialises
 * the first network, subscribes to its events and makes the first requests. A watched video
 * reaches the game in one of two ways: the first network's reward event raises a flag chosen by
 * the purpose stored when the video was shown, while the second network's result goes straight to
 * a handler supplied by the caller. The SDK listeners hold a Ref to the manager and test it before
 * each call.
 */
#include "game/ads/AdsManager.hpp"

#include "game/ads/AdsBuildSettings.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

// Set by the first manager to wake and cleared in onDestroy() by that same object, so it is empty
// before the first awake() and after that manager is gone.
Ref<AdsManager> AdsManager::instance;

// Copies the build's live ids into the fields without choosing between live and test. That choice
// is made from testMode each time an id is asked for, so the copies can be made before the mode is
// known.
AdsManager::AdsManager()
    : androidAppId(ads_build::kAndroidAppId),
      androidBanner(ads_build::kAndroidBanner),
      androidInterstitial(ads_build::kAndroidInterstitial),
      androidRewardVideo(ads_build::kAndroidRewardVideo),
      iOSAppId(ads_build::kIosAppId),
      iOSBanner(ads_build::kIosBanner),
      iOSInterstitial(ads_build::kIosInterstitial),
      iOSRewardVideo(ads_build::kIosRewardVideo),
      vexelAdId(ads_build::kVexelGameId) {}

// ---------------------------------------------------------------- lifecycle

void AdsManager::awake() {
    if (instance && instance.get() != this) {
        // A second manager would show every ad twice and stack a second banner; the first one keeps the job.
        world().destroy(gameObject());
        // Leaving before active_ is set is what the guard in start() relies on: a duplicate that
        // still gets its start() makes no requests and subscribes to nothing.
        return;
    }
    instance = this;
    active_ = true;
    // The id getters look at testMode and not at adMode, so adMode has to hold its final value
    // before awake() runs.
    testMode = adMode == AdMode::TestMode;
    // A networks object that is already in place is kept, so another implementation can be
    // supplied before awake(); the SDK-backed one is only the default.
    if (!networks) networks = makeSdkAdNetworks(world());
    // This network gets the same game id in both modes and is told about testing through the flag,
    // unlike the other one, whose ids are swapped.
    networks->vexelInitialize(vexelAdId, testMode);
    // The manager outlives scene changes, and with it the loaded ads, the subscriptions and the
    // reward flags.
    world().dontDestroyOnLoad(gameObject());
}

void AdsManager::start() {
    // Covers both the duplicate turned away in awake() and a manager that has no networks to talk
    // to.
    if (!active_ || !networks) return;
    // The app id goes to the SDK first, since the video lookup and the requests below all use that
    // network.
    networks->orbixInitialize(AppId());

    // May come back empty. The listeners are then skipped, and RequestOrbixRewardBasedVideo()
    // falls back to asking the networks object itself.
    rewardBasedVideo = networks->orbixRewardBasedVideo();
    if (orbix::RewardBasedVideoAd* video = rewardBasedVideo.get()) {
        // Once for the life of the manager: the SDK has one rewarded-video object and keeps it.
        Ref<AdsManager> self = this;
        video->onAdLoaded.addListener([self] { if (self) self->HandleRewardBasedVideoLoaded(); });
        video->onAdFailedToLoad.addListener([self](const orbix::AdFailedToLoadEventArgs& e) {
            if (self) self->HandleRewardBasedVideoFailedToLoad(e.message);
        });
        video->onAdOpening.addListener([self] { if (self) self->HandleRewardBasedVideoOpened(); });
        video->onAdStarted.addListener([self] { if (self) self->HandleRewardBasedVideoStarted(); });
        video->onAdRewarded.addListener([self](const orbix::Reward& r) {
            if (self) self->HandleRewardBasedVideoRewarded(r.amount, r.type);
        });
        video->onAdClosed.addListener([self] { if (self) self->HandleRewardBasedVideoClosed(); });
        video->onAdLeavingApplication.addListener([self] { if (self) self->HandleRewardBasedVideoLeftApplication(); });
    }

    RequestOrbixBanner();
    RequestOrbixInterstitial();
    // Starts with no reward pending, and does so before the first rewarded video is requested.
    RewardToFalse();
    RequestOrbixRewardBasedVideo();
}

void AdsManager::onDestroy() {
    // The comparison matters for a duplicate: when it is destroyed, instance still points to the
    // first manager and must stay set.
    if (instance.get() == this) instance.reset();
}

// ---------------------------------------------------------------- ids and requests

std::string AdsManager::AppId() const { return testMode ? std::string(orbix::kTestAppId) : androidAppId; }
std::string AdsManager::BannerId() const { return testMode ? std::string(orbix::kTestBannerId) : androidBanner; }
std::string AdsManager::InterstitialId() const {
    return testMode ? std::string(orbix::kTestInterstitialId) : androidInterstitial;
}
std::string AdsManager::RewardVideoId() const {
    return testMode ? std::string(orbix::kTestRewardedVideoId) : androidRewardVideo;
}

// Built afresh for each load, so a consent choice changed during play applies from the next
// request on. Ads already loaded keep the value they were requested with.
orbix::AdRequest AdsManager::CreateAdRequest() const {
    // "npa" tells the network whether the player agreed to personalised ads: 0 yes, 1 no. Anything else in
    // the store is not a choice the player made, so it is sent as the privacy-keeping 1.
    int npa = PlayerPrefsManager::GetGDPRValue();
    // A stored 0 or 1 passes unchanged; a stored 5 or -1 is logged and goes out as 1.
    if (npa != 0 && npa != 1) {
        log::warn("AdsManager: stored ad consent {} is neither 0 nor 1; asking for non-personalised ads", npa);
        npa = 1;
    }
    return orbix::AdRequest::Builder()
        .addTestDevice(std::string(orbix::kSimulatorId))
        .addTestDevice(ads_build::kTestDeviceId)
        .addKeyword("game")
        .setGender(orbix::Gender::Male)
        .setBirthday({1985, 1, 1})
        .tagForChildDirectedTreatment(false)
        .addExtra("color_bg", "9B30FF")
        .addExtra("npa", std::to_string(npa))
        .build();
}

void AdsManager::RequestOrbixBanner() {
    if (!networks) return;
    const std::string id = BannerId();
    // The old banner is destroyed before its replacement is created, so repeated requests do not
    // pile up banners.
    if (bannerView) bannerView->destroy();
    bannerView = networks->orbixCreateBanner(id);
    orbix::BannerView* banner = bannerView.get();
    if (!banner) return;
    Ref<AdsManager> self = this;
    // Each request makes a new banner object, so its listeners are attached every time, unlike
    // those of the rewarded video. They go on before loadAd() so that no load event can arrive
    // unheard.
    banner->onAdLoaded.addListener([self] { if (self) self->HandleAdLoaded(); });
    banner->onAdFailedToLoad.addListener([self](const orbix::AdFailedToLoadEventArgs& e) {
        if (self) self->HandleAdFailedToLoad(e.message);
    });
    banner->onAdOpening.addListener([self] { if (self) self->HandleAdOpened(); });
    banner->onAdClosed.addListener([self] { if (self) self->HandleAdClosed(); });
    banner->onAdLeavingApplication.addListener([self] { if (self) self->HandleAdLeftApplication(); });
    banner->loadAd(CreateAdRequest());
}

void AdsManager::RequestOrbixInterstitial() {
    if (!networks) return;
    const std::string id = InterstitialId();
    if (interstitial) interstitial->destroy();
    interstitial = networks->orbixCreateInterstitial(id);
    orbix::InterstitialAd* ad = interstitial.get();
    // With no ad object to subscribe to, the request is left to the networks object, and the
    // handlers below are not attached.
    if (!ad) {
        networks->orbixRequestInterstitial();
        return;
    }
    Ref<AdsManager> self = this;
    ad->onAdLoaded.addListener([self] { if (self) self->HandleInterstitialLoaded(); });
    ad->onAdFailedToLoad.addListener([self](const orbix::AdFailedToLoadEventArgs& e) {
        if (self) self->HandleInterstitialFailedToLoad(e.message);
    });
    ad->onAdOpening.addListener([self] { if (self) self->HandleInterstitialOpened(); });
    ad->onAdClosed.addListener([self] { if (self) self->HandleInterstitialClosed(); });
    ad->onAdLeavingApplication.addListener([self] { if (self) self->HandleInterstitialLeftApplication(); });
    ad->loadAd(CreateAdRequest());
}

// The unit id travels with the load call here, because the video object is shared and kept,
// whereas banners and interstitials receive their id on creation.
void AdsManager::RequestOrbixRewardBasedVideo() {
    if (!networks) return;
    if (rewardBasedVideo)
        rewardBasedVideo->loadAd(CreateAdRequest(), RewardVideoId());
    else
        networks->orbixRequestRewarded();
}

// Lowers all eight flags together. HandleRewardBasedVideoRewarded() raises them one at a time, and
// a raised flag stays up until something lowers it.
void AdsManager::RewardToFalse() {
    mainMenuReward = levelSelectionReward = characterSelectionReward = gunSelectionReward = false;
    gameplayNativeReward = doubleReward = reSpawnPlayer = skipLevelReward = false;
}

// ---------------------------------------------------------------- display ads

void AdsManager::ShowOrbixInterstitial() {
    if (networks && networks->orbixInterstitialLoaded())
        networks->orbixShowInterstitial();
    else
        log::info("Interstitial is not ready yet");
    // Runs whether or not an ad was shown, so a call that found nothing ready still starts a load
    // for a later one.
    RequestOrbixInterstitial();
}

void AdsManager::ShowOrbixBanner() {
    if (bannerView) bannerView->show();
}

void AdsManager::HideOrbixBanner() {
    if (bannerView) bannerView->hide();
}

void AdsManager::ShowOrbixRewardBasedVideo(int purpose) {
    if (networks && networks->orbixRewardedLoaded()) {
        // Stored before the video is shown, because the reward event carries only an amount and a
        // type and cannot tell which offer it belongs to. It is set only when a video is ready, so
        // a refused call does not overwrite the purpose of an earlier one.
        orbixRewardPurpose = purpose;
        networks->orbixShowRewarded();
    } else {
        log::info("Reward based video ad is not ready yet");
    }
    RequestOrbixRewardBasedVideo();
}

void AdsManager::ShowOrbixRewardedVideo() {
    if (networks && networks->orbixRewardedLoaded()) networks->orbixShowRewarded();
    RequestOrbixRewardBasedVideo();
}

bool AdsManager::IsOrbixRewardedVideoLoaded() const { return networks && networks->orbixRewardedLoaded(); }

// ---------------------------------------------------------------- video ads

bool AdsManager::IsVexelAdReady() const { return networks && networks->vexelIsReady(); }

void AdsManager::ShowVexelAd() {
    if (networks) networks->vexelShow();
}

// Shared path of the wrappers below, each of which passes the member function that should receive
// the result. When the placement is not ready it returns silently and the handler is never called,
// so a caller that must react to this has to check beforehand.
void AdsManager::ShowVexelRewardedVideo(Callback callback, RewardHandler handler) {
    if (!networks || !networks->vexelIsReady(RewardedPlacement)) return;
    Ref<AdsManager> self = this;
    // The closure owns the handler, which therefore lives until the video reports back, long after
    // this call has returned. If the manager is gone by then, the result is dropped.
    networks->vexelShow(RewardedPlacement, [self, callback, handler = std::move(handler)](ShowResult r) {
        if (AdsManager* m = self.get()) (m->*callback)(r, handler);
    });
}

void AdsManager::ShowVexelRewardedVideoForDoubleReward(RewardHandler handler) {
    ShowVexelRewardedVideo(&AdsManager::AdCallbackhandlerForDoubleReward, std::move(handler));
}
void AdsManager::ShowVexelRewardedVideoForCharacterSelectCoins(RewardHandler handler) {
    ShowVexelRewardedVideo(&AdsManager::AdCallbackhandlerForCharacterSelectCoins, std::move(handler));
}
void AdsManager::ShowVexelRewardedVideoForGunSelectCoins(RewardHandler handler) {
    ShowVexelRewardedVideo(&AdsManager::AdCallbackhandlerForGunSelectCoins, std::move(handler));
}
void AdsManager::ShowVexelRewardedVideoForMainMenu(RewardHandler handler) {
    ShowVexelRewardedVideo(&AdsManager::AdCallbackhandlerForMainMenu, std::move(handler));
}
void AdsManager::ShowVexelRewardedVideoForLevelSelection(RewardHandler handler) {
    ShowVexelRewardedVideo(&AdsManager::AdCallbackhandlerForLevelSelection, std::move(handler));
}
void AdsManager::ShowVexelRewardedVideoForGameplayCoins() {
    // No handler is needed, as gameplayCoinsResult() ignores that argument.
    ShowVexelRewardedVideo(&AdsManager::gameplayCoinsResult, nullptr);
}
void AdsManager::ShowVexelRewardedVideoForSkipLevel(RewardHandler handler) {
    ShowVexelRewardedVideo(&AdsManager::AdCallbackhandlerForSkipLevel, std::move(handler));
}

namespace {
// Hands a result to the side that asked for the video. The screen or controller may have gone while the
// video played; then nobody is paid and the handler says so.
bool deliver(const RewardHandler& handler, ShowResult result) { return handler && handler(result); }

// A screen's flow: its handler pays or declines, and a watched video leaves the flow's line.
void deliverToScreen(const RewardHandler& handler, ShowResult result, const char* screen, const char* handlerLine) {
    // False either when no handler was given or when the handler itself returned false; both are
    // treated as the screen being gone.
    if (!deliver(handler, result)) {
        log::debug("AdsManager: no {} open for this video's result", screen);
        return;
    }
    // The handler has already seen the result, whatever it was. A video that did not finish is
    // delivered the same way but leaves no line here.
    if (result == ShowResult::Finished) log::info("{}", handlerLine);
}
}  // namespace

// Passes on every result, not just a finished one, so the handler must check for
// ShowResult::Finished before it pays.
void AdsManager::AdCallbackhandlerForDoubleReward(ShowResult result, const RewardHandler& handler) {
    // The video may end after the results screen has gone; then there is nobody left to pay.
    if (!deliver(handler, result))
        log::warn("AdsManager: double-reward video ended with no game state controller in the scene");
}

void AdsManager::AdCallbackhandlerForCharacterSelectCoins(ShowResult result, const RewardHandler& handler) {
    deliverToScreen(handler, result, "MapSelection", "Character Select Handler");
}

void AdsManager::AdCallbackhandlerForGunSelectCoins(ShowResult result, const RewardHandler& handler) {
    deliverToScreen(handler, result, "GearSelection", "Character Select Handler");
}

void AdsManager::AdCallbackhandlerForMainMenu(ShowResult result, const RewardHandler& handler) {
    deliverToScreen(handler, result, "MainMenu", "Main Menu Handler");
}

void AdsManager::AdCallbackhandlerForLevelSelection(ShowResult result, const RewardHandler& handler) {
    deliverToScreen(handler, result, "LevelSelect", "Level Selection Handler");
}

void AdsManager::AdCallbackhandlerForSkipLevel(ShowResult result, const RewardHandler& handler) {
    // As with the double reward: a level left while the video played has nobody left to skip it.
    if (!deliver(handler, result))
        log::warn("AdsManager: skip-level video ended with no game state controller in the scene");
}

// Adapts the one-argument handler below to the signature that ShowVexelRewardedVideo() expects.
void AdsManager::gameplayCoinsResult(ShowResult result, const RewardHandler&) { AdCallbackhandlerForGameplayCoins(result); }

void AdsManager::AdCallbackhandlerForGameplayCoins(ShowResult result) {
    // No screen pays gameplay coins; the video only leaves a trace.
    if (result == ShowResult::Finished) log::info("Gameplay Coins Handler");
}

// ---------------------------------------------------------------- display-ads events

void AdsManager::HandleAdLoaded() { log::info("HandleAdLoaded event received"); }
// A failed load is only logged; no new request is made from here.
void AdsManager::HandleAdFailedToLoad(const std::string& message) {
    log::info("HandleFailedToReceiveAd event received with message: {}", message);
}
void AdsManager::HandleAdOpened() { log::info("HandleAdOpened event received"); }
void AdsManager::HandleAdClosed() { log::info("HandleAdClosed event received"); }
void AdsManager::HandleAdLeftApplication() { log::info("HandleAdLeftApplication event received"); }

void AdsManager::HandleInterstitialLoaded() { log::info("HandleInterstitialLoaded event received"); }
void AdsManager::HandleInterstitialFailedToLoad(const std::string& message) {
    log::info("HandleInterstitialFailedToLoad event received with message: {}", message);
}
void AdsManager::HandleInterstitialOpened() { log::info("HandleInterstitialOpened event received"); }
void AdsManager::HandleInterstitialClosed() { log::info("HandleInterstitialClosed event received"); }
void AdsManager::HandleInterstitialLeftApplication() { log::info("HandleInterstitialLeftApplication event received"); }

void AdsManager::HandleRewardBasedVideoLoaded() { log::info("HandleRewardBasedVideoLoaded event received"); }
void AdsManager::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    log::info("HandleRewardBasedVideoFailedToLoad event received with message: {}", message);
}
void AdsManager::HandleRewardBasedVideoOpened() { log::info("HandleRewardBasedVideoOpened event received"); }
void AdsManager::HandleRewardBasedVideoStarted() { log::info("HandleRewardBasedVideoStarted event received"); }

// The amount and type are logged but do not affect the reward. With PurposeDoubleReward stored,
// for example, the event raises doubleReward and nothing else, whatever amount the network
// reports.
void AdsManager::HandleRewardBasedVideoRewarded(double amount, const std::string& type) {
    log::info("HandleRewardBasedVideoRewarded event received for {} {}", amount, type);
    // Only a flag: the offering screen pays in its own frame, so no game state changes inside an SDK event.
    switch (orbixRewardPurpose) {
        case PurposeGameplayNative: gameplayNativeReward = true; break;
        case PurposeReSpawnPlayer: reSpawnPlayer = true; break;
        case PurposeDoubleReward: doubleReward = true; break;
        case PurposeCharacterSelection: characterSelectionReward = true; break;
        case PurposeMainMenu: mainMenuReward = true; break;
        case PurposeLevelSelection: levelSelectionReward = true; break;
        case PurposeGunSelection: gunSelectionReward = true; break;
        case PurposeSkipLevel: skipLevelReward = true; break;
        // An unknown purpose raises no flag, so the video ends without a reward.
        default: break;
    }
}

// Closing leaves the flags alone, so a reward raised earlier is still there for the screen to
// collect.
void AdsManager::HandleRewardBasedVideoClosed() {
    log::info("HandleRewardBasedVideoClosed event received");
    log::info("Closed Or Something else");
}
void AdsManager::HandleRewardBasedVideoLeftApplication() {
    log::info("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace zen
