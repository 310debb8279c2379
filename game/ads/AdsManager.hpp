#pragma once
// The one ad manager of a run. It keeps a banner at the top of the screen, preloads an interstitial and
// the rewarded video, shows interstitials when a results screen or a back button asks, and routes the
// rewarded videos: a video-ads result goes at once to the handler the offering screen or controller handed
// over with its request, a display-ads reward only raises a flag that the offering screen polls once per
// frame and clears before paying. The manager knows none of the screens it pays.
// The SDKs sit behind AdNetworks so the manager works the same with the stand-ins, a device or a test.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/sdk/ads_display.hpp"

namespace zen {

// Outcome of a video-ads SDK ad, as its result callback reports it.
enum class ShowResult { Finished, Skipped, Failed };

enum class AdMode { TestMode = 0, LiveMode = 1 };

// What the side that asked for a rewarded video does with its result: it pays for Finished and says no
// for the rest. It answers false when nobody is left to act on the result (the screen or the controller
// that asked has gone while the video played), and an empty handler means the same.
using RewardHandler = std::function<bool(ShowResult)>;

// The usual handler: `yes` on `asker` for a watched video, `no` for any other result. It holds the asker by
// a weak reference, so an asker gone while the video played (a closed screen, a level left) is paid
// nothing, nothing is called on it, and the handler answers false.
template <class Asker>
RewardHandler rewardHandler(Asker& asker, void (Asker::*yes)(), void (Asker::*no)()) {
    return [self = Ref<Asker>(asker), yes, no](ShowResult result) {
        Asker* a = self.get();
        if (!a) return false;
        (a->*(result == ShowResult::Finished ? yes : no))();
        return true;
    };
}

// What the manager asks of the two SDKs. The set-up and display-ads object calls have defaults so that a
// network without those objects (a recording fake) only implements the ready and show calls.
class AdNetworks {
public:
    virtual ~AdNetworks() = default;

    // Video-ads SDK.
    virtual bool vexelIsReady() = 0;                              // default placement
    virtual bool vexelIsReady(std::string_view placement) = 0;
    virtual void vexelShow() = 0;                                 // default placement, no result wanted
    virtual void vexelShow(std::string_view placement, std::function<void(ShowResult)> onResult) = 0;

    // Display-ads SDK: the latest interstitial and the rewarded video.
    virtual bool orbixInterstitialLoaded() = 0;
    virtual void orbixShowInterstitial() = 0;
    virtual void orbixRequestInterstitial() = 0;
    virtual bool orbixRewardedLoaded() = 0;
    virtual void orbixShowRewarded() = 0;
    virtual void orbixRequestRewarded() = 0;

    // Set-up of the two SDKs.
    virtual void vexelInitialize(const std::string& /*gameId*/, bool /*testMode*/) {}
    virtual void orbixInitialize(const std::string& /*appId*/) {}
    // The display-ads SDK's own objects; null where the network has none (the manager then falls back to
    // the request calls above).
    virtual std::shared_ptr<orbix::RewardBasedVideoAd> orbixRewardBasedVideo() { return nullptr; }
    virtual std::shared_ptr<orbix::BannerView> orbixCreateBanner(const std::string& /*adUnitId*/) { return nullptr; }
    virtual std::shared_ptr<orbix::InterstitialAd> orbixCreateInterstitial(const std::string& /*adUnitId*/) {
        return nullptr;
    }
};

// The stand-in SDKs of engine/sdk, found (or made) on the world.
std::shared_ptr<AdNetworks> makeSdkAdNetworks(World& world);

class AdsManager : public Component {
public:
    static Ref<AdsManager> instance;

    // Purpose codes of the display-ads rewarded video: which flag its reward raises.
    static constexpr int PurposeGameplayNative = 1;
    static constexpr int PurposeReSpawnPlayer = 2;
    static constexpr int PurposeDoubleReward = 3;
    static constexpr int PurposeCharacterSelection = 4;
    static constexpr int PurposeMainMenu = 5;
    static constexpr int PurposeLevelSelection = 6;
    static constexpr int PurposeGunSelection = 7;
    static constexpr int PurposeSkipLevel = 8;  // the story pause menu's skip: the controller skips the level

