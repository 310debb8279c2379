// The shared gameplay screens driven the way a player drives them: by tapping what is on the screen.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/scenes/gameplay_hud.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/KillFeed.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/gameplay/SetPlayerInfo.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/probe.hpp"
#include "game/misc/GameActions.hpp"

using namespace zen;
namespace hud = zen::content::hud;
using P = PlayerPrefsManager;

namespace {

// A gameplay scene with nothing but the HUD and a level manager announcing the level (no spawners: play
// starts without a player), and a stand-in for the menus.
struct HudScene {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    std::shared_ptr<ScriptedDevice> finger = std::make_shared<ScriptedDevice>();
    // Filled by the Gameplay scene's build callback. Its pointers refer to that scene's objects,
    // so they must not be followed once the menus have replaced it.
    hud::Built built;
    int menusLoaded = 0;

    explicit HudScene(int gameMode, bool story = false) {
        // The store has to be in place before the setters below write the profile into it.
        PlayerPrefs::setStore(store);
        P::SetGameMode(gameMode);
        P::SetPlayerName("Ace");
        P::SetAmbientSound(P::FlagYes);
        P::SetAmbientMusic(P::FlagYes);
        P::SetSMap(1);
        // Level 2 of story one is what the tests later see as Mission No. 2, and as 3 after the
        // next button.
        P::SetCurrentLevelOfStoryOne(2);
        // The counter is static, so it is set back here to keep one test's completions from
        // counting in the next.
        GameStateManager::rateScreenCounter = 1;
        world.input().addDevice(finger);
        world.registerScene({"Menus", 1, {[this](Scene& s) {
                                 ++menusLoaded;
                                 s.createObject("MenuRoot");
                             }}});
        world.registerScene({"Gameplay", 2, {[this, story](Scene& s) {
                                 // Runs when the world loads the scene. It captures this to hand
                                 // the result back through built, so the scene object must not be
                                 // moved.
                                 built = hud::build(s, {"Crossmaze", "", story});
                                 GameObject& level = s.createObject("LevelManager");
                                 GameObject& cam = s.createObject("PreviewCam");
                                 cam.setActive(false);
                                 level.addComponent<LevelManager>().cameras.emplace_back(&cam);
                             }}});
        world.loadScene("Gameplay");
        // These frames let the loaded scene start and lay itself out, so gsm() and tapPoint() can
        // be used as soon as the constructor returns.
        frames(2);
    }
    ~HudScene() { PlayerPrefs::setStore(nullptr); }

    void frames(int n) { test::run(world, n); }
    // Rounds to the nearest frame at 60 a second: 2.2 s gives 132 frames.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    GameStateManager& gsm() { return *built.controller; }
    // Searches the active scene only, so after leaving for the menus a HUD name gives null.
    GameObject* find(const char* name) { return world.activeScene().findInScene(name); }
    // True when the object and all its parents are active. It does not tell whether something else
    // covers the object; tapPoint answers that.
    bool shown(const char* name) {
        GameObject* g = find(name);
        return g && g->activeInHierarchy();
    }

    // Where a finger would press `name`: the centre of its rect, if that spot reaches the control itself.
    std::optional<vec2> tapPoint(const char* name) {
        GameObject* g = find(name);
        if (!g || !g->activeInHierarchy()) return std::nullopt;
        const UiRect* rect = g->getComponent<UiRect>();
        const PointerHandler* handler = g->getComponent<PointerHandler>();
        if (!rect || !handler) return std::nullopt;
        const vec2 centre = rect->screenRect().center();
        // Asks the UI which control would receive a press at that spot. If a dialog or veil lies
        // on top, the answer is another handler and the button counts as out of reach.
        if (world.system<UiSystem>()->handlerAt(centre) != handler) return std::nullopt;
        return centre;
    }
    // Taps `name` and lets the screen answer; false when the button cannot be reached by a finger.
    bool tap(const char* name) {
        const std::optional<vec2> at = tapPoint(name);
        if (!at) return false;
        // The press goes through the input device and not to the button directly, so raycasts,
        // covering screens and the click handling are all part of the test. The frames after it
        // let the result be checked at once.
        finger->tap(*at);
        frames(3);
        return true;
    }
};

}  // namespace

