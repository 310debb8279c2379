// The ad manager over the SDK stand-ins: which ids and request it sends, uniqueness, purpose codes and
// the log lines of its event handlers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/platform/services.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/sdk/ads_display.hpp"
#include "engine/sdk/ads_video.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/probe.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

// A fresh world with both ad systems in it and an in-memory preference store, so no test sees
// another's consent value or ads. Member order matters: display and video refer to systems owned
// by world, so world has to be built before them, and it is destroyed before the store and the
// services declared above it.
struct ManagerWorld {
    std::shared_ptr<HeadlessServices> app = std::make_shared<HeadlessServices>();
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    World world;
    orbix::MobileAds& display;
    vexel::Advertisement& video;

    // Both systems are created here, ahead of any manager, so a test can change their settings
    // before the first request goes out. With a fill rate of 1 and a latency fixed at half a
    // second, a load is still pending after one frame and finished after a full second; the tests
    // lean on both.
    ManagerWorld() : display(world.ensureSystem<orbix::MobileAds>()), video(world.ensureSystem<vexel::Advertisement>()) {
        world.setApp(app);
        PlayerPrefs::setStore(store);
        display.settings.fillRate = 1;
        display.settings.minLatency = display.settings.maxLatency = 0.5f;
        video.settings.fillRate = 1;
        video.settings.minLatency = video.settings.maxLatency = 0.5f;
    }
    // The preference store is set process-wide, so it is taken out again here. The destructor body
    // runs before the members are destroyed, so the world goes down with no store set.
    ~ManagerWorld() { PlayerPrefs::setStore(nullptr); }

    // The returned reference is good only while the manager lives. A second manager in the same
    // world removes itself, so the test that spawns one ignores the result.
    AdsManager& spawn(AdMode mode = AdMode::TestMode, const std::string& name = "AdsManager") {
        // Holds back the component's start-up until the function returns, so the mode and the ids
        // assigned below are in place when the manager reads them. Tests rely on this: the video
        // game id and the test flag are checked straight after spawn, before any frame has run.
        World::ConstructionScope scope(world);
        AdsManager& m = world.createObject(name).addComponent<AdsManager>();
        m.adMode = mode;
        m.androidAppId = "orbx-app-pub-1111111111111111~2222222222";
        m.androidBanner = "orbx-app-pub-1111111111111111/3333333333";
        m.androidInterstitial = "orbx-app-pub-1111111111111111/4444444444";
        m.androidRewardVideo = "orbx-app-pub-1111111111111111/5555555555";
        m.vexelAdId = "4000001";
        return m;
    }
    void frames(int n) { test::run(world, n); }
    // Counts 60 frames to the second and rounds to the nearest frame: 1.1 s gives 66.5, cut to 66.
    // Without the added half, a product that lands just under a whole number would lose a frame.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
};

// What a handler wrote at info level and above.
std::vector<std::string> infoLines(const log::Capture& capture) {
    std::vector<std::string> got;
    for (const auto& l : capture.lines())
        if (l.level >= log::Level::Info) got.push_back(l.text);
    return got;
}

}  // namespace

