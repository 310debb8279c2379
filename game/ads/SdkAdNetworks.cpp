// AdNetworks over the SDK stand-ins of engine/sdk: the display-ads SDK (orbix::MobileAds) and the
// video-ads SDK (vexel::Advertisement), both systems of the world so that they outlive scene loads.
#include <memory>

#include "engine/sdk/ads_display.hpp"
#include "engine/sdk/ads_video.hpp"
#include "game/ads/AdsManager.hpp"

namespace zen {
namespace {

// Failed leaves the switch to share the final return with values outside the enumerators, so an
// unknown result is never taken for a watched video.
ShowResult fromVexel(vexel::ShowResult r) {
    switch (r) {
        case vexel::ShowResult::Finished: return ShowResult::Finished;
        case vexel::ShowResult::Skipped: return ShowResult::Skipped;
        case vexel::ShowResult::Failed: break;
    }
    return ShowResult::Failed;
}

// Each call looks its SDK up on the world, and the first one creates it. The only state kept
// between calls is a weak link to the latest interstitial, which the load, show and ready calls
// share.
class SdkAdNetworks final : public AdNetworks {
public:
    explicit SdkAdNetworks(World& world) : world_(world) {}

    bool vexelIsReady() override { return video().isReady(); }
    bool vexelIsReady(std::string_view placement) override { return video().isReady(placement); }
    void vexelShow() override { video().show(); }
    void vexelShow(std::string_view placement, std::function<void(ShowResult)> onResult) override {
        vexel::ShowOptions options;
        // An empty onResult leaves the option unset. Wrapped in the lambda it would look like a
        // real callback and throw std::bad_function_call when run.
        if (onResult)
            options.resultCallback = [cb = std::move(onResult)](vexel::ShowResult r) { cb(fromVexel(r)); };
        video().show(placement, std::move(options));
    }

    bool orbixInterstitialLoaded() override {
        // No interstitial created yet, or one already released by its owner, counts as not loaded.
        const auto ad = interstitial_.lock();
        return ad && ad->isLoaded();
    }
    void orbixShowInterstitial() override {
        if (const auto ad = interstitial_.lock()) ad->show();
    }
    // The manager loads the SDK objects itself; these repeat the last request of that kind.
    void orbixRequestInterstitial() override {
        const auto ad = interstitial_.lock();
        const orbix::LoadRecord* last = lastLoad(orbix::LoadRecord::Kind::Interstitial);
        // Both are needed: a live object to load into and an earlier load to take the request
        // from.
        if (ad && last) {
            const orbix::AdRequest request = last->request;  // loading appends to the list it lives in
            ad->loadAd(request);
        } else {
            log::warn("AdsManager: no interstitial has been requested yet; nothing to load again");
        }
    }
    bool orbixRewardedLoaded() override { return display().rewardBasedVideo()->isLoaded(); }
    void orbixShowRewarded() override { display().rewardBasedVideo()->show(); }
    void orbixRequestRewarded() override {
        if (const orbix::LoadRecord* last = lastLoad(orbix::LoadRecord::Kind::RewardedVideo)) {
            // The whole record is copied because this load also needs the ad unit id, which an
            // interstitial gets at creation.
            const orbix::LoadRecord copy = *last;  // loading appends to the list the record lives in
            display().rewardBasedVideo()->loadAd(copy.request, copy.adUnitId);
        } else {
            log::warn("AdsManager: no rewarded video has been requested yet; nothing to load again");
        }
    }

    void vexelInitialize(const std::string& gameId, bool testMode) override { video().initialize(gameId, testMode); }
    void orbixInitialize(const std::string& appId) override { display().initialize(appId); }
    std::shared_ptr<orbix::RewardBasedVideoAd> orbixRewardBasedVideo() override { return display().rewardBasedVideo(); }
    std::shared_ptr<orbix::BannerView> orbixCreateBanner(const std::string& adUnitId) override {
        return display().createBanner(adUnitId, orbix::AdSize::banner(), orbix::AdPosition::Top);
    }
    std::shared_ptr<orbix::InterstitialAd> orbixCreateInterstitial(const std::string& adUnitId) override {
        auto ad = display().createInterstitial(adUnitId);
        // The caller owns the ad. A later creation replaces this link, so the calls above act on
        // the newest one.
        interstitial_ = ad;
        return ad;
    }

private:
    // Searches from the newest load back. With loads interstitial A, rewarded B, interstitial C,
    // asking for RewardedVideo passes C and returns B. The pointer reaches into the SDK's list, so
    // use it before the next load.
    const orbix::LoadRecord* lastLoad(orbix::LoadRecord::Kind kind) {
        const auto& loads = display().loads();
        for (auto it = loads.rbegin(); it != loads.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }
    orbix::MobileAds& display() { return world_.ensureSystem<orbix::MobileAds>(); }
    vexel::Advertisement& video() { return world_.ensureSystem<vexel::Advertisement>(); }

    // Held by reference, so the world must outlive this object and every shared pointer to it.
    World& world_;
    std::weak_ptr<orbix::InterstitialAd> interstitial_;
};

}  // namespace

std::shared_ptr<AdNetworks> makeSdkAdNetworks(World& world) { return std::make_shared<SdkAdNetworks>(world); }

}  // namespace zen
