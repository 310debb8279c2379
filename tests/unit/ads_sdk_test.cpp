// The two ad SDK stand-ins as the game sees them: loads after a latency on real time, failures with a
// message, events only at the end of a frame, full-screen ads that hold the input until closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/platform/services.hpp"
#include "engine/sdk/ads_display.hpp"
#include "engine/sdk/ads_video.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/probe.hpp"

using namespace zen;

namespace {

// World, both SDK systems and an event log for one test. Members are initialised in declaration
// order, so world has to stand above the two references the constructor takes from it. The
// listeners below capture this, so a fixture that has been handed to watch or watchFive must not
// be copied or moved.
struct SdkWorld {
    std::shared_ptr<HeadlessServices> app = std::make_shared<HeadlessServices>();
    World world;
    orbix::MobileAds& display;
    vexel::Advertisement& video;
    std::vector<std::string> events;

    // Equal minimum and maximum latency pin a load to 0.5 s, and a fill rate of 1 takes chance out
    // of the result. Tests that want another outcome change the settings after construction and
    // before the step they affect.
    SdkWorld() : display(world.ensureSystem<orbix::MobileAds>()), video(world.ensureSystem<vexel::Advertisement>()) {
        world.setApp(app);
        for (auto* s : {&display.settings}) {
            s->fillRate = 1;
            s->minLatency = s->maxLatency = 0.5f;
            s->rewardedVideoSeconds = 3;
        }
        video.settings.fillRate = 1;
        video.settings.minLatency = video.settings.maxLatency = 0.5f;
        video.settings.rewardedVideoSeconds = 3;
        video.settings.defaultVideoSeconds = 2;
        // Results screens run the game at 1e-7; ads must not care.
        world.time().timeScale = 1e-7f;
    }
    void frames(int n) { test::run(world, n); }
    // Adding 0.5 before the cast rounds to the nearest frame at 60 fps, where truncation could
    // drop one when the product lands just under a whole number. seconds(0.45) runs 27 frames and
    // seconds(0.6) runs 36.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

    // Turns the callbacks into strings in the order they arrive, so comparing the whole list
    // exposes a missing, repeated or misplaced event.
    void watch(orbix::RewardBasedVideoAd& v) {
        v.onAdLoaded.addListener([this] { events.push_back("loaded"); });
        v.onAdFailedToLoad.addListener([this](const orbix::AdFailedToLoadEventArgs& e) { events.push_back("failed:" + e.message); });
        v.onAdOpening.addListener([this] { events.push_back("opening"); });
        v.onAdStarted.addListener([this] { events.push_back("started"); });
        v.onAdRewarded.addListener([this](const orbix::Reward& r) {
            events.push_back("rewarded:" + r.type + ":" + std::to_string(static_cast<int>(r.amount)));
        });
        v.onAdClosed.addListener([this] { events.push_back("closed"); });
        v.onAdLeavingApplication.addListener([this] { events.push_back("left"); });
    }
    // Works on banners and interstitials alike, as it needs just the five events they share;
    // started and rewarded are recorded by watch alone.
    template <class Ad>
    void watchFive(Ad& a) {
        a.onAdLoaded.addListener([this] { events.push_back("loaded"); });
        a.onAdFailedToLoad.addListener([this](const orbix::AdFailedToLoadEventArgs& e) { events.push_back("failed:" + e.message); });
        a.onAdOpening.addListener([this] { events.push_back("opening"); });
        a.onAdClosed.addListener([this] { events.push_back("closed"); });
        a.onAdLeavingApplication.addListener([this] { events.push_back("left"); });
    }
};

using Events = std::vector<std::string>;

}  // namespace