TEST(AdsManagerSetUp, TestModeSendsThePublishedTestIdsAndLiveModeTheAndroidFields) {
    // Each mode gets its own world, so the load records counted below belong to one manager only.
    for (AdMode mode : {AdMode::TestMode, AdMode::LiveMode}) {
        const bool test = mode == AdMode::TestMode;
        SCOPED_TRACE(test ? "test" : "live");
        ManagerWorld w;
        AdsManager& ads = w.spawn(mode);
        EXPECT_EQ(ads.testMode, test);
        EXPECT_EQ(w.video.gameId(), "4000001");
        EXPECT_EQ(w.video.testMode(), test);
        w.frames(1);
        ads.ShowOrbixInterstitial();  // one more request, for an interstitial
        w.seconds(1);
        EXPECT_EQ(w.display.appId(), test ? std::string(orbix::kTestAppId) : ads.androidAppId);
        using K = orbix::LoadRecord::Kind;
        // Keyed by kind because the two interstitial requests must carry the same id. A load of a
        // kind not listed here makes at() throw, which fails the test.
        const std::map<K, std::string> expected =
            test ? std::map<K, std::string>{{K::Banner, std::string(orbix::kTestBannerId)},
                                            {K::Interstitial, std::string(orbix::kTestInterstitialId)},
                                            {K::RewardedVideo, std::string(orbix::kTestRewardedVideoId)}}
                 : std::map<K, std::string>{{K::Banner, ads.androidBanner},
                                            {K::Interstitial, ads.androidInterstitial},
                                            {K::RewardedVideo, ads.androidRewardVideo}};
        // Three requests from start-up (banner, interstitial, rewarded video) and the one asked
        // for above.
        ASSERT_EQ(w.display.loads().size(), 4u);
        for (const auto& load : w.display.loads()) EXPECT_EQ(load.adUnitId, expected.at(load.kind));
        EXPECT_TRUE(ads.IsOrbixRewardedVideoLoaded());
        EXPECT_EQ(w.display.bannersOnScreen(), 1);
    }
}

TEST(AdsManagerSetUp, EveryRequestCarriesTheTargetingAndTheStoredConsentAsNpa) {
    struct Case {
        bool stored;
        int consent;
        const char* npa;
        bool warns;
    };
    // Only 0 and 1 are valid consents. Another stored number, such as 3 or -1, is sent as "1" and
    // logged as a warning, while a profile with nothing stored counts as 0 and gives no warning.
    for (const Case c : {Case{true, 0, "0", false}, Case{true, 1, "1", false}, Case{true, 3, "1", true},
                         Case{true, -1, "1", true}, Case{false, 0, "0", false}}) {
        SCOPED_TRACE(c.consent);
        ManagerWorld w;
        // Stored before the manager is spawned, because its start-up requests already carry the
        // value.
        if (c.stored) P::SetGDPRValue(c.consent);
        // Opened before the spawn so that a warning written during start-up is caught too.
        log::Capture capture;
        AdsManager& ads = w.spawn();
        w.frames(1);
        ads.ShowOrbixInterstitial();
        // No waiting is needed here: a load is recorded when it is requested, not when it is
        // answered.
        ASSERT_EQ(w.display.loads().size(), 4u);
        for (const auto& load : w.display.loads()) {
            const orbix::AdRequest& r = load.request;
            EXPECT_EQ(r.testDevices().size(), 2u);
            EXPECT_EQ(r.testDevices().at(0), "SIMULATOR");
            // The second device id is checked by its shape alone, 32 hexadecimal digits. The
            // length check is an assertion, so a malformed id ends the test at once.
            ASSERT_EQ(r.testDevices().at(1).size(), 32u);
            EXPECT_EQ(r.testDevices().at(1).find_first_not_of("0123456789abcdefABCDEF"), std::string::npos);
            EXPECT_EQ(r.keywords(), std::vector<std::string>{"game"});
            EXPECT_EQ(r.gender(), orbix::Gender::Male);
            EXPECT_TRUE(r.hasBirthday());
            EXPECT_EQ(r.birthday(), (orbix::Date{1985, 1, 1}));
            EXPECT_EQ(r.childDirectedTreatment(), 0);
            EXPECT_EQ(r.extra("color_bg"), "9B30FF");
            EXPECT_EQ(r.extra("npa"), c.npa);
        }
        // Compared in both directions: the warning must appear for 3 and -1 and must be absent for
        // the other cases.
        EXPECT_EQ(capture.contains("is neither 0 nor 1"), c.warns);
    }
}

