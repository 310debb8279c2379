/*
 * Cycles each placement through preparing and ready on unscaled time, and turns what happens on
 * the full-screen ad into one queued result per show. initialize starts the first preparations,
 * endFrame completes them once due, and show uses up a ready one and starts the next. Outcomes
 * pass through post into events_, so a result callback runs from endFrame and not inside show or a
 * button press.
 */
#include "engine/sdk/ads_video.hpp"

#include <algorithm>
#include <cmath>

#include "engine/platform/log.hpp"

namespace zen::vexel {

bool isValidGameId(std::string_view id) {
    return !id.empty() && id.size() <= 16 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Advertisement::Advertisement(World& world) : world_(world), random_(settings.seed) {}
Advertisement::~Advertisement() = default;

void Advertisement::initialize(std::string_view gameId, bool testMode) {
    if (initialized_) {
        log::info("vexel: already initialised with game id {}", gameId_);
        return;
    }
    if (!isValidGameId(gameId)) {
        log::error("vexel: '{}' is not a game id (digits expected); video ads stay off", gameId);
        return;
    }
    gameId_ = std::string(gameId);
    testMode_ = testMode;
    initialized_ = true;
    // Seeding again here picks up a seed changed in settings after construction; it must come
    // before prepare, which draws the first latencies.
    random_.setSeed(settings.seed);
    for (std::string_view id : {kDefaultPlacement, kRewardedPlacement}) prepare(placements_[std::string(id)], 0);
}

bool Advertisement::isReady(std::string_view placementId) const {
    if (!initialized_ || screen_.isOpen()) return false;
    const auto it = placements_.find(std::string(placementId));
    return it != placements_.end() && it->second.ready;
}

// The clamps keep the latency range ordered and non-negative: settings of 3 and 2 give exactly 3
// seconds. A retry adds its delay on top, so the defaults wait 20.5 to 22 seconds.
void Advertisement::prepare(Placement& p, double delay) {
    const float lo = std::max(0.0f, settings.minLatency);
    const float hi = std::max(lo, settings.maxLatency);
    p.ready = false;
    p.preparing = true;
    p.due = world_.time().unscaledTime() + delay + random_.range(lo, hi);
}

void Advertisement::show(std::string_view placementId, ShowOptions options) {
    if (screen_.isOpen()) {
        log::warn("vexel: a video is already playing; '{}' is not shown", placementId);
        if (options.resultCallback) post([cb = options.resultCallback] { cb(ShowResult::Failed); });
        return;
    }
    const auto it = placements_.find(std::string(placementId));
    if (!initialized_ || it == placements_.end() || !it->second.ready) {
        log::warn("vexel: placement '{}' is not ready", placementId);
        if (options.resultCallback) post([cb = options.resultCallback] { cb(ShowResult::Failed); });
        return;
    }
    Placement& p = it->second;
    p.ready = false;
    prepare(p, 0);  // the next video is fetched while this one plays
    // Drawn even when the failure rate is 0, so changing that rate doesn't shift the random
    // numbers that follow.
    const float failRoll = random_.value();
    if (settings.playFailureRate > 0 && failRoll < settings.playFailureRate) {
        log::warn("vexel: the video for '{}' could not be played", placementId);
        if (options.resultCallback) post([cb = options.resultCallback] { cb(ShowResult::Failed); });
        return;
    }
    showing_ = std::string(placementId);
    showOptions_ = std::move(options);
    watched_ = false;
    const bool rewarded = placementId == kRewardedPlacement;
    float seconds = rewarded ? settings.rewardedVideoSeconds : settings.defaultVideoSeconds;
    // The screen treats 0 seconds as a still ad and would not call videoEnded; watched_ would then
    // stay false and closing would report Skipped.
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0.01f;
    adsdk::FullScreenAd::Look look;
    look.title = testMode_ ? "Test Video" : "Sponsored video";
    look.advertiser = "Vexel Ads";
    look.videoSeconds = seconds;
    look.skippable = true;
    look.rewarded = rewarded;
    adsdk::FullScreenAd::Handlers h;
    h.videoEnded = [this] { watched_ = true; };
    h.skipped = [this] { finish(ShowResult::Skipped); };
    // The close button of a playing video is the same as skipping it.
    h.closed = [this] { finish(watched_ ? ShowResult::Finished : ShowResult::Skipped); };
    screen_.open(world_, look, std::move(h));
}

// The open check lets one show report one result. The callback is moved out before showOptions_ is
// cleared, and the queued event holds its own copy.
void Advertisement::finish(ShowResult result) {
    if (!screen_.isOpen()) return;
    screen_.close();
    showing_.clear();
    if (auto cb = std::move(showOptions_.resultCallback)) post([cb, result] { cb(result); });
    showOptions_ = {};
}

void Advertisement::endFrame() {
    const double now = world_.time().unscaledTime();
    for (auto& [id, p] : placements_) {
        if (!p.preparing || now < p.due) continue;
        p.preparing = false;
        // Whether the network has a video is known when the answer comes back.
        if (settings.fillRate >= 1.0f || random_.value() < settings.fillRate)
            p.ready = true;
        else
            prepare(p, settings.retrySeconds);  // nothing to show yet; the SDK keeps asking
    }
    if (screen_.isOpen()) screen_.advance(world_.time().unscaledDeltaTime());
    // The queue is moved out before it runs, as a callback may call show and post again; such an
    // event waits for the next endFrame.
    auto events = std::move(events_);
    events_.clear();
    for (auto& e : events) e();
}

}  // namespace zen::vexel
