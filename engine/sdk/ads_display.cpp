/*
 * Simulates ad loading and display inside a world, with the SDK object driving the ad units. A
 * unit's loadAd goes to beginLoad, which settles the outcome and the due time at once; endFrame
 * later moves the unit to Loaded or Failed and calls its loadFinished. Units raise events through
 * post, which queues them on the SDK, and endFrame runs that queue after it has gone through the
 * units. The SDK holds units weakly, except the rewarded video and whatever full-screen ad is
 * showing. Initialise before loading, and let a load complete before showing a full-screen ad.
 */
#include "engine/sdk/ads_display.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/platform/log.hpp"

namespace zen::orbix {
namespace {

// The length is checked first, so an empty run of digits fails although all_of accepts an empty
// range.
bool digits(std::string_view s, size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// prefix, 16 digits, separator, 10 digits
bool idShape(std::string_view id, char separator) {
    if (!id.starts_with(kPublisherPrefix)) return false;
    id.remove_prefix(kPublisherPrefix.size());
    // The first separator splits the rest. A second one would land in the tail and fail the digit
    // check there, so nothing may follow the 10 digits.
    const size_t sep = id.find(separator);
    return sep != std::string_view::npos && digits(id.substr(0, sep), 16) && digits(id.substr(sep + 1), 10);
}

}  // namespace

bool isValidAppId(std::string_view id) { return idShape(id, '~'); }
bool isValidAdUnitId(std::string_view id) { return idShape(id, '/'); }

// ---------------------------------------------------------------- request

AdRequest::Builder& AdRequest::Builder::addTestDevice(std::string id) {
    request_.testDevices_.push_back(std::move(id));
    return *this;
}
AdRequest::Builder& AdRequest::Builder::addKeyword(std::string keyword) {
    request_.keywords_.push_back(std::move(keyword));
    return *this;
}
AdRequest::Builder& AdRequest::Builder::setGender(Gender gender) {
    request_.gender_ = gender;
    return *this;
}
// The flag is what marks the date as given; the default Date is all zeros and would otherwise look
// like a value.
AdRequest::Builder& AdRequest::Builder::setBirthday(Date date) {
    request_.birthday_ = date;
    request_.hasBirthday_ = true;
    return *this;
}
// Either call replaces the initial -1, so passing false records an explicit "no" rather than
// leaving the tag unset.
AdRequest::Builder& AdRequest::Builder::tagForChildDirectedTreatment(bool on) {
    request_.childDirected_ = on ? 1 : 0;
    return *this;
}
// Setting the same key again replaces its value.
AdRequest::Builder& AdRequest::Builder::addExtra(std::string key, std::string value) {
    request_.extras_[std::move(key)] = std::move(value);
    return *this;
}

// An extra set to an empty string reads the same as a missing one; look in extras() to tell them
// apart.
std::string AdRequest::extra(std::string_view key) const {
    const auto it = extras_.find(std::string(key));
    return it == extras_.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------- units

void AdUnit::post(std::function<void()> event, const std::shared_ptr<AdUnit>& self) {
    if (destroyed_) return;
    // The events capture a bare pointer to their ad, so the queued function also holds self: the
    // ad stays alive until its handlers have run, even if the game drops it meanwhile.
    sdk_->post([self, event = std::move(event)] { event(); });
}

namespace {
// Interstitials pass 0 seconds and no reward; only the rewarded video passes a length.
adsdk::FullScreenAd::Look lookFor(const MobileAds& sdk, float seconds, bool rewarded) {
    adsdk::FullScreenAd::Look look;
    look.rewarded = rewarded;
    look.title = sdk.testAppId() ? "Test Ad" : "Sponsored";
    look.advertiser = "Orbix Ads";
    look.videoSeconds = seconds;
    return look;
}
}  // namespace

BannerView::BannerView(MobileAds& sdk, std::string adUnitId, AdSize size, AdPosition position)
    : AdUnit(sdk, LoadRecord::Kind::Banner), size_(size), position_(position) {
    adUnitId_ = std::move(adUnitId);
}

void BannerView::loadAd(const AdRequest& request) {
    if (destroyed_) {
        log::warn("orbix: loadAd on a destroyed banner is ignored");
        return;
    }
    sdk_->beginLoad(*this, adUnitId_, request);
}

void BannerView::loadFinished(bool filled, const std::string& message) {
    auto self = shared_from_this();
    if (!filled) {
        post([this, message] { onAdFailedToLoad.invoke(AdFailedToLoadEventArgs{message}); }, self);
        return;
    }
    // A reload finds the strip already open and reuses it, so a banner never opens a second one
    // over the first.
    if (!strip_.isOpen()) {
        std::weak_ptr<BannerView> weak = self;
        // Banner sizes are device pixels at a 360-wide phone; the reference canvas is 1280 wide.
        const vec2 units{static_cast<float>(size_.width) * 2.0f, static_cast<float>(size_.height) * 2.0f};
        // The default 320 x 50 banner opens at 640 x 100 canvas units. The tap callback holds the
        // banner weakly because the banner owns the strip; a strong pointer there could keep both
        // alive for good.
        strip_.open(sdk_->world(), sdk_->testAppId() ? "Test Ad - Orbix banner" : "Sponsored", units,
                    position_ == AdPosition::Top, [weak] {
                        if (auto b = weak.lock(); b && !b->destroyed_) b->tapped();
                    });
    }
    // hide() may have been called while the load was running, and that choice is kept when the ad
    // arrives.
    strip_.setVisible(!hidden_);
    post([this] { onAdLoaded.invoke(); }, self);
}

void BannerView::tapped() {
    // The advertiser's page opens outside the game; the stand-in returns at once.
    auto self = shared_from_this();
    // The three events are queued together and delivered in this order. A handler that destroys
    // the banner on the first does not stop the other two, since post checks for destruction only
    // when queueing.
    post([this] { onAdOpening.invoke(); }, self);
    post([this] { onAdLeavingApplication.invoke(); }, self);
    post([this] { onAdClosed.invoke(); }, self);
}

void BannerView::show() {
    hidden_ = false;
    strip_.setVisible(true);
}

void BannerView::hide() {
    hidden_ = true;
    strip_.setVisible(false);
}

// endFrame skips destroyed units, so a load still under way never reports.
void BannerView::destroy() {
    destroyed_ = true;
    load_ = Load::Idle;
    strip_.close();
}

InterstitialAd::InterstitialAd(MobileAds& sdk, std::string adUnitId) : AdUnit(sdk, LoadRecord::Kind::Interstitial) {
    adUnitId_ = std::move(adUnitId);
}

void InterstitialAd::loadAd(const AdRequest& request) {
    if (destroyed_) {
        log::warn("orbix: loadAd on a destroyed interstitial is ignored");
        return;
    }
    sdk_->beginLoad(*this, adUnitId_, request);
}

void InterstitialAd::loadFinished(bool filled, const std::string& message) {
    auto self = shared_from_this();
    if (filled)
        post([this] { onAdLoaded.invoke(); }, self);
    else
        post([this, message] { onAdFailedToLoad.invoke(AdFailedToLoadEventArgs{message}); }, self);
}

void InterstitialAd::show() {
    // Loading the next ad while one is showing is allowed, so load_ can be Loaded here with
    // showing_ still set; the new ad has to wait until the current one closes.
    if (destroyed_ || showing_ || load_ != Load::Loaded) {
        log::warn("orbix: the interstitial is not loaded; nothing to show");
        return;
    }
    load_ = Load::Idle;  // an interstitial is shown once
    showing_ = true;
    auto self = shared_from_this();
    std::weak_ptr<InterstitialAd> weak = self;
    adsdk::FullScreenAd::Handlers h;
    // Weak, because the ad owns the screen these handlers are given to.
    h.closed = [weak] {
        if (auto a = weak.lock()) a->closed();
    };
    h.learnMore = [weak] {
        if (auto a = weak.lock()) a->post([p = a.get()] { p->onAdLeavingApplication.invoke(); }, a);
    };
    screen_.open(sdk_->world(), lookFor(*sdk_, 0, false), std::move(h));
    // With only weak pointers in the handlers, an ad whose last outside owner let go would vanish
    // from the screen; this reference lasts until closed() releases it.
    sdk_->retain(self);
    post([this] { onAdOpening.invoke(); }, self);
}

void InterstitialAd::closed() {
    if (!showing_) return;
    // release() below may drop the SDK's last reference, so this one keeps the object alive to the
    // end of the function.
    auto self = shared_from_this();
    showing_ = false;
    screen_.close();
    post([this] { onAdClosed.invoke(); }, self);
    // Comes after the closing event is posted, because post drops whatever a destroyed ad raises.
    if (retireAfterClose_) destroyed_ = true;
    sdk_->release(this);
}

void InterstitialAd::destroy() {
    // Also cancels a load under way, as endFrame completes only units that are still Loading.
    load_ = Load::Idle;
    if (showing_) {
        retireAfterClose_ = true;  // the player still gets to close it
        return;
    }
    destroyed_ = true;
    screen_.close();
}

void RewardBasedVideoAd::loadAd(const AdRequest& request, std::string adUnitId) {
    adUnitId_ = std::move(adUnitId);
    sdk_->beginLoad(*this, adUnitId_, request);
}

void RewardBasedVideoAd::loadFinished(bool filled, const std::string& message) {
    auto self = shared_from_this();
    if (filled)
        post([this] { onAdLoaded.invoke(); }, self);
    else
        post([this, message] { onAdFailedToLoad.invoke(AdFailedToLoadEventArgs{message}); }, self);
}

void RewardBasedVideoAd::show() {
    if (showing_ || load_ != Load::Loaded) {
        log::warn("orbix: the rewarded video is not loaded; nothing to show");
        return;
    }
    load_ = Load::Idle;
    showing_ = true;
    // Reset for each showing, so every video can earn its reward once, however often videoEnded is
    // called.
    rewarded_ = false;
    auto self = shared_from_this();
    std::weak_ptr<RewardBasedVideoAd> weak = self;
    adsdk::FullScreenAd::Handlers h;
    // Closing before the end is allowed and forfeits the reward.
    h.closed = [weak] {
        if (auto a = weak.lock()) a->closed();
    };
    h.videoEnded = [weak] {
        auto a = weak.lock();
        if (!a || a->rewarded_) return;
        a->rewarded_ = true;
        // The reward is copied from the settings when the video ends; changing them before the
        // event is delivered does not alter it.
        const Reward reward{a->sdk_->settings.rewardType, a->sdk_->settings.rewardAmount};
        a->post([p = a.get(), reward] { p->onAdRewarded.invoke(reward); }, a);
    };
    h.learnMore = [weak] {
        if (auto a = weak.lock()) a->post([p = a.get()] { p->onAdLeavingApplication.invoke(); }, a);
    };
    float seconds = sdk_->settings.rewardedVideoSeconds;
    // The negated test catches NaN as well as zero and negatives, and isfinite catches infinity:
    // -3, NaN and infinity all become 0.01.
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0.01f;  // a video always has an end
    screen_.open(sdk_->world(), lookFor(*sdk_, seconds, true), std::move(h));
    sdk_->retain(self);
    post([this] { onAdOpening.invoke(); }, self);
    post([this] { onAdStarted.invoke(); }, self);
}

// Driven by endFrame with the unscaled frame time, so the video runs on while game time is slowed
// or paused.
void RewardBasedVideoAd::advance(float realDt) {
    if (showing_) screen_.advance(realDt);
}

void RewardBasedVideoAd::closed() {
    if (!showing_) return;
    showing_ = false;
    screen_.close();
    post([this] { onAdClosed.invoke(); }, shared_from_this());
    sdk_->release(this);
}

// ---------------------------------------------------------------- SDK

MobileAds::MobileAds(World& world) : world_(world), random_(settings.seed) {}
MobileAds::~MobileAds() = default;

void MobileAds::initialize(std::string_view appId) {
    if (!isValidAppId(appId)) {
        log::error("orbix: '{}' is not an app id (expected {}<16 digits>~<10 digits>); ads stay off", appId,
                   kPublisherPrefix);
        // A bad id also switches off an SDK that was initialised before.
        initialized_ = false;
        appId_.clear();
        return;
    }
    appId_ = std::string(appId);
    initialized_ = true;
    // Reseeding restarts the sequence, so the same seed and the same order of loads give the same
    // latencies and fills.
    random_.setSeed(settings.seed);
}

std::shared_ptr<BannerView> MobileAds::createBanner(std::string adUnitId, AdSize size, AdPosition position) {
    auto b = std::make_shared<BannerView>(*this, std::move(adUnitId), size, position);
    // Kept weakly: the caller owns the banner, and endFrame removes the entry once it has expired.
    units_.push_back(b);
    return b;
}

std::shared_ptr<InterstitialAd> MobileAds::createInterstitial(std::string adUnitId) {
    auto i = std::make_shared<InterstitialAd>(*this, std::move(adUnitId));
    units_.push_back(i);
    return i;
}

std::shared_ptr<RewardBasedVideoAd> MobileAds::rewardBasedVideo() {
    // Made on first use and then owned by the SDK, so every caller shares one object and its
    // handlers.
    if (!rewarded_) {
        rewarded_ = std::make_shared<RewardBasedVideoAd>(*this);
        units_.push_back(rewarded_);
    }
    return rewarded_;
}

int MobileAds::bannersOnScreen() const {
    int n = 0;
    // The cast relies on kind_, which only BannerView sets to Banner.
    for (const auto& w : units_)
        if (auto u = w.lock(); u && u->kind_ == LoadRecord::Kind::Banner && !u->destroyed_)
            n += static_cast<BannerView&>(*u).strip().isOpen();
    return n;
}

void MobileAds::beginLoad(AdUnit& unit, const std::string& adUnitId, const AdRequest& request) {
    // A long session makes many requests; only the recent ones are of interest.
    if (loads_.size() >= kMaxLoadRecords) loads_.erase(loads_.begin(), loads_.begin() + kMaxLoadRecords / 2);
    loads_.push_back({unit.kind_, adUnitId, request});
    // Loading again replaces a pending load, its due time and its outcome, so only the last one
    // reports. An ad already loaded stops being so until the new load completes.
    unit.load_ = AdUnit::Load::Loading;
    const float lo = std::max(0.0f, settings.minLatency);
    // A maximum below the minimum is raised to it: 2.0 and 1.0 always give 2.0 seconds.
    const float hi = std::max(lo, settings.maxLatency);
    unit.loadDue_ = world_.time().unscaledTime() + random_.range(lo, hi);
    // Failures are only recorded here and wait out the same latency as a fill, so a handler is
    // never called from inside loadAd.
    if (!initialized_) {
        unit.loadFills_ = false;
        unit.loadMessage_ = "The SDK has not been initialised";
    } else if (!isValidAdUnitId(adUnitId)) {
        log::error("orbix: '{}' is not an ad unit id", adUnitId);
        unit.loadFills_ = false;
        unit.loadMessage_ = "Invalid ad unit id";
    } else {
        // value() is 0..1 inclusive: a fill rate of 1 always fills, 0 never does.
        const float roll = random_.value();
        // A roll of exactly 1 would fail 1 < 1, hence the separate test for a full rate. At 0.9, a
        // roll of 0.3 fills and 0.95 does not.
        unit.loadFills_ = settings.fillRate >= 1.0f || roll < settings.fillRate;
        unit.loadMessage_ = unit.loadFills_ ? "" : "No fill";
    }
}

void MobileAds::endFrame() {
    const double now = world_.time().unscaledTime();
    const float dt = world_.time().unscaledDeltaTime();
    // Index loop: a handler delivered below may create new ads; they are picked up next frame.
    std::erase_if(units_, [](const std::weak_ptr<AdUnit>& w) { return w.expired(); });
    // Walking a copy keeps the iteration valid if units_ grows during it.
    const auto units = units_;
    for (const auto& w : units) {
        auto u = w.lock();
        if (!u || u->destroyed_) continue;
        if (u->load_ == AdUnit::Load::Loading && now >= u->loadDue_) {
            // The state changes before the event is queued, so isLoaded() is already true when an
            // onAdLoaded handler calls show().
            u->load_ = u->loadFills_ ? AdUnit::Load::Loaded : AdUnit::Load::Failed;
            u->loadFinished(u->loadFills_, u->loadMessage_);
        }
        u->advance(dt);
    }
    // Events raised by this delivery (a handler that shows or loads) wait for the next frame boundary.
    auto events = std::move(events_);
    // A moved-from vector is not guaranteed to be empty, and the handlers below push into this
    // one.
    events_.clear();
    for (auto& e : events) e();
}

}  // namespace zen::orbix