    static constexpr const char* RewardedPlacement = "rewardedVideo";

    AdMode adMode = AdMode::TestMode;
    bool testMode = true;  // set at creation from adMode
    std::shared_ptr<orbix::BannerView> bannerView;
    std::shared_ptr<orbix::InterstitialAd> interstitial;
    std::shared_ptr<orbix::RewardBasedVideoAd> rewardBasedVideo;
    std::string androidAppId;
    std::string androidBanner;
    std::string androidInterstitial;
    std::string androidRewardVideo;
    std::string iOSAppId;
    std::string iOSBanner;
    std::string iOSInterstitial;
    std::string iOSRewardVideo;
    int orbixRewardPurpose = 0;
    std::string vexelAdId;
    bool mainMenuReward = false;
    bool levelSelectionReward = false;
    bool characterSelectionReward = false;
    bool gunSelectionReward = false;
    bool gameplayNativeReward = false;
    bool doubleReward = false;
    bool reSpawnPlayer = false;
    bool skipLevelReward = false;

    // The SDKs. Left empty, the manager uses the stand-ins of this world; a test may put its own here
    // before the manager's first frame.
    std::shared_ptr<AdNetworks> networks;

    AdsManager();

    // ---- set-up and requests ----
    void RequestOrbixBanner();
    void RequestOrbixInterstitial();
    void RequestOrbixRewardBasedVideo();
    orbix::AdRequest CreateAdRequest() const;
    void RewardToFalse();

    // ---- display ads ----
    void ShowOrbixInterstitial();
    void ShowOrbixBanner();
    void HideOrbixBanner();
    void ShowOrbixRewardBasedVideo(int purpose);
    void ShowOrbixRewardedVideo();
    bool IsOrbixRewardedVideoLoaded() const;

    // ---- video ads ----
    bool IsVexelAdReady() const;  // default placement
    void ShowVexelAd();
    // Each flow's video is shown with its own result callback, which hands the result to `handler`.
    void ShowVexelRewardedVideoForDoubleReward(RewardHandler handler);
    void ShowVexelRewardedVideoForCharacterSelectCoins(RewardHandler handler);
    void ShowVexelRewardedVideoForGunSelectCoins(RewardHandler handler);
    void ShowVexelRewardedVideoForMainMenu(RewardHandler handler);
    void ShowVexelRewardedVideoForLevelSelection(RewardHandler handler);
    void ShowVexelRewardedVideoForGameplayCoins();  // nobody pays gameplay coins
    void ShowVexelRewardedVideoForSkipLevel(RewardHandler handler);
    void AdCallbackhandlerForDoubleReward(ShowResult result, const RewardHandler& handler);
    void AdCallbackhandlerForCharacterSelectCoins(ShowResult result, const RewardHandler& handler);
    void AdCallbackhandlerForGunSelectCoins(ShowResult result, const RewardHandler& handler);
    void AdCallbackhandlerForMainMenu(ShowResult result, const RewardHandler& handler);
    void AdCallbackhandlerForLevelSelection(ShowResult result, const RewardHandler& handler);
    void AdCallbackhandlerForGameplayCoins(ShowResult result);
    void AdCallbackhandlerForSkipLevel(ShowResult result, const RewardHandler& handler);

    // ---- display-ads events ----
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    // Logs and raises the flag of the current purpose.
    void HandleRewardBasedVideoRewarded(double amount, const std::string& type);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication();

    // The ids the display-ads SDK gets in the current mode.
    std::string AppId() const;
    std::string BannerId() const;
    std::string InterstitialId() const;
    std::string RewardVideoId() const;

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return 0; }

private:
    using Callback = void (AdsManager::*)(ShowResult, const RewardHandler&);
    void ShowVexelRewardedVideo(Callback callback, RewardHandler handler);
    void gameplayCoinsResult(ShowResult result, const RewardHandler&);
    bool active_ = false;  // false for a duplicate that removed itself
};

}  // namespace zen
