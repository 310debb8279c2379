#pragma once
// Stand-in for the display-ads SDK: banner views, interstitials and the one rewarded-video object, each
// loaded with an ad request and reporting through events. Seen from the game it behaves like the device
// SDK: it is initialised with an app id, loads complete after a latency or fail with a message, a shown
// ad covers the screen and takes the input until it is closed, and every event reaches the game on the
// main thread at the end of a frame. Loads, latency and the length of a video run on real (unscaled) time,
// since ads are shown behind results screens whose game time is almost stopped.
//
// Fill rate, latency and video length are settings, so a test fixes them and the game keeps the defaults.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/event.hpp"
#include "engine/core/world.hpp"
#include "engine/math/random.hpp"
#include "engine/sdk/ads_screen.hpp"

namespace zen::orbix {

// The ids this SDK's publisher makes public for testing: they always reach the test inventory and never
// earn money. App id: prefix, 16 digits, "~", 10 digits; ad-unit ids: prefix, 16 digits, "/", 10 digits.
inline constexpr std::string_view kPublisherPrefix = "orbx-app-pub-";
inline constexpr std::string_view kTestAppId = "orbx-app-pub-7302118894510036~6210457782";
inline constexpr std::string_view kTestBannerId = "orbx-app-pub-7302118894510036/4410925031";
inline constexpr std::string_view kTestInterstitialId = "orbx-app-pub-7302118894510036/8021347719";
inline constexpr std::string_view kTestRewardedVideoId = "orbx-app-pub-7302118894510036/2957730164";
// The test device id the SDK assigns to simulators and emulators.
inline constexpr std::string_view kSimulatorId = "SIMULATOR";

bool isValidAppId(std::string_view id);
bool isValidAdUnitId(std::string_view id);

enum class Gender { Unknown, Male, Female };

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
};

// What a load asks for: targeting and the publisher's extras (consent, colours). Built with Builder.
class AdRequest {
public:
    class Builder;

    const std::vector<std::string>& testDevices() const { return testDevices_; }
    const std::vector<std::string>& keywords() const { return keywords_; }
    Gender gender() const { return gender_; }
    const Date& birthday() const { return birthday_; }
    bool hasBirthday() const { return hasBirthday_; }
    // Unset (-1), off (0) or on (1): the SDK distinguishes "not said" from "not child-directed".
    int childDirectedTreatment() const { return childDirected_; }
    const std::map<std::string, std::string>& extras() const { return extras_; }
    // The extra's value, or empty when it was not set.
    std::string extra(std::string_view key) const;

private:
    std::vector<std::string> testDevices_;
    std::vector<std::string> keywords_;
    Gender gender_ = Gender::Unknown;
    Date birthday_;
    bool hasBirthday_ = false;
    int childDirected_ = -1;
    std::map<std::string, std::string> extras_;
};

class AdRequest::Builder {
public:
    Builder& addTestDevice(std::string id);
    Builder& addKeyword(std::string keyword);
    Builder& setGender(Gender gender);
    Builder& setBirthday(Date date);
    Builder& tagForChildDirectedTreatment(bool on);
    Builder& addExtra(std::string key, std::string value);
    AdRequest build() const { return request_; }

private:
    AdRequest request_;
};

struct AdSize {
    int width = 320, height = 50;
    static constexpr AdSize banner() { return {320, 50}; }
};
enum class AdPosition { Top, Bottom };

struct AdFailedToLoadEventArgs {
    std::string message;
};
struct Reward {
    std::string type;
    double amount = 0;
};

struct Settings {
    // Share of loads that fill; the rest fail with "No fill".
    float fillRate = 0.9f;
    // A load completes after a latency drawn from this range, in real seconds.
    float minLatency = 0.4f;
    float maxLatency = 1.5f;
    // Length of a rewarded video, and what its reward event carries.
    float rewardedVideoSeconds = 15.0f;
    double rewardAmount = 10;
    std::string rewardType = "coins";
    uint64_t seed = 0x0b1c5eedULL;
};

// One load the SDK received, kept for diagnostics (and for tests that check what the game asked for).
struct LoadRecord {
    enum class Kind { Banner, Interstitial, RewardedVideo } kind;
    std::string adUnitId;
    AdRequest request;
};

class MobileAds;

// Shared by the three ad kinds: the unit id, the load and its completion. A load may run while the
// previous ad is still on screen (the next rewarded video is fetched while one plays).
class AdUnit {
public:
    virtual ~AdUnit() = default;
    const std::string& adUnitId() const { return adUnitId_; }
    bool isLoaded() const { return load_ == Load::Loaded && !destroyed_; }
    bool isLoading() const { return load_ == Load::Loading && !destroyed_; }
    bool isShowing() const { return showing_; }
    bool destroyed() const { return destroyed_; }

protected:
    friend class MobileAds;
    enum class Load { Idle, Loading, Loaded, Failed };
    AdUnit(MobileAds& sdk, LoadRecord::Kind kind) : sdk_(&sdk), kind_(kind) {}
    // Queues an event for the end of the frame. A destroyed ad raises no more events; what it raised
    // before is still delivered.
    void post(std::function<void()> event, const std::shared_ptr<AdUnit>& self);
    virtual void loadFinished(bool filled, const std::string& message) = 0;
    virtual void advance(float /*realDt*/) {}