// Guards the names that other tests and tools look objects up by. It runs for the arena and the
// story build, since the two differ in which buttons are on.
TEST(GameplayHud, EveryNamedObjectExistsOnceAndEveryButtonTakesTaps) {
    for (bool story : {false, true}) {
        SCOPED_TRACE(story ? "story" : "arena");
        // Mode 0 in both rounds; only the story flag changes what is built.
        HudScene s(0, story);
        const std::vector<const char*> buttons = {
            hud::kPlayButton,        hud::kSkipButton,         hud::kPauseButton,         hud::kResumeButton,
            hud::kPauseMenuButton,   hud::kResultsMenuButton,  hud::kResultsRetryButton,  hud::kDoubleRewardButton,
            hud::kLevelMenuButton,   hud::kLevelNextButton,    hud::kLevelsButton,        hud::kSkipLevelButton,
            hud::kRateLaterButton,   hud::kInfoOkButton};
        const std::vector<const char*> screens = {hud::kObjectiveScreen,       hud::kGameplayScreen,
                                                  hud::kPauseScreen,           hud::kSurvivalResultScreen,
                                                  hud::kLevelCompletedScreen,  hud::kRateScreen,
                                                  hud::kInfoScreen,            hud::kLoadingScreen};
        for (const char* name : buttons) {
            GameObject* g = s.find(name);
            // Stops here on a missing object, since the next lines dereference it.
            ASSERT_NE(g, nullptr) << name;
            EXPECT_NE(g->getComponent<Button>(), nullptr) << name;
            EXPECT_NE(g->getComponent<UiRect>(), nullptr) << name;
        }
        for (const char* name : screens) EXPECT_NE(s.find(name), nullptr) << name;

        // The autopilot finds them by name: no two objects may share one.
        std::map<std::string, int> count;
        // Walks the whole tree, hidden objects included. It is a std::function because a plain
        // lambda cannot call itself by name.
        const std::function<void(Transform&)> walk = [&](Transform& t) {
            ++count[t.gameObject().name()];
            for (int i = 0; i < t.childCount(); ++i) walk(t.child(i));
        };
        for (Transform* root : s.world.activeScene().roots()) walk(*root);
        // A name that does not occur gives 0 through the map's operator, so this check finds
        // missing names as well as doubled ones.
        for (const auto* list : {&buttons, &screens})
            for (const char* name : *list) EXPECT_EQ(count[name], 1) << name;

        GameStateManager& gsm = s.gsm();
        EXPECT_EQ(GameStateManager::instance.get(), &gsm);
        // Each of these fields has to be wired by the builder; an empty one would not show until
        // its button or effect is used.
        EXPECT_TRUE(gsm.buttonAudioSource && gsm.bgMusicAudioSource && gsm.winEffect && gsm.sensitivity &&
                    gsm.ambientSound && gsm.ambientMusic && gsm.amplifyColor && gsm.infoDialoge && gsm.loading &&
                    gsm.leaderBoardPlayerInfo && gsm.skipLevel && gsm.doubleReward && gsm.gameRateScreen);
        EXPECT_TRUE(gsm.bgMusicAudioSource->loop);
        EXPECT_NE(s.built.canvas->getComponent<TouchControls>(), nullptr);
        // Only a story level has a next level to offer.
        EXPECT_EQ(s.find(hud::kLevelNextButton)->activeSelf(), story);
        EXPECT_EQ(s.find(hud::kLevelsButton)->activeSelf(), story);
    }
}

// The touch controls follow the state of the match: off on the objective screen, on in play, off
// in the pause menu and on again after it.
TEST(GameplayHud, ArenaReachesPlayAndPausesAndResumesByTaps) {
    HudScene s(0);
    // No intro in an arena: the objective screen offers play straight away.
    EXPECT_TRUE(s.shown(hud::kObjectiveScreen));
    EXPECT_FALSE(s.shown(hud::kSkipButton));
    EXPECT_FALSE(s.shown(hud::kGameplayScreen));
    TouchControls* touch = s.built.canvas->getComponent<TouchControls>();
    EXPECT_FALSE(touch->enabled());

    ASSERT_TRUE(s.tap(hud::kPlayButton));
    EXPECT_FALSE(s.shown(hud::kObjectiveScreen));
    EXPECT_TRUE(s.shown(hud::kGameplayScreen));
    EXPECT_TRUE(s.shown(hud::kPauseButton));
    EXPECT_TRUE(s.gsm().timeCheck);
    EXPECT_TRUE(touch->enabled());
    // The HUD has a pause button of its own, so the touch layout must not carry a second one.
    for (const TouchButtonLayout& b : touch->layout.buttons) EXPECT_NE(b.action, GameAction::Pause);

    // With the few frames each tap takes, the clock stands a little above two seconds, far enough
    // from 3 not to tip over before the pause.
    s.seconds(2.2);
    EXPECT_EQ(s.gsm().timeText->text, "2");
    ASSERT_TRUE(s.tap(hud::kPauseButton));
    EXPECT_EQ(s.world.time().timeScale, 0);
    EXPECT_TRUE(s.shown(hud::kPauseScreen));
    EXPECT_FALSE(touch->enabled());
    // The pause button is under the pause menu's veil now.
    EXPECT_FALSE(s.tapPoint(hud::kPauseButton));
    // Frames still run here, but with a time scale of 0 they add nothing to the clock.
    s.seconds(5);
    EXPECT_EQ(s.gsm().timeText->text, "2");

    ASSERT_TRUE(s.tap(hud::kResumeButton));
    EXPECT_EQ(s.world.time().timeScale, 1);
    EXPECT_FALSE(s.shown(hud::kPauseScreen));
    EXPECT_TRUE(touch->enabled());
}