TEST(AdsManagerSetUp, ASecondManagerRemovesItselfAndTheFirstKeepsItsBannerAndAds) {
    ManagerWorld w;
    AdsManager& first = w.spawn();
    w.seconds(1);
    ASSERT_TRUE(first.IsOrbixRewardedVideoLoaded());
    // Kept to compare identity later: the first manager must still hold these very objects, not
    // equal ones made anew.
    const auto banner = first.bannerView;
    const auto interstitial = first.interstitial;
    const size_t loads = w.display.loads().size();

    // The different name lets the search below tell the duplicate from the first manager.
    w.spawn(AdMode::TestMode, "AdsManager(Clone)");
    // Long enough for the duplicate to go and for a request it might have made to be answered, so
    // a stray banner or load would show up in the checks.
    w.seconds(1);
    EXPECT_EQ(AdsManager::instance.get(), &first);
    EXPECT_EQ(w.world.countObjectsOfType<AdsManager>(), 1u);
    EXPECT_EQ(w.world.find("AdsManager(Clone)"), nullptr);
    EXPECT_EQ(w.display.loads().size(), loads);  // no requests from the duplicate
    EXPECT_EQ(w.display.bannersOnScreen(), 1);
    EXPECT_EQ(first.bannerView, banner);
    EXPECT_EQ(first.interstitial, interstitial);
    EXPECT_TRUE(first.interstitial->isLoaded());
    EXPECT_TRUE(first.IsOrbixRewardedVideoLoaded());
}

TEST(AdsManagerSetUp, TheManagerAndItsBannerSurviveSceneLoads) {
    ManagerWorld w;
    w.world.registerScene({"Menus", 1, {[](Scene& s) { s.createObject("marker"); }}});
    AdsManager& ads = w.spawn();
    w.seconds(1);
    w.world.loadScene("Menus");
    w.frames(2);
    EXPECT_EQ(AdsManager::instance.get(), &ads);
    EXPECT_EQ(w.display.bannersOnScreen(), 1);
    auto& ui = *w.world.system<UiSystem>();
    // The layout is worked out by hand before each question about the point, so that the answer
    // reflects the banner's present state. The point lies under the banner and blocks the pointer
    // only while the banner is shown, which proves that the banner still works after the scene
    // change and is not merely counted.
    ui.layout();
    EXPECT_TRUE(ui.blocksPointer({640, 2}));
    ads.HideOrbixBanner();
    ui.layout();
    EXPECT_FALSE(ui.blocksPointer({640, 2}));
    ads.ShowOrbixBanner();
    ui.layout();
    EXPECT_TRUE(ui.blocksPointer({640, 2}));
}

TEST(AdsManagerRewards, EachPurposeCodeRaisesOnlyItsOwnFlag) {
    ManagerWorld w;
    AdsManager& ads = w.spawn();
    w.frames(1);
    // The position in this array is the contract: the flag at index i belongs to purpose i + 1.
    // Purpose 3, for instance, must raise doubleReward at index 2 and leave the other six down.
    bool AdsManager::*const flags[] = {&AdsManager::gameplayNativeReward,     &AdsManager::reSpawnPlayer,
                                       &AdsManager::doubleReward,             &AdsManager::characterSelectionReward,
                                       &AdsManager::mainMenuReward,           &AdsManager::levelSelectionReward,
                                       &AdsManager::gunSelectionReward};
    // Runs past both ends of the valid range 1 to 7, so -1, 0, 8 and 9 must raise no flag.
    for (int purpose = -1; purpose <= 9; ++purpose) {
        SCOPED_TRACE(purpose);
        // Flags stay up until they are reset. This call is itself under test: the flag raised by
        // purpose 1 has to be down again when purpose 2 is checked.
        ads.RewardToFalse();
        ads.orbixRewardPurpose = purpose;
        ads.HandleRewardBasedVideoRewarded(10, "coins");
        for (int i = 0; i < 7; ++i) EXPECT_EQ(ads.*flags[i], purpose == i + 1) << "flag of purpose " << i + 1;
    }
    ads.RewardToFalse();
    for (auto flag : flags) EXPECT_FALSE(ads.*flag);
}

