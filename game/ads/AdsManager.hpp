#pragma once
// The one ad manager of a run. This is the part the result screens use: interstitials, the rewarded
// video that doubles a level's cash, and the reward flags that the offering screens poll once per frame.
// The SDKs sit behind AdNetworks so the manager works the same with the stand-ins, a device or a test.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"

namespace zen {

// Outcome of a video-ads SDK ad, as its result callback reports it.
enum class ShowResult { Finished, Skipped, Failed };

// What the manager asks of the two SDKs.
class AdNetworks {
public:
    virtual ~AdNetworks() = default;

    // Video-ads SDK.
    virtual bool vexelIsReady() = 0;                              // default placement
    virtual bool vexelIsReady(std::string_view placement) = 0;
    virtual void vexelShow() = 0;                                 // default placement, no result wanted
    virtual void vexelShow(std::string_view placement, std::function<void(ShowResult)> onResult) = 0;

    // Display-ads SDK.
    virtual bool orbixInterstitialLoaded() = 0;
    virtual void orbixShowInterstitial() = 0;
    virtual void orbixRequestInterstitial() = 0;
    virtual bool orbixRewardedLoaded() = 0;
    virtual void orbixShowRewarded() = 0;
    virtual void orbixRequestRewarded() = 0;
};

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

    int orbixRewardPurpose = 0;
    bool mainMenuReward = false;
    bool levelSelectionReward = false;
    bool characterSelectionReward = false;
    bool gunSelectionReward = false;
    bool gameplayNativeReward = false;
    bool doubleReward = false;
    bool reSpawnPlayer = false;

    // Null until the SDKs are set up; every show then only logs that nothing is ready.
    std::shared_ptr<AdNetworks> networks;

    void RewardToFalse();

    void RequestOrbixInterstitial();
    void RequestOrbixRewardBasedVideo();
    void ShowOrbixInterstitial();
    void ShowOrbixRewardBasedVideo(int purpose);
    bool IsOrbixRewardedVideoLoaded() const;

    // Video-ads SDK, default placement.
    bool IsVexelAdReady() const;
    void ShowVexelAd();
    void ShowVexelRewardedVideoForDoubleReward();
    void AdCallbackhandlerForDoubleReward(ShowResult result);

    // The display-ads rewarded event: logs and raises the flag of the current purpose.
    void HandleRewardBasedVideoRewarded(double amount, const std::string& type);

protected:
    void awake() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