// Works on the real pause menu: each tap has to change the toggle, store the flag and switch the
// sound object. The sound is tapped twice to show that it also comes back on.
TEST(GameplayHud, PauseMenuTogglesStoreTheSettingsAndSwitchTheSounds) {
    HudScene s(0);
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    ASSERT_TRUE(s.tap(hud::kPauseButton));
    GameStateManager& gsm = s.gsm();
    EXPECT_TRUE(gsm.ambientSound->isOn());
    EXPECT_TRUE(gsm.bgMusicAudioSource->gameObject().activeSelf());

    ASSERT_TRUE(s.tap("SoundToggle"));
    EXPECT_EQ(P::GetAmbientSound(), 0);
    EXPECT_FALSE(gsm.buttonAudioSource->gameObject().activeSelf());
    ASSERT_TRUE(s.tap("MusicToggle"));
    EXPECT_EQ(P::GetAmbientMusic(), 0);
    EXPECT_FALSE(gsm.bgMusicAudioSource->gameObject().activeSelf());
    // The constructor stores no colour setting, and the first tap turns it on.
    ASSERT_TRUE(s.tap("ColourToggle"));
    EXPECT_EQ(P::GetAmbientColor(), P::FlagYes);
    ASSERT_TRUE(s.tap("SoundToggle"));
    EXPECT_EQ(P::GetAmbientSound(), P::FlagYes);
    EXPECT_TRUE(gsm.buttonAudioSource->gameObject().activeSelf());

    // The sensitivity slider stores a whole number where the finger puts it: the right end is 10.
    UiRect* track = s.find("Sensitivity")->getComponent<UiRect>();
    // The rect is in screen pixels, the same space the finger taps in.
    const ScreenRect r = track->screenRect();
    // Two pixels inside the right edge at mid height. That is slightly short of the full range, so
    // reading exactly 10 also shows the rounding to a whole number.
    s.finger->tap({r.x + r.width - 2, r.y + r.height * 0.5f});
    s.frames(3);
    EXPECT_EQ(P::GetSensitivity(), 10);
    EXPECT_EQ(s.find("SensValue")->getComponent<Text>()->text, "10");
}

// Each round plays a short match and leaves by another button. The menu button stores 0 for the
// menus and the retry button stores 3.
TEST(GameplayHud, SurvivalResultsPayAndTheirButtonsLeaveForTheMenus) {
    struct Case {
        const char* button;
        int next;
    };
    for (const Case c : {Case{hud::kResultsMenuButton, 0}, Case{hud::kResultsRetryButton, 3}}) {
        SCOPED_TRACE(c.button);
        HudScene s(0);
        ASSERT_TRUE(s.tap(hud::kPlayButton));
        s.gsm().PlayerKilledAnEnemy();
        // The fraction is dropped, so 3.1 s and the frames of the tap read 3. With one kill the
        // pay is 20 + 3 = 23.
        s.seconds(3.1);
        s.gsm().FinishedSurvivalMode(2);
        // The results were asked for with a delay of 2 s, so they are up after 2.1 s.
        s.seconds(2.1);
        ASSERT_TRUE(s.shown(hud::kSurvivalResultScreen));
        // Time is almost stopped on this screen, and its buttons still have to react to a tap.
        EXPECT_FLOAT_EQ(s.world.time().timeScale, 1e-7f);
        EXPECT_EQ(s.gsm().surviedText->text, "3");
        EXPECT_EQ(s.gsm().cashEarned->text, "Cash Earned : 23");
        EXPECT_FALSE(s.built.canvas->getComponent<TouchControls>()->enabled());

        ASSERT_TRUE(s.tap(c.button));
        // The tap has already run the frames in which the menus load, so from here only the world,
        // the counter and the profile are read.
        EXPECT_EQ(s.menusLoaded, 1);
        EXPECT_EQ(s.world.activeScene().name(), "Menus");
        EXPECT_EQ(s.world.time().timeScale, 1);
        EXPECT_EQ(P::GetNext(), c.next);
    }
}