TEST(AdsManagerRewards, ShowingTheDisplayVideoSetsThePurposeOnlyWhenLoadedAndAlwaysRequestsAgain) {
    ManagerWorld w;
    w.display.settings.fillRate = 0;
    AdsManager& ads = w.spawn();
    w.seconds(1);
    log::Capture capture;
    // A marker value: it must still be 2 after the failed show, which proves that the purpose is
    // not overwritten when there is no video to play.
    ads.orbixRewardPurpose = 2;
    const size_t loads = w.display.loads().size();
    ads.ShowOrbixRewardBasedVideo(AdsManager::PurposeMainMenu);
    EXPECT_TRUE(capture.contains("Reward based video ad is not ready yet"));
    EXPECT_EQ(ads.orbixRewardPurpose, 2);
    EXPECT_EQ(w.display.loads().size(), loads + 1);
    ads.ShowOrbixRewardedVideo();
    EXPECT_EQ(capture.count("Reward based video ad is not ready yet"), 1);  // this one stays silent
    EXPECT_EQ(w.display.loads().size(), loads + 2);

    // A failed load is not retried by itself; only a new request brings the video back.
    w.display.settings.fillRate = 1;
    // The two requests above were made while nothing could be filled, and they stay failed
    // although the fill rate has been raised since. The outcome follows the rate at the time of
    // the request, so a new one is needed.
    w.seconds(1);
    EXPECT_FALSE(ads.IsOrbixRewardedVideoLoaded());
    ads.RequestOrbixRewardBasedVideo();
    w.seconds(1);
    ads.ShowOrbixRewardBasedVideo(AdsManager::PurposeLevelSelection);
    EXPECT_EQ(ads.orbixRewardPurpose, AdsManager::PurposeLevelSelection);
    EXPECT_TRUE(ads.rewardBasedVideo->isShowing());
}

TEST(AdsManagerRewards, AnInterstitialIsReplacedByAFreshOneAfterEveryShowAttempt) {
    ManagerWorld w;
    AdsManager& ads = w.spawn();
    log::Capture capture;
    w.frames(1);
    ads.ShowOrbixInterstitial();  // still loading
    EXPECT_TRUE(capture.contains("Interstitial is not ready yet"));
    w.seconds(1);
    // A copy of the handle, because the next show replaces the manager's own and the ad on screen
    // must still be reachable to check and close it.
    const auto shown = ads.interstitial;
    ASSERT_TRUE(shown->isLoaded());
    ads.ShowOrbixInterstitial();
    EXPECT_NE(ads.interstitial, shown);
    EXPECT_TRUE(shown->isShowing());
    // The replacement is requested during the show itself, without waiting for the shown ad to
    // close.
    EXPECT_TRUE(ads.interstitial->isLoading());
    w.frames(1);
    shown->screen().closeButton()->click();
    // Time for the close event to arrive and for the replacement's half-second load to finish.
    w.seconds(1);
    EXPECT_TRUE(capture.contains("HandleInterstitialOpened event received"));
    EXPECT_TRUE(capture.contains("HandleInterstitialClosed event received"));
    EXPECT_TRUE(ads.interstitial->isLoaded());
}

