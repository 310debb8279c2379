// The rewarded flows end to end: a menu screen offers a video, an SDK stand-in plays it with the input
// taken, and the reward reaches the screen either through the video-ads result or through the display-ads
// flag that the screen polls once per frame.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/platform/services.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/sdk/ads_display.hpp"
#include "engine/sdk/ads_video.hpp"
#include "engine/ui/controls.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/menus/GearSelection.hpp"
#include "game/menus/LevelSelect.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/MapSelection.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "scenario/gameplay_fixture.hpp"
#include "support/probe.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

// Remembers, for every write of the balance, whether the reward flag it pays was still raised.
class CashWatchingStore final : public PrefStore {
public:
    // Left empty until a test sets it, because it has to read a flag of a manager that the fixture
    // creates later. While it is empty, balance writes are stored but not recorded.
    std::function<bool()> flagRaised;
    // Gets one entry for each write of the balance, so comparing it with {false} checks two things
    // at once: the balance was written a single time, and the flag was already down at that
    // moment.
    std::vector<bool> flagAtCashWrite;

    bool hasKey(std::string_view key) override { return values_.count(std::string(key)) > 0; }
    void deleteKey(std::string_view key) override { values_.erase(std::string(key)); }
    void deleteAll() override { values_.clear(); }
    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        for (const auto& [k, v] : values_) out.push_back(k);
        return out;
    }

protected:
    // An absent key gives nullopt rather than a default value, so a key that was never written
    // stays distinct from a stored zero.
    std::optional<Value> read(std::string_view key) override {
        const auto it = values_.find(std::string(key));
        return it == values_.end() ? std::nullopt : std::optional<Value>(it->second);
    }
    // The flag is sampled inside the write itself, while the paying call is still running. Looking
    // at it a frame later could not tell clearing before paying from clearing after.
    void write(std::string_view key, const Value& value) override {
        if (key == P::CashPref && flagRaised) flagAtCashWrite.push_back(flagRaised());
        values_[std::string(key)] = value;
    }

private:
    std::map<std::string, Value> values_;
};

enum class Screen { MainMenu, LevelSelect, GunSelect, MapSelect };

// One row per screen, so the same test body can run for each of them and also check that the other
// three stayed untouched.
struct Flow {
    const char* name;
    Screen screen;
    int purpose;
    // A pointer to member, read as ads->*flag, lets a loop pick the flag of whichever manager the
    // current fixture holds.
    bool AdsManager::*flag;
    // The log text expected when a video pays. Gun and map selection share the same text, so
    // counting it cannot tell those two apart; the dialog messages do that.
    const char* handlerLine;
};

// The map screen is paired with the manager's character selection purpose and flag, so a change to
// those names affects the map row.
const Flow kFlows[] = {
    {"main menu", Screen::MainMenu, AdsManager::PurposeMainMenu, &AdsManager::mainMenuReward, "Main Menu Handler"},
    {"level selection", Screen::LevelSelect, AdsManager::PurposeLevelSelection, &AdsManager::levelSelectionReward, "Level Selection Handler"},
    {"gun selection", Screen::GunSelect, AdsManager::PurposeGunSelection, &AdsManager::gunSelectionReward, "Character Select Handler"},
    {"map selection", Screen::MapSelect, AdsManager::PurposeCharacterSelection, &AdsManager::characterSelectionReward, "Character Select Handler"},
};

// The menu scene with the ad manager from the splash and the four screens that offer free coins, each
// with its own info dialog.
struct MenusWithAds {
    // Declaration order matters here: the two SDK references are bound from the world in the
    // initializer list, so the world has to be declared before them.
    std::shared_ptr<HeadlessServices> app = std::make_shared<HeadlessServices>();
    std::shared_ptr<CashWatchingStore> store = std::make_shared<CashWatchingStore>();
    World world;
    orbix::MobileAds& display;
    vexel::Advertisement& video;
    AdsManager* ads = nullptr;
    MainMenu* mainMenu = nullptr;
    LevelSelect* levels = nullptr;
    GearSelection* guns = nullptr;
    MapSelection* maps = nullptr;
    // Filled by dialog() while the screens are built, one text per screen, and read back through
    // message().
    std::map<Screen, Text*> infoText;