TEST(GameplayHud, VersusResultsHideTheSurvivalCaptions) {
    HudScene s(1);
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    EXPECT_FALSE(s.shown("TimeBar"));
    EXPECT_FALSE(s.shown("KilledBar"));
    // With a delay of 0 two frames are enough to bring the screen up.
    s.gsm().FinishedSurvivalMode(0);
    s.gsm().HowMuchPlayerKilled(7);
    s.frames(2);
    ASSERT_TRUE(s.shown(hud::kSurvivalResultScreen));
    EXPECT_EQ(s.gsm().survivalKillText->text, "GameOver");
    EXPECT_EQ(s.gsm().surviedText->text, "Try Again");
    EXPECT_FALSE(s.gsm().surviedTextInfo->gameObject().activeSelf());
    EXPECT_FALSE(s.gsm().survivalKillTextInfo->gameObject().activeSelf());
    // Versus pays 30 for each kill: 7 * 30 = 210.
    EXPECT_EQ(s.gsm().cashEarned->text, "Cash Earned : 210");
}

// The board lists five leaders and adds the player's row when the player is not among them. Seven
// fighters are used so that one row, the sixth, is left out and the player still comes after it.
TEST(GameplayHud, VersusBoardShowsTheLeadersAndPinsThePlayer) {
    HudScene s(1);
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    GameStateManager& gsm = s.gsm();
    Scene& scene = s.world.activeScene();
    std::vector<int> ids;
    GameObject& me = scene.createObject("Ace");
    // The player registers first, so ids[0] is the player and ids[1] to ids[6] are Bot0 to Bot5.
    // The name Ace matches the profile, which is how this row can be told from the others.
    ids.push_back(gsm.PlayerActivated(me));
    for (int i = 0; i < 6; ++i) ids.push_back(gsm.PlayerActivated(scene.createObject("Bot" + std::to_string(i))));
    // The bots get kills, the player none: the player's row falls to the end of the order.
    for (int i = 1; i <= 6; ++i) gsm.UpdateMyScore(ids[static_cast<size_t>(i)], i);
    s.frames(2);

    // Bot i - 1 has i kills, so the order is Bot5 with 6 down to Bot1 with 2 in the first five
    // places, then Bot0 with 1, then the player with 0.
    ASSERT_EQ(gsm.enemies.size(), 7u);
    // Starts below zero so that a first row at the very top, y = 0, still passes.
    float lastY = -1;
    for (size_t i = 0; i < 5; ++i) {
        SetPlayerInfo& row = *gsm.enemies[i];
        EXPECT_TRUE(row.gameObject().activeSelf()) << i;
        EXPECT_EQ(row.playerIndex->text, std::to_string(i + 1) + " - ");
        // The y axis points down, so a larger value means a lower row.
        const float y = row.getComponent<UiRect>()->canvasRect().y;
        EXPECT_GT(y, lastY) << "rows stand in rank order, top down";
        lastY = y;
    }
    EXPECT_EQ(gsm.enemies[0]->playerName->text, "Bot5");
    EXPECT_EQ(gsm.enemies[0]->playerScore->text, "6");
    // Sixth by kills: out of the list.
    EXPECT_FALSE(gsm.enemies[5]->gameObject().activeSelf());
    // The player is last but still on the board, below the leaders.
    SetPlayerInfo& mine = *gsm.enemies[6];
    EXPECT_EQ(mine.myName, "Ace");
    EXPECT_TRUE(mine.gameObject().activeSelf());
    // lastY still holds the fifth leader's position, so the player's row stands under the list.
    EXPECT_GT(mine.getComponent<UiRect>()->canvasRect().y, lastY);
}