TEST(AdsSdkIds, PublishedTestIdsHaveTheDocumentedShapeAndMalformedIdsAreRefused) {
    EXPECT_TRUE(orbix::isValidAppId(orbix::kTestAppId));
    for (auto id : {orbix::kTestBannerId, orbix::kTestInterstitialId, orbix::kTestRewardedVideoId}) {
        EXPECT_TRUE(orbix::isValidAdUnitId(id)) << id;
        EXPECT_TRUE(id.starts_with(orbix::kPublisherPrefix)) << id;
    }
    // Taken in turn: empty, no part after a "~", a first number of 15 digits instead of 16, a
    // second of 9 instead of 10, a wrong prefix, a letter among the digits, and a "/" where the
    // "~" belongs.
    for (const char* bad : {"", "orbx-app-pub-7302118894510036", "orbx-app-pub-730211889451003~6210457782",
                            "orbx-app-pub-7302118894510036~621045778", "xx-app-pub-7302118894510036~6210457782",
                            "orbx-app-pub-73021188945100a6~6210457782", "orbx-app-pub-7302118894510036/6210457782"})
        EXPECT_FALSE(orbix::isValidAppId(bad)) << bad;
    EXPECT_FALSE(orbix::isValidAdUnitId(orbix::kTestAppId));  // "~" belongs to app ids
    EXPECT_TRUE(vexel::isValidGameId(vexel::kTestGameId));
    for (const char* bad : {"", "12a4", "1 2", "-5"}) EXPECT_FALSE(vexel::isValidGameId(bad)) << bad;
}

TEST(AdsSdkDisplay, LoadsCompleteAfterTheLatencyInRealTimeAndFailWithAMessage) {
    struct Case {
        const char* name;
        const char* appId;
        std::string_view unit;
        float fill;
        const char* outcome;
    };
    // All four outcomes arrive by the same delayed route. Even a bad unit id or a failed
    // initialisation is reported through the failure event after the latency, not by loadAd
    // itself, so isLoading is true right after the call in every row.
    for (const Case c : {Case{"fills", orbix::kTestAppId.data(), orbix::kTestRewardedVideoId, 1, "loaded"},
                         Case{"no fill", orbix::kTestAppId.data(), orbix::kTestRewardedVideoId, 0, "failed:No fill"},
                         Case{"bad unit", orbix::kTestAppId.data(), "rewarded", 1, "failed:Invalid ad unit id"},
                         Case{"bad app", "my-app", orbix::kTestRewardedVideoId, 1,
                              "failed:The SDK has not been initialised"}}) {
        SCOPED_TRACE(c.name);
        SdkWorld w;
        w.display.settings.fillRate = c.fill;
        w.display.initialize(c.appId);
        auto video = w.display.rewardBasedVideo();
        EXPECT_EQ(video, w.display.rewardBasedVideo());  // one object for the SDK's life
        w.watch(*video);
        video->loadAd(orbix::AdRequest::Builder().addExtra("npa", "1").build(), std::string(c.unit));
        EXPECT_TRUE(video->isLoading());
        // 27 frames make 0.45 s, short of the 0.5 s latency; the next 6 bring the total to 33
        // frames, or 0.55 s. The outcome therefore has to fall between the two checks, although
        // the game clock is scaled almost to a stop.
        w.seconds(0.45);
        EXPECT_TRUE(w.events.empty());
        w.seconds(0.1);
        EXPECT_EQ(w.events, Events{c.outcome});
        EXPECT_EQ(video->isLoaded(), std::string(c.outcome) == "loaded");
        ASSERT_EQ(w.display.loads().size(), 1u);
        EXPECT_EQ(w.display.loads()[0].request.extra("npa"), "1");
    }
}

TEST(AdsSdkDisplay, RewardedVideoCountsDownTakesTheInputAndRewardsOnlyAtItsEnd) {
    for (bool watchToEnd : {true, false}) {
        SCOPED_TRACE(watchToEnd);
        SdkWorld w;
        w.display.initialize(orbix::kTestAppId);
        auto video = w.display.rewardBasedVideo();
        w.watch(*video);
        video->loadAd({}, std::string(orbix::kTestRewardedVideoId));
        w.seconds(0.6);
        w.events.clear();

        video->show();
        EXPECT_TRUE(w.events.empty());  // nothing from inside the call
        w.frames(1);
        EXPECT_EQ(w.events, (Events{"opening", "started"}));
        EXPECT_FALSE(video->isLoaded());  // spent by showing
        auto& ui = *w.world.system<UiSystem>();
        ui.layout();
        EXPECT_TRUE(ui.blocksPointer({640, 360}));  // nothing under the ad can be pressed
        EXPECT_TRUE(ui.blocksPointer({5, 715}));
        ASSERT_NE(video->screen().closeButton(), nullptr);

        if (watchToEnd) {
            // 3.1 s is 186 frames, just past the 3 s video. The reward comes from the countdown
            // reaching its end, before the player has closed anything.
            w.seconds(3.1);
            EXPECT_EQ(w.events, (Events{"opening", "started", "rewarded:coins:10"}));
            EXPECT_TRUE(video->isShowing());  // the end card waits for the player
        } else {
            w.seconds(1);
        }
        video->screen().closeButton()->click();
        w.frames(1);
        EXPECT_FALSE(video->isShowing());
        EXPECT_EQ(w.events.back(), "closed");
        // Counting the reward entry catches a second payment as well as a missing one, for
        // instance if closing the end card paid again.
        EXPECT_EQ(std::count(w.events.begin(), w.events.end(), "rewarded:coins:10"), watchToEnd ? 1 : 0);
        w.frames(2);
        ui.layout();
        EXPECT_FALSE(ui.blocksPointer({640, 360}));
    }
}