    // Each SDK either fills every request or none, and the latency is a fixed half second. One
    // second of frames is therefore enough to load a video, and the outcome does not depend on
    // chance.
    MenusWithAds(bool displayFills, bool videoFills)
        : display(world.ensureSystem<orbix::MobileAds>()), video(world.ensureSystem<vexel::Advertisement>()) {
        world.setApp(app);
        // The store goes in before the first preference is set, so that each fixture starts from
        // an empty store and a balance of zero.
        PlayerPrefs::setStore(store);
        P::SetGDPRValue(0);
        display.settings.fillRate = displayFills ? 1.0f : 0.0f;
        display.settings.minLatency = display.settings.maxLatency = 0.5f;
        display.settings.rewardedVideoSeconds = 5;
        video.settings.fillRate = videoFills ? 1.0f : 0.0f;
        video.settings.minLatency = video.settings.maxLatency = 0.5f;
        video.settings.rewardedVideoSeconds = 5;
        {
            // The manager gets a scope of its own, closed before the screens' scope opens, and the
            // SDK settings above are already in place by then.
            World::ConstructionScope scope(world);
            ads = &world.createObject("AdsManager").addComponent<AdsManager>();
        }
        // This scope lasts to the end of the constructor, so each screen has its dialog assigned
        // before the scope closes.
        World::ConstructionScope scope(world);
        mainMenu = &world.createObject("MainPanel").addComponent<MainMenu>();
        mainMenu->infoDialoge = dialog(Screen::MainMenu);
        levels = &world.createObject("LevelPanel").addComponent<LevelSelect>();
        levels->infoDialoge = dialog(Screen::LevelSelect);
        guns = &world.createObject("GunPanel").addComponent<GearSelection>();
        guns->infoDialoge = dialog(Screen::GunSelect);
        maps = &world.createObject("MapPanel").addComponent<MapSelection>();
        maps->infoDialoge = dialog(Screen::MapSelect);
    }
    // The store is set globally, so it is taken out again here; otherwise the next test would
    // start with this one's balance.
    ~MenusWithAds() { PlayerPrefs::setStore(nullptr); }

    // Builds the dialog with its panel hidden and its text empty. The text is kept in infoText as
    // well, and an empty string later means that screen was never told anything. The world owns
    // the objects, so the returned pointer is good only while they live there.
    InfoDialoge* dialog(Screen s) {
        GameObject& g = world.createObject("Info");
        InfoDialoge& d = g.addComponent<InfoDialoge>();
        GameObject& panel = g.addChild("Panel");
        panel.setActive(false);
        d.infoDialogeMenu = &panel;
        d.infoText = infoText[s] = &panel.addChild("Text").addComponent<Text>();
        return &d;
    }
    void offer(Screen s) {
        switch (s) {
            case Screen::MainMenu: mainMenu->GetFreeCoins(); break;
            case Screen::LevelSelect: levels->GetFreeCoins(); break;
            case Screen::GunSelect: guns->GetFreeCoins(); break;
            case Screen::MapSelect: maps->GetFreeCoins(); break;
        }
    }
    // The handler the screen hands over when it offers its video.
    RewardHandler handler(Screen s) {
        switch (s) {
            case Screen::MainMenu:
                return rewardHandler(*mainMenu, &MainMenu::YesMainMenuReward, &MainMenu::NoMainMenuReward);
            case Screen::LevelSelect:
                return rewardHandler(*levels, &LevelSelect::YesLevelSelectReward, &LevelSelect::NoLevelSelectReward);
            case Screen::GunSelect:
                return rewardHandler(*guns, &GearSelection::YesGunSelectionReward, &GearSelection::NoGunSelectionReward);
            case Screen::MapSelect:
                return rewardHandler(*maps, &MapSelection::YesCharacterSelectionReward,
                                     &MapSelection::NoCharacterSelectionReward);
        }
        // Reached only by a value outside the enum, since each of the four screens returns above.
        return nullptr;
    }
    std::string message(Screen s) { return infoText[s]->text; }
    void frames(int n) { test::run(world, n); }
    // Counts sixty frames to the second and rounds to the nearest: 5.1 gives 306 frames, even if
    // the product comes out a hair below 306 and would otherwise be cut to 305.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
};

}  // namespace

TEST(AdsRewardedFlow, DisplayVideoWatchedToTheEndFromTheMainMenuPaysFiftyOnceOneFrameLater) {
    MenusWithAds m(true, false);
    m.seconds(1);
    ASSERT_TRUE(m.ads->IsOrbixRewardedVideoLoaded());
    ASSERT_FALSE(m.ads->IsVexelAdReady());
    m.store->flagRaised = [&] { return m.ads->mainMenuReward; };

    m.mainMenu->GetFreeCoins();
    m.frames(1);
    ASSERT_TRUE(m.ads->rewardBasedVideo->isShowing());
    EXPECT_EQ(m.ads->orbixRewardPurpose, AdsManager::PurposeMainMenu);

    // Play until the reward event has been delivered (at the end of a frame).
    int guard = 0;
    while (!m.ads->mainMenuReward && ++guard < 600) m.frames(1);
    // Tells a delivered reward from a loop that ran out: the guard allows 600 frames, twice the
    // 300 that a five second video takes.
    ASSERT_TRUE(m.ads->mainMenuReward);
    EXPECT_EQ(P::GetCash(), 0);  // the screen learns of it in its next frame
    m.frames(1);
    EXPECT_FALSE(m.ads->mainMenuReward);
    EXPECT_EQ(P::GetCash(), 50);
    EXPECT_EQ(m.message(Screen::MainMenu), "You received coins 50 cash");

    // Closing comes after the payment, and the two seconds that follow would reveal a second one.
    // They also outlast the half second that the next video needs to load.
    m.ads->rewardBasedVideo->screen().closeButton()->click();
    m.seconds(2);
    EXPECT_EQ(P::GetCash(), 50);
    EXPECT_EQ(m.store->flagAtCashWrite, std::vector<bool>{false});  // cleared before paying, paid once
    EXPECT_FALSE(m.ads->rewardBasedVideo->isShowing());
    EXPECT_TRUE(m.ads->IsOrbixRewardedVideoLoaded());  // the next one was requested at the show
}