    MobileAds* sdk_;
    LoadRecord::Kind kind_;
    std::string adUnitId_;
    Load load_ = Load::Idle;
    bool showing_ = false;
    bool destroyed_ = false;
    double loadDue_ = 0;
    bool loadFills_ = false;
    std::string loadMessage_;
};

class BannerView final : public AdUnit, public std::enable_shared_from_this<BannerView> {
public:
    Event<> onAdLoaded;
    Event<const AdFailedToLoadEventArgs&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;

    BannerView(MobileAds& sdk, std::string adUnitId, AdSize size, AdPosition position);
    void loadAd(const AdRequest& request);
    // A loaded banner shows itself; these hide it and bring it back.
    void show();
    void hide();
    void destroy();

    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool visible() const { return strip_.visible(); }
    adsdk::BannerStrip& strip() { return strip_; }

private:
    void loadFinished(bool filled, const std::string& message) override;
    void tapped();
    AdSize size_;
    AdPosition position_;
    bool hidden_ = false;
    adsdk::BannerStrip strip_;
};

class InterstitialAd final : public AdUnit, public std::enable_shared_from_this<InterstitialAd> {
public:
    Event<> onAdLoaded;
    Event<const AdFailedToLoadEventArgs&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;

    InterstitialAd(MobileAds& sdk, std::string adUnitId);
    void loadAd(const AdRequest& request);
    // Shows a loaded ad once; an interstitial is spent by showing it. Not loaded: nothing happens.
    void show();
    // An ad on screen stays until the player closes it (and still reports that); then it is gone.
    void destroy();

    adsdk::FullScreenAd& screen() { return screen_; }

private:
    void loadFinished(bool filled, const std::string& message) override;
    void closed();
    adsdk::FullScreenAd screen_;
    bool retireAfterClose_ = false;
};

class RewardBasedVideoAd final : public AdUnit, public std::enable_shared_from_this<RewardBasedVideoAd> {
public:
    Event<> onAdLoaded;
    Event<const AdFailedToLoadEventArgs&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<> onAdStarted;
    Event<const Reward&> onAdRewarded;
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;

    explicit RewardBasedVideoAd(MobileAds& sdk) : AdUnit(sdk, LoadRecord::Kind::RewardedVideo) {}
    void loadAd(const AdRequest& request, std::string adUnitId);
    void show();

    adsdk::FullScreenAd& screen() { return screen_; }

private:
    void loadFinished(bool filled, const std::string& message) override;
    void advance(float realDt) override;
    void closed();
    adsdk::FullScreenAd screen_;
    bool rewarded_ = false;
};

// The SDK itself: one per world, advanced at the end of every frame.
class MobileAds final : public System {
public:
    explicit MobileAds(World& world);
    ~MobileAds() override;

    Settings settings;

    // An app id of the wrong shape is refused with a log line; every load then fails.
    void initialize(std::string_view appId);
    bool initialized() const { return initialized_; }
    const std::string& appId() const { return appId_; }
    bool testAppId() const { return appId_ == kTestAppId; }

    std::shared_ptr<BannerView> createBanner(std::string adUnitId, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> createInterstitial(std::string adUnitId);
    // The single rewarded-video object of the SDK.
    std::shared_ptr<RewardBasedVideoAd> rewardBasedVideo();

    // The most recent loads, oldest first (at most kMaxLoadRecords).
    static constexpr size_t kMaxLoadRecords = 256;
    const std::vector<LoadRecord>& loads() const { return loads_; }
    // Banners currently on screen (created, loaded, not destroyed).
    int bannersOnScreen() const;

    void endFrame() override;

    // ---- used by the ad objects ----
    World& world() { return world_; }
    void post(std::function<void()> event) { events_.push_back(std::move(event)); }
    void beginLoad(AdUnit& unit, const std::string& adUnitId, const AdRequest& request);
    // An ad on screen is kept alive by the SDK until it closes, whoever else lets go of it.
    void retain(std::shared_ptr<AdUnit> unit) { onScreen_.push_back(std::move(unit)); }
    void release(const AdUnit* unit) {
        std::erase_if(onScreen_, [unit](const std::shared_ptr<AdUnit>& u) { return u.get() == unit; });
    }

private:
    World& world_;
    Random random_;
    bool initialized_ = false;
    std::string appId_;
    double now_ = 0;
    std::vector<std::weak_ptr<AdUnit>> units_;
    std::vector<std::shared_ptr<AdUnit>> onScreen_;
    std::shared_ptr<RewardBasedVideoAd> rewarded_;
    std::vector<std::function<void()>> events_;
    std::vector<LoadRecord> loads_;
};

}  // namespace zen::orbix