TEST(AdsManagerLog, EveryDisplayAdsHandlerWritesItsLine) {
    ManagerWorld w;
    AdsManager& ads = w.spawn();
    // Lets start-up pass before the captures begin. No frame runs after this one, so the loads
    // still pending cannot finish and add lines of their own to a case.
    w.frames(1);
    struct Case {
        std::function<void()> call;
        std::vector<const char*> lines;
    };
    // The handlers are called directly, without the ad systems. Two amounts pin the number format:
    // 10 is printed without decimals and 2.5 keeps its one. The closed handler writes two lines in
    // a fixed order, and a skipped gameplay video writes none.
    const std::vector<Case> cases = {
        {[&] { ads.HandleAdLoaded(); }, {"HandleAdLoaded event received"}},
        {[&] { ads.HandleAdFailedToLoad("No fill"); }, {"HandleFailedToReceiveAd event received with message: No fill"}},
        {[&] { ads.HandleAdOpened(); }, {"HandleAdOpened event received"}},
        {[&] { ads.HandleAdClosed(); }, {"HandleAdClosed event received"}},
        {[&] { ads.HandleAdLeftApplication(); }, {"HandleAdLeftApplication event received"}},
        {[&] { ads.HandleInterstitialLoaded(); }, {"HandleInterstitialLoaded event received"}},
        {[&] { ads.HandleInterstitialFailedToLoad("Network error"); },
         {"HandleInterstitialFailedToLoad event received with message: Network error"}},
        {[&] { ads.HandleInterstitialOpened(); }, {"HandleInterstitialOpened event received"}},
        {[&] { ads.HandleInterstitialClosed(); }, {"HandleInterstitialClosed event received"}},
        {[&] { ads.HandleInterstitialLeftApplication(); }, {"HandleInterstitialLeftApplication event received"}},
        {[&] { ads.HandleRewardBasedVideoLoaded(); }, {"HandleRewardBasedVideoLoaded event received"}},
        {[&] { ads.HandleRewardBasedVideoFailedToLoad("No fill"); },
         {"HandleRewardBasedVideoFailedToLoad event received with message: No fill"}},
        {[&] { ads.HandleRewardBasedVideoOpened(); }, {"HandleRewardBasedVideoOpened event received"}},
        {[&] { ads.HandleRewardBasedVideoStarted(); }, {"HandleRewardBasedVideoStarted event received"}},
        {[&] { ads.HandleRewardBasedVideoRewarded(10, "coins"); },
         {"HandleRewardBasedVideoRewarded event received for 10 coins"}},
        {[&] { ads.HandleRewardBasedVideoRewarded(2.5, "gems"); },
         {"HandleRewardBasedVideoRewarded event received for 2.5 gems"}},
        {[&] { ads.HandleRewardBasedVideoClosed(); },
         {"HandleRewardBasedVideoClosed event received", "Closed Or Something else"}},
        {[&] { ads.HandleRewardBasedVideoLeftApplication(); }, {"HandleRewardBasedVideoLeftApplication event received"}},
        {[&] { ads.AdCallbackhandlerForGameplayCoins(ShowResult::Finished); }, {"Gameplay Coins Handler"}},
        {[&] { ads.AdCallbackhandlerForGameplayCoins(ShowResult::Skipped); }, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // A new capture for each case, so its list holds only what that one call wrote.
        log::Capture capture;
        cases[i].call();
        EXPECT_EQ(infoLines(capture), std::vector<std::string>(cases[i].lines.begin(), cases[i].lines.end()));
    }
}

// A video's result goes to the handler its asker handed over; the flow's line follows only a paid video,
// and a handler with nobody left behind it (or none at all) pays nobody.
TEST(AdsManagerLog, AVideoResultGoesToTheAskersHandlerAndTheLineFollowsOnlyAPayment) {
    ManagerWorld w;
    AdsManager& ads = w.spawn();
    w.frames(1);
    std::vector<ShowResult> seen;
    // The handler's return value says whether somebody was there to take the result. Both versions
    // record what they were given, so delivery can be checked apart from the log line.
    const auto present = [&](ShowResult r) { seen.push_back(r); return true; };
    const auto gone = [&](ShowResult r) { seen.push_back(r); return false; };
    constexpr const char* kNoController = "AdsManager: double-reward video ended with no game state controller in the scene";
    constexpr const char* kNoSkip = "AdsManager: skip-level video ended with no game state controller in the scene";
    struct Case {
        std::function<void()> call;
        std::vector<const char*> lines;
        std::vector<ShowResult> delivered;
    };
    // The menu and selection flows log only when the video finished and the handler returned true.
    // Double reward and skip level work the other way round: they write a line when the handler
    // returns false or is missing, whatever the result was, so a skipped double-reward video with
    // no handler still logs. A null handler is allowed and simply receives nothing.
    const std::vector<Case> cases = {
        {[&] { ads.AdCallbackhandlerForMainMenu(ShowResult::Finished, present); }, {"Main Menu Handler"}, {ShowResult::Finished}},
        {[&] { ads.AdCallbackhandlerForMainMenu(ShowResult::Skipped, present); }, {}, {ShowResult::Skipped}},
        {[&] { ads.AdCallbackhandlerForMainMenu(ShowResult::Finished, gone); }, {}, {ShowResult::Finished}},
        {[&] { ads.AdCallbackhandlerForLevelSelection(ShowResult::Finished, present); }, {"Level Selection Handler"},
         {ShowResult::Finished}},
        {[&] { ads.AdCallbackhandlerForGunSelectCoins(ShowResult::Finished, present); }, {"Character Select Handler"},
         {ShowResult::Finished}},
        {[&] { ads.AdCallbackhandlerForCharacterSelectCoins(ShowResult::Failed, present); }, {}, {ShowResult::Failed}},
        {[&] { ads.AdCallbackhandlerForCharacterSelectCoins(ShowResult::Finished, nullptr); }, {}, {}},
        {[&] { ads.AdCallbackhandlerForDoubleReward(ShowResult::Finished, present); }, {}, {ShowResult::Finished}},
        {[&] { ads.AdCallbackhandlerForDoubleReward(ShowResult::Finished, gone); }, {kNoController}, {ShowResult::Finished}},
        {[&] { ads.AdCallbackhandlerForDoubleReward(ShowResult::Skipped, nullptr); }, {kNoController}, {}},
        {[&] { ads.AdCallbackhandlerForSkipLevel(ShowResult::Failed, gone); }, {kNoSkip}, {ShowResult::Failed}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Both handlers append to this one list, so it has to be emptied or a case would also see
        // the results of those before it.
        seen.clear();
        log::Capture capture;
        cases[i].call();
        EXPECT_EQ(infoLines(capture), std::vector<std::string>(cases[i].lines.begin(), cases[i].lines.end()));
        EXPECT_EQ(seen, cases[i].delivered);
    }
}

TEST(AdsManagerLog, TheStandInsEventsReachTheHandlersAtTheEndOfAFrame) {
    ManagerWorld w;
    w.display.settings.rewardedVideoSeconds = 1;
    // Started before the manager exists, so the counts below cover its whole life and an event
    // delivered twice would show as 2.
    log::Capture capture;
    AdsManager& ads = w.spawn();
    w.seconds(1);
    for (const char* line : {"HandleAdLoaded event received", "HandleInterstitialLoaded event received",
                             "HandleRewardBasedVideoLoaded event received"})
        EXPECT_EQ(capture.count(line), 1) << line;
    ads.ShowOrbixRewardBasedVideo(AdsManager::PurposeGameplayNative);
    // 66 frames for a video of 60, so the reward has been earned before the close button is
    // pressed.
    w.seconds(1.1);
    ads.rewardBasedVideo->screen().learnMoreButton()->click();
    ads.rewardBasedVideo->screen().closeButton()->click();
    // The two clicks only queue their events; this frame delivers them to the handlers.
    w.frames(1);
    for (const char* line : {"HandleRewardBasedVideoOpened event received", "HandleRewardBasedVideoStarted event received",
                             "HandleRewardBasedVideoRewarded event received for 10 coins",
                             "HandleRewardBasedVideoLeftApplication event received",
                             "HandleRewardBasedVideoClosed event received", "Closed Or Something else"})
        EXPECT_EQ(capture.count(line), 1) << line;
    EXPECT_TRUE(ads.gameplayNativeReward);

    // Failed loads only log; nothing retries them.
    w.display.settings.fillRate = 0;
    // Asking for a new banner gives up the one on screen. As the new load fails, no banner is left
    // at the end of the test.
    ads.RequestOrbixBanner();
    w.seconds(1);
    EXPECT_EQ(capture.count("HandleFailedToReceiveAd event received with message: No fill"), 1);
    // Another 300 frames, ten times the load latency, in which a retry would have logged a second
    // failure.
    w.seconds(5);
    EXPECT_EQ(capture.count("HandleFailedToReceiveAd event received with message: No fill"), 1);
    EXPECT_EQ(w.display.bannersOnScreen(), 0);
}