// Walks a story level from its intro to the menus and checks at each step what a finger can reach.
// The play button stays hidden until the intro is over, and the results offer the next level.
TEST(GameplayHud, StoryIntroSkipThenCompletionOffersDoubleRewardAndNext) {
    HudScene s(0, true);
    GameStateManager& gsm = s.gsm();
    EXPECT_TRUE(s.shown(hud::kObjectiveScreen));
    // The number comes from the profile, which the constructor set to level 2.
    EXPECT_EQ(s.find("Heading")->getComponent<Text>()->text, "Mission No. 2");
    EXPECT_FALSE(s.shown(hud::kPlayButton));

    // The intro lets the player skip; its end then no longer reveals play (the intro reveals it itself).
    gsm.ShowSkipButton();
    s.frames(1);
    ASSERT_TRUE(s.tap(hud::kSkipButton));
    EXPECT_FALSE(s.shown(hud::kSkipButton));
    // The skip button was offered first in this activation, so this later call is refused and play
    // stays hidden.
    gsm.CutSceneCompleted();
    EXPECT_FALSE(s.shown(hud::kPlayButton));
    // Stands in for the intro, which is not part of this scene.
    GameStateManager::SetTrue(gsm.playButton.get());
    s.frames(1);
    ASSERT_TRUE(s.tap(hud::kPlayButton));

    // 25 on top of the mission's 100 makes the 125 below.
    gsm.CalculateCashForLevel(25);
    gsm.LevelCompleted(0.5f);
    s.seconds(0.6);
    ASSERT_TRUE(s.shown(hud::kLevelCompletedScreen));
    EXPECT_EQ(gsm.currentEarnedCash->text, "Cash earned : 125");
    EXPECT_EQ(P::GetCash(), 125);
    EXPECT_FALSE(s.shown(hud::kRateScreen)) << "the first completion of a run asks for no rating";

    // No ad manager here: no video, the dialog says so and closing it takes the offer away.
    ASSERT_TRUE(s.tap(hud::kDoubleRewardButton));
    ASSERT_TRUE(s.shown(hud::kInfoScreen));
    EXPECT_EQ(gsm.infoDialoge->infoText->text, "Video Failed to load");
    EXPECT_FALSE(s.tapPoint(hud::kLevelNextButton)) << "the dialog covers the results";
    ASSERT_TRUE(s.tap(hud::kInfoOkButton));
    EXPECT_FALSE(s.shown(hud::kInfoScreen));
    EXPECT_FALSE(s.shown("DoubleRewardOffer"));
    EXPECT_EQ(P::GetCash(), 125);

    // The dialog is closed and no longer covers the button. Next moves the profile from level 2 to
    // 3 before the menus load.
    ASSERT_TRUE(s.tap(hud::kLevelNextButton));
    EXPECT_EQ(s.world.activeScene().name(), "Menus");
    EXPECT_EQ(P::GetCurrentLevelOfStoryOne(), 3);
    EXPECT_EQ(P::GetNext(), 3);
}

// Goes through the skip offer twice, first with no video to watch and then with the reward run by
// hand. The rating request opens with the completion and has to be answered before the results can
// be tapped.
TEST(GameplayHud, SkipLevelFromThePauseMenuCompletesAndTheRateRequestWaitsForLater) {
    HudScene s(0, true);
    GameStateManager& gsm = s.gsm();
    GameStateManager::rateScreenCounter = 2;  // this is the run's second completion: the rating is asked
    // No intro runs in this scene, so play is revealed by hand.
    GameStateManager::SetTrue(gsm.playButton.get());
    s.frames(1);
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    ASSERT_TRUE(s.tap(hud::kPauseButton));
    ASSERT_TRUE(s.tap("HudPauseSkipLevel"));
    // The skip is a rewarded video's reward; with no ad manager here there is no video and no skip.
    ASSERT_TRUE(s.tap(hud::kSkipLevelButton));
    EXPECT_EQ(gsm.infoDialoge->infoText->text, "Video Failed to load");
    // A failed offer pays nothing and leaves the pause menu open, so the player is back where they
    // were.
    EXPECT_EQ(P::GetCash(), 0);
    ASSERT_TRUE(s.tap(hud::kInfoOkButton));
    EXPECT_TRUE(s.shown(hud::kPauseScreen));
    // The offer is opened again so that closing the second dialog has to hide it together with the
    // pause menu.
    ASSERT_TRUE(s.tap("HudPauseSkipLevel"));
    gsm.SkipTheLevel();  // what a watched video runs
    s.frames(1);
    EXPECT_EQ(gsm.infoDialoge->infoText->text, "Level Completed !");
    // A skipped level pays the plain mission reward of 100, without any extra.
    EXPECT_EQ(P::GetCash(), 100);
    ASSERT_TRUE(s.tap(hud::kInfoOkButton));
    EXPECT_FALSE(s.shown(hud::kPauseScreen));
    EXPECT_FALSE(s.shown("HudSkipLevelOffer"));
    EXPECT_TRUE(s.shown(hud::kLevelCompletedScreen));

    ASSERT_TRUE(s.shown(hud::kRateScreen));
    ASSERT_TRUE(s.tap(hud::kRateLaterButton));
    EXPECT_FALSE(s.shown(hud::kRateScreen));
    EXPECT_NE(P::GetRateGame(), P::FlagYes) << "later is no answer";
    // The rating screen is gone by now, so the tap reaches the results card beneath it.
    ASSERT_TRUE(s.tap(hud::kLevelMenuButton));
    EXPECT_EQ(s.world.activeScene().name(), "Menus");
    EXPECT_EQ(P::GetNext(), 0);
}