TEST(AdsSdkDisplay, AnInterstitialShowsOnceAndStaysUntilClosedEvenWhenItsObjectIsReplaced) {
    SdkWorld w;
    w.display.initialize(orbix::kTestAppId);
    auto ad = w.display.createInterstitial(std::string(orbix::kTestInterstitialId));
    w.watchFive(*ad);
    ad->show();  // not loaded yet: nothing
    w.frames(1);
    EXPECT_TRUE(w.events.empty());
    ad->loadAd({});
    w.seconds(0.6);
    ASSERT_TRUE(ad->isLoaded());
    ad->show();
    ad->destroy();  // the game asks for a fresh one at once
    // The weak pointer watches the ad without owning it. After reset() the test holds no strong
    // reference, so the ad being alive a frame later proves that something else keeps it while it
    // is on screen.
    std::weak_ptr<orbix::InterstitialAd> weak = ad;
    ad.reset();
    w.frames(1);
    ASSERT_FALSE(weak.expired());
    auto shown = weak.lock();
    ASSERT_NE(shown->screen().learnMoreButton(), nullptr);
    shown->screen().learnMoreButton()->click();
    shown->screen().closeButton()->click();
    // This lock is a strong reference too; kept past the next frame it would hold the ad alive and
    // make the expired() check fail.
    shown.reset();
    w.frames(1);
    EXPECT_EQ(w.events, (Events{"loaded", "opening", "left", "closed"}));
    EXPECT_TRUE(weak.expired());  // gone once closed
}

TEST(AdsSdkDisplay, BannerSitsAtTheTopHidesShowsAndReportsATap) {
    SdkWorld w;
    w.display.initialize(orbix::kTestAppId);
    auto banner = w.display.createBanner(std::string(orbix::kTestBannerId), orbix::AdSize::banner(),
                                         orbix::AdPosition::Top);
    w.watchFive(*banner);
    banner->loadAd({});
    w.seconds(0.6);
    EXPECT_EQ(w.events, Events{"loaded"});
    EXPECT_EQ(w.display.bannersOnScreen(), 1);
    auto& ui = *w.world.system<UiSystem>();
    ui.layout();
    EXPECT_TRUE(ui.blocksPointer({640, 2}));     // the strip at the top
    EXPECT_FALSE(ui.blocksPointer({640, 360}));  // the game below still takes the input
    banner->hide();
    w.frames(1);
    ui.layout();
    EXPECT_FALSE(ui.blocksPointer({640, 2}));
    banner->show();
    w.frames(1);
    ASSERT_NE(banner->strip().button(), nullptr);
    banner->strip().button()->click();
    w.frames(1);
    // A tap is reported as opening, left, closed within one frame. As the list is compared whole,
    // it also shows that hide() and show() raised no events of their own.
    EXPECT_EQ(w.events, (Events{"loaded", "opening", "left", "closed"}));
    banner->destroy();
    w.frames(1);
    EXPECT_EQ(w.display.bannersOnScreen(), 0);
}