TEST(AdsRewardedFlow, ClosingTheDisplayVideoEarlyRaisesNoFlagAndPaysNothing) {
    MenusWithAds m(true, false);
    m.seconds(1);
    log::Capture capture;
    m.mainMenu->GetFreeCoins();
    m.seconds(2);
    ASSERT_NE(m.ads->rewardBasedVideo->screen().closeButton(), nullptr);
    m.ads->rewardBasedVideo->screen().closeButton()->click();
    // Runs well past the point where the five second video would have ended, so a reward arriving
    // late would still be caught.
    m.seconds(10);
    EXPECT_TRUE(capture.contains("HandleRewardBasedVideoClosed event received"));
    EXPECT_FALSE(capture.contains("HandleRewardBasedVideoRewarded"));
    EXPECT_FALSE(m.ads->mainMenuReward);
    EXPECT_EQ(P::GetCash(), 0);
}

TEST(AdsRewardedFlow, EachScreenPaysOnlyItsOwnFlagAndClearsItBeforePaying) {
    for (const Flow& f : kFlows) {
        SCOPED_TRACE(f.name);
        // A new fixture for each row resets the balance, the flags and the messages, so the exact
        // amount of 50 can be checked every time.
        MenusWithAds m(true, false);
        m.seconds(1);
        m.store->flagRaised = [&] { return m.ads->*f.flag; };
        m.offer(f.screen);
        // No frame has run since the offer, so the purpose has to be set within the offering call
        // itself.
        EXPECT_EQ(m.ads->orbixRewardPurpose, f.purpose);
        // 306 frames, just past the 300 of the video, so the reward is earned before the close
        // button is clicked.
        m.seconds(5.1);
        m.ads->rewardBasedVideo->screen().closeButton()->click();
        m.seconds(1);
        EXPECT_EQ(P::GetCash(), 50);
        EXPECT_EQ(m.store->flagAtCashWrite, std::vector<bool>{false});
        for (const Flow& other : kFlows) {
            EXPECT_FALSE(m.ads->*other.flag) << other.name;
            EXPECT_EQ(m.message(other.screen), other.screen == f.screen ? "You received coins 50 cash" : "")
                << other.name;
        }
    }
}

TEST(AdsRewardedFlow, AFlagRaisedWhileItsScreenIsClosedIsPaidWhenTheScreenRunsAgain) {
    MenusWithAds m(true, false);
    m.seconds(1);
    m.guns->gameObject().setActive(false);
    // Raised by hand, without a video, to test the polling alone. An inactive screen does not
    // poll, so the flag has to wait.
    m.ads->gunSelectionReward = true;
    m.seconds(1);
    EXPECT_EQ(P::GetCash(), 0);
    EXPECT_TRUE(m.ads->gunSelectionReward);
    m.guns->gameObject().setActive(true);
    m.frames(2);
    EXPECT_EQ(P::GetCash(), 50);
    EXPECT_FALSE(m.ads->gunSelectionReward);
}

TEST(AdsRewardedFlow, VideoAdsResultCallsTheScreensHandlersAndOnlyAFinishedVideoPays) {
    enum Outcome { Watch, Skip, Fail };
    for (const Flow& f : kFlows) {
        for (Outcome o : {Watch, Skip, Fail}) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(o));
            MenusWithAds m(false, true);
            m.seconds(1);
            ASSERT_TRUE(m.ads->IsVexelAdReady());
            // Set only after the video is ready, so the load succeeds and it is the playing that
            // fails.
            if (o == Fail) m.video.settings.playFailureRate = 1;
            log::Capture capture;
            m.offer(f.screen);  // the screen hands its own handler to the manager
            m.frames(1);
            if (o == Watch) {
                m.seconds(5.1);
                m.video.screen().closeButton()->click();
            } else if (o == Skip) {
                m.video.screen().skipButton()->click();
            }
            m.frames(2);
            EXPECT_FALSE(m.video.isShowing());
            EXPECT_EQ(P::GetCash(), o == Watch ? 50 : 0);
            EXPECT_EQ(m.message(f.screen), o == Watch ? "You received coins 50 cash" : "No video found! Try again later.");
            // The handler's line is logged once for a watched video and not at all for a skipped
            // or failed one, which shows that the paying handler stayed out of it.
            EXPECT_EQ(capture.count(f.handlerLine), o == Watch ? 1 : 0);
            for (const Flow& other : kFlows) {
                if (other.screen == f.screen) continue;
                EXPECT_EQ(m.message(other.screen), "") << other.name;
            }
        }
    }
}