// Phone shapes: the read-outs, the pause button and the touch controls all lie inside the device's safe
// area, none on another or under the ad banner, and the pause and results cards sit below the banner. At
// 1920x886 the touch layout (placed from the top-left corner in 16:9 units) used to cut JUMP and KNIFE off
// at the bottom and put the stick under the health read-out; on 21:9 part of it was off the screen.
TEST(GameplayHud, EveryScreenShapeKeepsTheHudInsideTheSafeAreaApartAndClearOfTheBanner) {
    struct Shape {
        const char* name;
        ivec2 size;
        SafeInsets insets;
    };
    // The order matters: the story part at the end picks entries 3, 6 and 7 by index, which are
    // 21:9, the notch and the status bar. Add new shapes after the last one.
    const Shape shapes[] = {
        {"16:9", {1280, 720}, {}},           {"19.5:9", {2340, 1080}, {}},        {"20:9", {2400, 1080}, {}},
        {"21:9", {2520, 1080}, {}},          {"1920x886", {1920, 886}, {}},       {"4:3", {2048, 1536}, {}},
        {"20:9 notch and bar", {2400, 1080}, {100, 0, 100, 50}}, {"4:3 status bar", {2048, 1536}, {0, 48, 0, 30}},
    };
    using Box = ScreenRect;
    // Allows half a pixel on each side, since scaled layouts do not land on whole pixels.
    const auto inside = [](const Box& r, const Box& frame) {
        return r.x >= frame.x - 0.5f && r.y >= frame.y - 0.5f && r.x + r.width <= frame.x + frame.width + 0.5f &&
               r.y + r.height <= frame.y + frame.height + 0.5f;
    };
    // Boxes have to share more than half a pixel in both directions. With one ending at x = 100
    // and the next starting there, 100 < 99.5 is false and they count as apart.
    const auto overlap = [](const Box& a, const Box& b) {
        return a.x < b.x + b.width - 0.5f && b.x < a.x + a.width - 0.5f && a.y < b.y + b.height - 0.5f &&
               b.y < a.y + a.height - 0.5f;
    };
    // Clamping the centre to the box gives the point of the box nearest to it. A centre inside the
    // box is its own nearest point, with distance 0, and therefore counts as a hit.
    const auto circleHits = [](vec2 c, float r, const Box& b) {
        const vec2 nearest = glm::clamp(c, b.min(), b.max());
        return glm::length(c - nearest) < r - 0.5f;
    };
    for (const int mode : {0, 1}) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(testing::Message() << shape.name << (mode == 0 ? " survival" : " versus"));
            HudScene s(mode);
            auto app = std::make_shared<HeadlessServices>();
            app->setScreenSize(shape.size);
            app->setSafeAreaInsets(shape.insets);
            // The screen is exchanged after the HUD has been built, so the layout has to follow
            // the new size and insets in the next frames.
            s.world.setApp(app);
            s.frames(2);
            ASSERT_TRUE(s.tap(hud::kPlayButton));
            // Makes the world treat touch as the input in use; the touch controls are expected to
            // be shown below.
            s.world.input().setTouchInUse(true);
            // Fills the HUD as far as it goes: more fighters than the board lists, four long kill
            // messages and a status line. An empty HUD would pass the overlap checks too easily.
            for (int i = 0; i < 8; ++i) s.gsm().PlayerActivated(s.world.createObject("Bot " + std::to_string(i)));
            for (int i = 0; i < 4; ++i) KillFeed::instance->Add("Commander Longname " + std::to_string(i) + " is killed by Ace", i % 2 == 0);
            s.gsm().SetStateText("Reaper 4 is killed by Havoc 3");
            s.frames(3);

            // Converts canvas units to screen pixels; the boxes below are all in pixels.
            const float scale = s.built.canvas->getComponent<Canvas>()->scaleFactor();
            const SafeInsets& in = shape.insets;
            // The screen less its insets: 2400x1080 with 100 at left and right and 50 at the
            // bottom leaves 2200x1030.
            const Box safe{in.left, in.top, static_cast<float>(shape.size.x) - in.left - in.right,
                           static_cast<float>(shape.size.y) - in.top - in.bottom};
            // The banner is 640x100 canvas units, centred at the top of the full screen and not of
            // the safe area. With a scale of 1 on 1280 pixels it covers x from 320 to 960.
            const Box banner{(static_cast<float>(shape.size.x) - 640 * scale) * 0.5f, 0, 640 * scale, 100 * scale};
            std::vector<std::pair<std::string, Box>> hudBoxes;
            for (const char* name : {"TimeBar", "KilledBar", "LeaderBoard", "StatePill", "KillFeedRow0", "KillFeedRow1",
                                     "KillFeedRow2", "KillFeedRow3", hud::kPauseButton}) {
                // Parts that the mode hides are skipped, for a hidden box cannot be in the way.
                GameObject* g = s.find(name);
                if (g && g->activeInHierarchy()) hudBoxes.emplace_back(name, g->getComponent<UiRect>()->screenRect());
            }
            // Keeps the loops below from passing on an almost empty list. Versus hides the clock
            // and the kill counter, which leaves seven of the nine names.
            EXPECT_GE(hudBoxes.size(), 7u);
            // Beside each other where the screen is 16:9 or wider; the kill counter goes under the clock
            // only where the banner leaves no room (4:3).
            if (mode == 0 && shape.size.x * 9 >= shape.size.y * 16)
                EXPECT_FLOAT_EQ(s.find("KilledBar")->getComponent<UiRect>()->screenRect().y,
                                s.find("TimeBar")->getComponent<UiRect>()->screenRect().y);
            for (size_t i = 0; i < hudBoxes.size(); ++i) {
                EXPECT_TRUE(inside(hudBoxes[i].second, safe)) << hudBoxes[i].first << " leaves the safe area";
                EXPECT_FALSE(overlap(hudBoxes[i].second, banner)) << hudBoxes[i].first << " is under the banner";
                // Starting at i + 1 compares each pair once and no box with itself.
                for (size_t j = i + 1; j < hudBoxes.size(); ++j)
                    EXPECT_FALSE(overlap(hudBoxes[i].second, hudBoxes[j].second)) << hudBoxes[i].first << " on " << hudBoxes[j].first;
            }
            // The player's own read-outs: 200x58 in the bottom corners of the safe area, 16 and 14 in.
            const Box health{safe.x + 16 * scale, safe.y + safe.height - 72 * scale, 200 * scale, 58 * scale};
            // 216 is the width of 200 plus the margin of 16, as 72 above is the height of 58 plus
            // 14. On 1280x720 with a scale of 1 the ammo box runs from x = 1064 to 1264 and from y
            // = 648 to 706.
            const Box ammo{safe.x + safe.width - 216 * scale, health.y, 200 * scale, 58 * scale};
            // These two join the list after the box checks have run, so they are compared only
            // with the touch controls below.
            hudBoxes.emplace_back("HP", health);
            hudBoxes.emplace_back("ammo", ammo);

            TouchControls* touch = s.built.canvas->getComponent<TouchControls>();
            ASSERT_TRUE(touch->enabled());
            // The controls must really be on screen, or the positions read next would prove
            // nothing.
            ASSERT_TRUE(touch->device()->shown());
            const TouchLayout& layout = touch->device()->layout();
            // The positions after fitting to the screen, in canvas units, so they are multiplied
            // by the scale like the radii. Entry i belongs to button i of the layout.
            const TouchLayout::Placed at = touch->device()->placed();
            std::vector<std::tuple<std::string, vec2, float>> circles{{"stick", at.stickCenter * scale, layout.stickRadius * scale}};
            for (size_t i = 0; i < layout.buttons.size(); ++i)
                circles.emplace_back(layout.buttons[i].label, at.buttons[i] * scale, layout.buttons[i].radius * scale);
            EXPECT_NE(layout.button(GameAction::Aim), nullptr);
            for (size_t i = 0; i < circles.size(); ++i) {
                const auto& [name, c, r] = circles[i];
                // A circle lies inside the frame exactly when the square around it does.
                EXPECT_TRUE(inside({c.x - r, c.y - r, 2 * r, 2 * r}, safe)) << name << " leaves the safe area";
                for (const auto& [boxName, box] : hudBoxes) EXPECT_FALSE(circleHits(c, r, box)) << name << " on " << boxName;
                EXPECT_FALSE(circleHits(c, r, banner)) << name << " under the banner";
                // Two circles are apart when their centres are at least the sum of their radii
                // away from each other, less the half pixel allowed everywhere here.
                for (size_t j = i + 1; j < circles.size(); ++j)
                    EXPECT_GE(glm::length(c - std::get<1>(circles[j])), r + std::get<2>(circles[j]) - 0.5f)
                        << name << " on " << std::get<0>(circles[j]);
            }

            // The cards: inside the safe area, below the banner, their buttons reachable by a finger.
            ASSERT_TRUE(s.tap(hud::kPauseButton));
            for (const char* button : {hud::kResumeButton, hud::kPauseMenuButton, "HudPauseRetryButton"})
                EXPECT_TRUE(s.tapPoint(button)) << button;
            const Box pauseCard = s.find(hud::kPauseScreen)->transform().find("Safe/BelowBanner/Card")->gameObject()
                                      .getComponent<UiRect>()->screenRect();
            EXPECT_TRUE(inside(pauseCard, safe));
            EXPECT_FALSE(overlap(pauseCard, banner));
            // The pause menu is left before the results are called up, so that its veil does not
            // lie over the second card.
            ASSERT_TRUE(s.tap(hud::kResumeButton));
            s.gsm().FinishedSurvivalMode(0);
            s.frames(2);
            const Box resultsCard = s.find(hud::kSurvivalResultScreen)->transform().find("Safe/BelowBanner/Card")->gameObject()
                                        .getComponent<UiRect>()->screenRect();
            EXPECT_TRUE(inside(resultsCard, safe));
            EXPECT_FALSE(overlap(resultsCard, banner));
            EXPECT_TRUE(s.tapPoint(hud::kResultsMenuButton));
        }
    }
    // A story level's taller pause card (with its skip offer) and its mission-complete card.
    for (const Shape& shape : {shapes[3], shapes[6], shapes[7]}) {
        SCOPED_TRACE(testing::Message() << shape.name << " story");
        HudScene s(0, true);
        auto app = std::make_shared<HeadlessServices>();
        app->setScreenSize(shape.size);
        app->setSafeAreaInsets(shape.insets);
        s.world.setApp(app);
        // No skip was offered before this call, so it reveals the play button, which a story level
        // keeps hidden until then.
        s.gsm().CutSceneCompleted();
        s.frames(2);
        ASSERT_TRUE(s.tap(hud::kPlayButton));
        ASSERT_TRUE(s.tap(hud::kPauseButton));
        // This offer belongs to the story build and makes its pause card taller than the one
        // measured above.
        EXPECT_TRUE(s.tapPoint("HudPauseSkipLevel"));
        const float scale = s.built.canvas->getComponent<Canvas>()->scaleFactor();
        const Box banner{(static_cast<float>(shape.size.x) - 640 * scale) * 0.5f, 0, 640 * scale, 100 * scale};
        const SafeInsets& in = shape.insets;
        const Box safe{in.left, in.top, static_cast<float>(shape.size.x) - in.left - in.right,
                       static_cast<float>(shape.size.y) - in.top - in.bottom};
        for (const char* screen : {hud::kPauseScreen, hud::kLevelCompletedScreen}) {
            // The second round has to leave the pause menu and complete the level before its card
            // exists on the screen. The names are compared as strings, since comparing the two
            // pointers would not compare the text.
            if (screen == std::string(hud::kLevelCompletedScreen)) {
                ASSERT_TRUE(s.tap(hud::kResumeButton));
                s.gsm().LevelCompleted(0);
                s.frames(2);
            }
            const Box card = s.find(screen)->transform().find("Safe/BelowBanner/Card")->gameObject().getComponent<UiRect>()->screenRect();
            EXPECT_TRUE(inside(card, safe)) << screen;
            EXPECT_FALSE(overlap(card, banner)) << screen;
        }
        // The loop ended with the mission-complete card open, so its four buttons can be tried
        // here.
        for (const char* button : {hud::kLevelNextButton, hud::kLevelsButton, hud::kLevelMenuButton, hud::kDoubleRewardButton})
            EXPECT_TRUE(s.tapPoint(button)) << button;
    }
}