TEST(AdsSdkVideo, PlacementsGetReadyAfterInitialisingAndReportFinishedSkippedOrFailed) {
    struct Case {
        const char* name;
        int action;  // 0 watch and close, 1 skip, 2 close early, 3 the video cannot play
        vexel::ShowResult expected;
    };
    for (const Case c : {Case{"watched", 0, vexel::ShowResult::Finished}, Case{"skipped", 1, vexel::ShowResult::Skipped},
                         Case{"closed early", 2, vexel::ShowResult::Skipped},
                         Case{"broken", 3, vexel::ShowResult::Failed}}) {
        SCOPED_TRACE(c.name);
        SdkWorld w;
        EXPECT_FALSE(w.video.isReady());
        // This one call also starts fetching the placements, which are ready after the 0.5 s
        // latency; there is no separate load call as with the display SDK.
        w.video.initialize(vexel::kTestGameId, true);
        EXPECT_TRUE(w.video.testMode());
        w.seconds(0.6);
        EXPECT_TRUE(w.video.isReady());
        EXPECT_TRUE(w.video.isReady(vexel::kRewardedPlacement));
        EXPECT_FALSE(w.video.isReady("bonus"));
        // Set after the placement has become ready, so the failure strikes at playback and not in
        // loading.
        if (c.action == 3) w.video.settings.playFailureRate = 1;
        std::vector<vexel::ShowResult> results;
        w.video.show(vexel::kRewardedPlacement, {[&](vexel::ShowResult r) { results.push_back(r); }});
        EXPECT_TRUE(results.empty());  // results come at a frame's end, never from inside the call
        w.frames(1);
        EXPECT_EQ(w.video.isShowing(), c.action != 3);
        if (c.action == 0) {
            // Past the 3 s end nothing is reported yet: Finished is delivered after the close
            // button is pressed, even though the video has been seen in full.
            w.seconds(3.1);
            EXPECT_TRUE(results.empty());
            EXPECT_EQ(w.video.screen().skipButton(), nullptr);  // nothing left to skip
            w.video.screen().closeButton()->click();
        } else if (c.action == 1) {
            w.video.screen().skipButton()->click();
        } else if (c.action == 2) {
            w.video.screen().closeButton()->click();
        }
        // A click must not deliver the result from inside the call either. The broken video is
        // left out here since its Failed may already have come with the frame above.
        if (c.action != 3) {
            EXPECT_TRUE(results.empty());
        }
        w.frames(1);
        EXPECT_EQ(results, std::vector<vexel::ShowResult>{c.expected});
        EXPECT_FALSE(w.video.isShowing());
        w.seconds(0.6);
        EXPECT_TRUE(w.video.isReady(vexel::kRewardedPlacement));  // the next one is fetched meanwhile
    }
}

// Only a rewarded video promises a reward; the default placement (an interstitial video) just counts down.
TEST(AdsSdkVideo, OnlyTheRewardedVideoCountsDownToAReward) {
    for (const bool rewarded : {true, false}) {
        SCOPED_TRACE(rewarded);
        SdkWorld w;
        w.video.initialize(vexel::kTestGameId, true);
        w.seconds(0.6);
        w.video.show(rewarded ? vexel::kRewardedPlacement : vexel::kDefaultPlacement, {});
        w.frames(1);
        ASSERT_TRUE(w.video.isShowing());
        // One frame in, the text still shows the full length, which tells the two settings apart:
        // rewardedVideoSeconds is 3 and defaultVideoSeconds is 2.
        EXPECT_EQ(w.video.screen().countdownText(), rewarded ? "Reward in 3" : "Ad ends in 2");
    }
}

TEST(AdsSdkVideo, NotReadyOrBadGameIdFailsWithoutAScreenAndEmptyPlacementsRetry) {
    {
        SdkWorld w;
        log::Capture capture;
        w.video.initialize("game-7", false);
        EXPECT_TRUE(capture.contains("is not a game id"));
        w.seconds(1);
        EXPECT_FALSE(w.video.isReady());
        std::vector<vexel::ShowResult> results;
        w.video.show(vexel::kRewardedPlacement, {[&](vexel::ShowResult r) { results.push_back(r); }});
        w.frames(1);
        EXPECT_EQ(results, std::vector<vexel::ShowResult>{vexel::ShowResult::Failed});
        EXPECT_FALSE(w.video.isShowing());
    }
    {
        SdkWorld w;
        w.video.settings.fillRate = 0;
        w.video.settings.retrySeconds = 2;
        w.video.initialize(vexel::kTestGameId, false);
        // The first fetch ends empty at 0.5 s. With a 2 s retry wait and another 0.5 s latency the
        // next can succeed at about 3 s, inside the 4 s run in total, and no second initialize is
        // needed.
        w.seconds(1);
        EXPECT_FALSE(w.video.isReady());
        w.video.settings.fillRate = 1;  // the network has inventory again
        w.seconds(3);
        EXPECT_TRUE(w.video.isReady());
    }
}
