#pragma once
// Stand-in for the video-ads SDK: initialised with a game id and a test flag, it keeps one video per
// placement ready, answers whether a placement (or the default one) is ready, and shows it full screen
// with a countdown and a skip button. The outcome goes to the show's result callback as finished (watched
// to the end and closed), skipped or failed, on the main thread at the end of a frame. Preparing a
// placement takes a latency and may find nothing (then it tries again later), all on real time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/world.hpp"
#include "engine/math/random.hpp"
#include "engine/sdk/ads_screen.hpp"

namespace zen::vexel {

enum class ShowResult { Finished, Skipped, Failed };

// The placements every game id has: the default, skippable one and the rewarded one.
inline constexpr std::string_view kDefaultPlacement = "video";
inline constexpr std::string_view kRewardedPlacement = "rewardedVideo";
// A game id the publisher hands out for integration tests; it serves test videos only.
inline constexpr std::string_view kTestGameId = "1486550";

// Game ids are the digits the publisher's dashboard assigns.
bool isValidGameId(std::string_view id);

struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;
};

struct Settings {
    // Share of preparations that find a video; an empty one is retried after `retrySeconds`.
    float fillRate = 0.9f;
    float minLatency = 0.5f;
    float maxLatency = 2.0f;
    float retrySeconds = 20.0f;
    float defaultVideoSeconds = 6.0f;
    float rewardedVideoSeconds = 15.0f;
    // Share of shows that fail to play (a broken file, a lost connection).
    float playFailureRate = 0.0f;
    uint64_t seed = 0x7e5e1adULL;
};

class Advertisement final : public System {
public:
    explicit Advertisement(World& world);
    ~Advertisement() override;

    Settings settings;

    // A game id that is not all digits is refused with a log line; nothing is ever ready then.
    void initialize(std::string_view gameId, bool testMode);
    bool isInitialized() const { return initialized_; }
    bool testMode() const { return testMode_; }
    const std::string& gameId() const { return gameId_; }

    bool isReady() const { return isReady(kDefaultPlacement); }
    bool isReady(std::string_view placementId) const;
    bool isShowing() const { return screen_.isOpen(); }

    void show() { show(kDefaultPlacement, {}); }
    void show(std::string_view placementId) { show(placementId, {}); }
    // A placement that is not ready (or a show while another plays) reports Failed.
    void show(std::string_view placementId, ShowOptions options);

    adsdk::FullScreenAd& screen() { return screen_; }

    void endFrame() override;

private:
    struct Placement {
        bool ready = false;
        bool preparing = false;
        double due = 0;
    };
    void prepare(Placement& p, double delay);
    void finish(ShowResult result);
    void post(std::function<void()> event) { events_.push_back(std::move(event)); }

    World& world_;
    Random random_;
    bool initialized_ = false;
    bool testMode_ = false;
    std::string gameId_;
    std::unordered_map<std::string, Placement> placements_;
    adsdk::FullScreenAd screen_;
    std::string showing_;
    ShowOptions showOptions_;
    bool watched_ = false;
    std::vector<std::function<void()>> events_;
};

}  // namespace zen::vexel