// A desktop click on the pause button (or any control of the cards) is the button's alone: the game's
// fire button stays up, so the gun does not fire with it. It used to fire on every click, paused or not.
TEST(GameplayHud, AClickOnTheHudNeverPressesTheGamesFireButton) {
    HudScene s(0);
    ASSERT_TRUE(s.tap(hud::kPlayButton));
    const Input& in = s.world.input();
    // Holds the mouse down at a spot for three frames and tells whether the game saw its fire
    // button in any of them. The click is sent both as a pointer event for the UI and as a mouse
    // button for the game, because a desktop click arrives as both.
    const auto clickHolds = [&s, &in](vec2 at) {
        bool fired = false;
        s.finger->setMousePosition(at);
        s.finger->pointer(0, PointerEvent::Phase::Down, at);
        s.finger->setMouseButton(0, true);
        for (int i = 0; i < 3; ++i) {
            s.world.step(1 / 60.f);
            // Collected over all the frames, so a press that shows up in just one of them is still
            // caught.
            fired = fired || in.getButton("Fire1");
        }
        s.finger->pointer(0, PointerEvent::Phase::Up, at);
        s.finger->setMouseButton(0, false);
        // Run after the release, so that the button's action has taken effect when the caller
        // looks at the screen.
        s.frames(2);
        return fired;
    };
    const std::optional<vec2> pause = s.tapPoint(hud::kPauseButton);
    // The optional is dereferenced on the next line, so an unreachable button has to stop the test
    // here.
    ASSERT_TRUE(pause);
    EXPECT_FALSE(clickHolds(*pause));
    EXPECT_TRUE(s.shown(hud::kPauseScreen)) << "the click paused the match";
    const std::optional<vec2> resume = s.tapPoint(hud::kResumeButton);
    ASSERT_TRUE(resume);
    // This click ends the pause, so it also covers the moment in which the game begins to take
    // input again.
    EXPECT_FALSE(clickHolds(*resume));
    EXPECT_FALSE(s.shown(hud::kPauseScreen));
    // A click on the world is the game's.
    EXPECT_TRUE(clickHolds({640, 420}));
}