TEST(AdsRewardedFlow, AVideoResultWithTheOfferingScreenGoneOrNoRewardedPlacementDoesNothing) {
    {
        MenusWithAds m(false, true);
        m.seconds(1);
        log::Capture capture;
        m.mainMenu->GetFreeCoins();
        m.frames(1);
        ASSERT_TRUE(m.video.isShowing());
        // The screen goes while its video is still playing, so the result arrives for a handler
        // whose target no longer exists. The mainMenu pointer must not be used after this.
        m.world.destroy(m.mainMenu->gameObject());
        m.seconds(5.1);
        m.video.screen().closeButton()->click();
        m.frames(2);
        EXPECT_EQ(P::GetCash(), 0);
        EXPECT_EQ(capture.count("Main Menu Handler"), 0);
    }
    {
        // The default placement is ready but the rewarded one is not: nothing shows, nobody is called.
        MenusWithAds m(false, true);
        m.video.settings.fillRate = 0;
        m.seconds(1);
        m.ads->ShowVexelRewardedVideoForLevelSelection(m.handler(Screen::LevelSelect));
        m.frames(2);
        EXPECT_FALSE(m.video.isShowing());
        // A declined or failed video would have left "No video found! Try again later." here, so
        // an empty text shows that neither handler ran.
        EXPECT_EQ(m.message(Screen::LevelSelect), "");
    }
}

TEST(AdsRewardedFlow, DoubleRewardWithNeitherSdkReadySaysVideoFailedToLoad) {
    test::GameplayScene s(0, false, 1);
    auto& display = s.world.ensureSystem<orbix::MobileAds>();
    auto& video = s.world.ensureSystem<vexel::Advertisement>();
    display.settings.fillRate = 0;
    video.settings.fillRate = 0;
    {
        World::ConstructionScope scope(s.world);
        s.world.createObject("AdsManager").addComponent<AdsManager>();
    }
    test::run(s.world, 120);
    s.gsm->SetCurrentLevelObjective(s.world.createObject("Level").addComponent<LevelManager>());
    s.gsm->LevelCompleted();
    // Read after the level has paid its own reward, so any later change could come only from the
    // doubling.
    const int cash = P::GetCash();
    s.gsm->DoubleRewardVideo();
    EXPECT_EQ(s.dialog->infoText->text, "Video Failed to load");
    test::run(s.world, 60);
    EXPECT_EQ(P::GetCash(), cash);
}

TEST(AdsRewardedFlow, DoubleRewardThroughTheVideoAdsStandInPaysBehindTheResultsScreen) {
    test::GameplayScene s(0, false, 1);
    auto& video = s.world.ensureSystem<vexel::Advertisement>();
    video.settings.fillRate = 1;
    video.settings.rewardedVideoSeconds = 4;
    s.world.ensureSystem<orbix::MobileAds>().settings.fillRate = 0;
    {
        World::ConstructionScope scope(s.world);
        s.world.createObject("AdsManager").addComponent<AdsManager>();
    }
    test::run(s.world, 180);
    s.gsm->SetCurrentLevelObjective(s.world.createObject("Level").addComponent<LevelManager>());
    s.gsm->LevelCompleted();  // the results run at a time scale of 1e-7, behind the level's own ad
    const int cash = P::GetCash();
    ASSERT_TRUE(video.isShowing());
    EXPECT_FALSE(video.isReady(AdsManager::RewardedPlacement));  // nothing else while one plays
    video.screen().skipButton()->click();
    test::run(s.world, 60);  // the next videos are fetched
    s.gsm->DoubleRewardVideo();
    ASSERT_TRUE(video.isShowing());
    // 250 frames, ten more than the four second video needs, so it has finished before it is
    // closed.
    test::run(s.world, 4 * 60 + 10);  // the video plays on real time
    video.screen().closeButton()->click();
    test::run(s.world, 2);
    // The balance holds nothing but the level's reward, so paying that reward again makes it
    // exactly twice as large.
    EXPECT_EQ(P::GetCash(), 2 * cash);
    EXPECT_EQ(s.dialog->infoText->text, "Doubled the reward");
}
