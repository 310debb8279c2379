// The story scenes played headless from the level the profile names: the intro, the objective screen's
// buttons tapped like a finger would, the enemies taken down, and what the results do to the profile.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>

#include "content/scenes/gameplay_hud.hpp"
#include "content/scenes/menu_scenes.hpp"
#include "content/scenes/story_levels.hpp"
#include "engine/input/input.hpp"
#include "engine/sdk/ads_display.hpp"
#include "engine/sdk/ads_video.hpp"
#include "game/ads/AdsManager.hpp"
#include "engine/platform/services.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/menus/LevelSelect.hpp"
#include "game/gameplay/SCLevel01.hpp"
#include "game/gameplay/SlowMotionAbility.hpp"
#include "game/gameplay/StoryMission.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/probe.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
namespace hud = zen::content::hud;
using P = PlayerPrefsManager;

namespace {

// Drives a story level one fixed step at a time and compares the screens, the enemies and the
// stored profile before and after. The profile is written first and the scene loaded second,
// because the level is chosen from what the profile holds. From then on a test acts through taps
// and through damage dealt straight to the fighters, stepping frames so that each act can take
// effect. The preference store is shared by the whole process, so one scene lives at a time: the
// destructor takes its store away before a loop builds the next. The last two tests use a menus
// world instead.
struct StoryScene {
    World world;
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    std::shared_ptr<ScriptedDevice> finger = std::make_shared<ScriptedDevice>();
    int menusLoaded = 0;

    StoryScene(int line, int current, int unlocked, int gameMode = 0) {
        PlayerPrefs::setStore(store);
        P::SetGameMode(gameMode);
        P::SetPlayerName("Ace");
        P::SetSMap(line);
        if (line == 1) {
            P::SetCurrentLevelOfStoryOne(current);
            P::SetLevelsOfStory_One(unlocked);
        } else {
            P::SetCurrentLevelOfStoryTwo(current);
            P::SetLevelsOfStory_Two(unlocked);
        }
        // A static counter outlives the world, so it is set again here to keep one case from
        // handing its count to the next.
        GameStateManager::rateScreenCounter = 1;
        world.random().setSeed(7);
        world.input().addDevice(finger);
        world.registerScene({"Menus", 1, {[this](Scene& s) {
                                 ++menusLoaded;
                                 s.createObject("MenuRoot");
                             }}});
        world.registerScene(content::storyOneScene());
        world.registerScene(content::storyTwoScene());
        // A fatal assertion cannot be used in a constructor, so a failed load is recorded and the
        // test still goes on.
        EXPECT_TRUE(world.loadScene(line == 1 ? "StoryOne_Levels" : "StoryTwo_Levels"));
        frames(2);
    }
    ~StoryScene() { PlayerPrefs::setStore(nullptr); }

    void frames(int n) { test::run(world, n); }
    // Adding a half rounds to the nearest frame, so a product that lands just under a whole number
    // loses none: 2.5 seconds gives 150 frames and 3.2 gives 192.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    GameObject* find(const char* name) { return world.activeScene().findInScene(name); }
    bool shown(const char* name) {
        // A missing object and an inactive one both count as not shown, so screens that are built
        // late can be asked about early.
        GameObject* g = find(name);
        return g && g->activeInHierarchy();
    }
    // Both accessors dereference what they find without a check, so they are for use while a level
    // scene is loaded.
    GameStateManager& gsm() { return *GameStateManager::instance; }
    StoryMission& mission() { return *world.findObjectOfType<StoryMission>(); }

    // Taps the middle of `name` if a finger there reaches it.
    bool tap(const char* name) { return tap(find(name)); }
    // Returns false and sends nothing when the object is missing or hidden, lacks a rect or a
    // handler, or when another handler lies over its centre. A button under a popup therefore
    // cannot be tapped until the popup is closed. The three frames let the tap take effect before
    // the caller looks.
    bool tap(GameObject* g) {
        if (!g || !g->activeInHierarchy()) return false;
        const UiRect* rect = g->getComponent<UiRect>();
        const PointerHandler* handler = g->getComponent<PointerHandler>();
        if (!rect || !handler) return false;
        const vec2 centre = rect->screenRect().center();
        if (world.system<UiSystem>()->handlerAt(centre) != handler) return false;
        finger->tap(centre);
        frames(3);
        return true;
    }
    // Waits (at most `limit` seconds) until `name` shows.
    bool waitFor(const char* name, double limit) {
        // The check comes before the step, so a name already showing costs no frames. The limit is
        // counted in steps whatever the time scale: 10 seconds is at most 600 frames, with a last
        // look after the final one.
        for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
            if (shown(name)) return true;
            frames(1);
        }
        return shown(name);
    }
    // Skips the intro and starts play from the objective screen.
    void skipToPlay() {
        // The order matters, as the play button is expected only once the intro is over. A fatal
        // assertion in here leaves just this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(waitFor(hud::kSkipButton, 2));
        ASSERT_TRUE(tap(hud::kSkipButton));
        ASSERT_TRUE(waitFor(hud::kPlayButton, 1));
        ASSERT_TRUE(tap(hud::kPlayButton));
        frames(2);
        ASSERT_TRUE(mission().isPlaying());
    }
    // The default of 1 << 20 (1,048,576) stands for everyone. The blows are dealt in the name of
    // the profile's player, so that the kills are credited to them. The result counts enemies
    // struck, without checking that they died.
    int killEnemies(int count = 1 << 20) {
        int killed = 0;
        for (dummyAi* e : world.findObjectsOfType<dummyAi>()) {
            if (killed == count) break;
            e->ApplyDamage(100000, "Ace", "Body");
            ++killed;
        }
        return killed;
    }
};

// Each line starts at level 1 with only that level unlocked, so a win is at the frontier and must
// raise the unlocked count from 1 to 2. The intro is left to run out here, which the tests that
// call skipToPlay do not cover.
TEST(StoryLevels, TheFirstLevelOfEachLineIntroducesItselfAndAWinUnlocksTheNext) {
    for (int line : {1, 2}) {
        SCOPED_TRACE(line == 1 ? "story one" : "story two");
        StoryScene s(line, 1, 1);
        StoryMission& mission = s.mission();
        const size_t enemies = mission.posts.size();
        ASSERT_GT(enemies, 0u);
        // The expected pay is summed from the level's own posts, so changing a bounty in the level
        // data does not break the test.
        int bounty = 0;
        for (const auto& post : mission.posts) bounty += post.bounty;

        // The intro: the objective screen over a camera that turns from one point of interest to the next;
        // nobody is fighting yet and the player is not in.
        EXPECT_TRUE(s.shown(hud::kObjectiveScreen));
        EXPECT_FALSE(s.shown(hud::kPlayButton));
        // The player's controls come into being only once play starts, so finding any during the
        // intro would mean the level began too early.
        EXPECT_EQ(s.world.findObjectOfType<characterControls>(), nullptr);
        ASSERT_TRUE(s.waitFor(hud::kSkipButton, 2));
        SCLevel01* cam = s.world.findObjectOfType<SCLevel01>();
        ASSERT_NE(cam, nullptr);
        // These 150 frames must be enough for the camera to leave its first point, which has index
        // 0.
        s.seconds(2.5);
        EXPECT_GE(cam->currentIndex(), 1);
        for (botAi* bot : s.world.findObjectsOfType<botAi>()) EXPECT_FALSE(bot->isActiveAndEnabled());
        ASSERT_TRUE(s.waitFor(hud::kPlayButton, 12));  // the intro ends by itself
        EXPECT_FALSE(s.shown(hud::kSkipButton));

        ASSERT_TRUE(s.tap(hud::kPlayButton));
        s.frames(2);
        ASSERT_TRUE(mission.isPlaying());
        GameObject* player = mission.playerObject();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->name(), "Ace");
        EXPECT_TRUE(s.shown(hud::kGameplayScreen));
        EXPECT_TRUE(s.shown(content::story::kSlowMotionButton));
        EXPECT_EQ(s.find(content::story::kGoalText)->getComponent<Text>()->text,
                  "ENEMIES LEFT " + std::to_string(enemies));

        // The slow-motion button slows the game and then needs its recharge.
        ASSERT_TRUE(s.tap(content::story::kSlowMotionButton));
        EXPECT_FLOAT_EQ(s.world.time().timeScale, SlowMotionAbility::kSlowTimeScale);
        EXPECT_FALSE(s.find(content::story::kSlowMotionButton)->getComponent<Button>()->interactable);

        EXPECT_EQ(s.killEnemies(), static_cast<int>(enemies));
        ASSERT_TRUE(s.waitFor(hud::kLevelCompletedScreen, 10));
        // The store began empty, so the balance is exactly what this win paid: a base of 100 plus
        // the bounties. Bounties of 30 in total would make it 130.
        EXPECT_EQ(P::GetCash(), 100 + bounty);
        EXPECT_EQ(line == 1 ? P::GetLevelsOfStory_One() : P::GetLevelsOfStory_Two(), 2);
        EXPECT_EQ(line == 1 ? P::GetLevelsOfStory_Two() : P::GetLevelsOfStory_One(), 0);  // the other line untouched

        ASSERT_TRUE(s.tap(hud::kLevelNextButton));
        s.frames(2);
        EXPECT_EQ(s.menusLoaded, 1);
        EXPECT_EQ(line == 1 ? P::GetCurrentLevelOfStoryOne() : P::GetCurrentLevelOfStoryTwo(), 2);
        // The value is 3 when a won level is left by its next button, and 0 when a lost one is
        // left by the menu button, as the lost-level test checks.
        EXPECT_EQ(P::GetNext(), 3);
        // Slow motion was started during this level and must not follow the player into the menus.
        EXPECT_EQ(s.world.time().timeScale, 1.0f);
    }
}

// Level 2 is played with 3 already unlocked. The win is paid in full, but the unlocked count stays
// at 3 because the level finished lies behind the frontier.
TEST(StoryLevels, ReplayingAnEarlierLevelPaysButUnlocksNothing) {
    StoryScene s(1, 2, 3);
    int bounty = 0;
    for (const auto& post : s.mission().posts) bounty += post.bounty;
    // With no bounty, the cash checks below could not tell the extra pay from the base of 100.
    EXPECT_GT(bounty, 0);  // level 2 of story one pays extra cash
    s.skipToPlay();
    s.killEnemies();
    ASSERT_TRUE(s.waitFor(hud::kLevelCompletedScreen, 10));
    EXPECT_EQ(P::GetCash(), 100 + bounty);
    // This field holds the bounties alone; the base of 100 is not part of it.
    EXPECT_EQ(s.gsm().cashForCurrentLevel, bounty);
    EXPECT_EQ(P::GetLevelsOfStory_One(), 3);
}

// The stored game mode picks the formula for the reward even though a story level is being played.
// With two kills, mode 0 pays the whole seconds survived plus 20 a kill, so 3.4 seconds gives 3 +
// 40 = 43. Mode 1 pays 30 a kill, so 60.
TEST(StoryLevels, ALostLevelPaysTheDeathsRewardAndUnlocksNothing) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "survival mode stored" : "versus mode stored");
        StoryScene s(1, 1, 1, mode);
        s.skipToPlay();
        s.seconds(3.2);
        // Two kills must leave the level unfinished, or the completed screen would come up in
        // place of the results. The level therefore needs more than two enemies.
        s.killEnemies(2);
        s.frames(2);
        GameObject* player = s.mission().playerObject();
        ASSERT_NE(player, nullptr);
        player->getComponent<characterControls>()->ApplyDamage(100000, "Viper", "Body");
        ASSERT_TRUE(s.waitFor(hud::kSurvivalResultScreen, 4));
        EXPECT_FALSE(s.shown(hud::kLevelCompletedScreen));
        const int expected = mode == 0 ? static_cast<int>(s.gsm().survivalTimeCounter) + 20 * s.gsm().killCounter
                                       : 30 * s.gsm().killReward;
        EXPECT_EQ(mode == 0 ? s.gsm().killCounter : s.gsm().killReward, 2);
        // The floor of 40 is the two kills at 20 each with no seconds added; it shows that the
        // kills were really paid and that the comparison below is not between two zeros.
        EXPECT_GE(expected, 40);
        EXPECT_EQ(P::GetCash(), expected);
        EXPECT_EQ(P::GetLevelsOfStory_One(), 1);
        ASSERT_TRUE(s.tap(hud::kResultsMenuButton));
        s.frames(2);
        EXPECT_EQ(s.menusLoaded, 1);
        EXPECT_EQ(P::GetNext(), 0);
    }
}

TEST(StoryLevels, AStoredLevelBeyondTheLineIsClampedToItsLast) {
    StoryScene s(2, 99, 10);
    // The expected level is read from the line's file, so the test still holds when levels are
    // added. It is recognised by its number of enemies, one post for each.
    const auto r = content::story::loadLineFile(content::mapPath("story_two"));
    ASSERT_TRUE(r);
    EXPECT_EQ(s.mission().posts.size(), r.line->levels.back().enemies.size());
    EXPECT_TRUE(s.shown(hud::kObjectiveScreen));
}

TEST(StoryLevels, TheSkipFromThePauseMenuIsARewardedVideosRewardAndNoVideoSkipsNothing) {
    // Says which of the two ad systems has a video to offer and whether it is watched to its end.
    enum class Video { None, DisplayWatched, VideoAdsWatched, VideoAdsSkipped };
    struct Case {
        const char* name;
        Video video;
        const char* message;
        bool skipped;
    };
    const Case cases[] = {
        {"no video anywhere", Video::None, "Video Failed to load", false},
        {"display-ads video watched", Video::DisplayWatched, "Level Completed !", true},
        {"video-ads video watched", Video::VideoAdsWatched, "Level Completed !", true},
        {"video-ads video skipped", Video::VideoAdsSkipped, "No video found! Try again later.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case keeps cash and unlocks from adding up. Level 3 is both
        // current and the last unlocked, so a granted skip must show as 4.
        StoryScene s(2, 3, 3);
        s.world.setApp(std::make_shared<HeadlessServices>());
        auto& display = s.world.ensureSystem<orbix::MobileAds>();
        auto& video = s.world.ensureSystem<vexel::Advertisement>();
        // A fill rate of 1 always yields a video and 0 never does, so each case has one possible
        // source or none. The settings are in place before the manager is created, so its requests
        // already meet them.
        display.settings.fillRate = c.video == Video::DisplayWatched ? 1.0f : 0.0f;
        video.settings.fillRate = c.video == Video::VideoAdsWatched || c.video == Video::VideoAdsSkipped ? 1.0f : 0.0f;
        for (auto* settings : {&display.settings.rewardedVideoSeconds, &video.settings.rewardedVideoSeconds}) *settings = 3;
        // Equal bounds make the delay a fixed 0.2 seconds, well within the one second allowed
        // below for loading.
        display.settings.minLatency = display.settings.maxLatency = 0.2f;
        video.settings.minLatency = video.settings.maxLatency = 0.2f;
        AdsManager* ads = nullptr;
        {
            World::ConstructionScope scope(s.world);
            ads = &s.world.createObject("AdsManager").addComponent<AdsManager>();
        }
        s.skipToPlay();
        s.seconds(1);  // the videos load meanwhile
        // The baseline is taken once play has begun, so the later comparison measures the skip
        // alone.
        const int cash = P::GetCash();

        ASSERT_TRUE(s.tap(hud::kPauseButton));
        ASSERT_TRUE(s.tap("HudPauseSkipLevel"));
        ASSERT_TRUE(s.tap(hud::kSkipLevelButton));
        EXPECT_EQ(P::GetCash(), cash) << "nothing is paid before the video has been watched";
        EXPECT_EQ(P::GetLevelsOfStory_Two(), 3);
        switch (c.video) {
            case Video::None: break;
            case Video::DisplayWatched:
                ASSERT_TRUE(ads->rewardBasedVideo && ads->rewardBasedVideo->isShowing());
                EXPECT_EQ(ads->orbixRewardPurpose, AdsManager::PurposeSkipLevel);
                // The video lasts 3 seconds, or 180 frames, and 192 are stepped, so it has been
                // watched in full before it is closed. It has to keep running although the game
                // beneath is paused.
                s.seconds(3.2);
                ads->rewardBasedVideo->screen().closeButton()->click();
                s.frames(3);
                break;
            case Video::VideoAdsWatched:
                ASSERT_TRUE(video.isShowing());
                s.seconds(3.2);
                video.screen().closeButton()->click();
                s.frames(3);
                break;
            // Skipped at once, long before its 3 seconds are up, so the video earns nothing.
            case Video::VideoAdsSkipped:
                ASSERT_TRUE(video.isShowing());
                video.screen().skipButton()->click();
                s.frames(3);
                break;
        }
        ASSERT_TRUE(s.shown(hud::kInfoScreen));
        EXPECT_EQ(s.gsm().infoDialoge->infoText->text, c.message);
        // A watched video pays and opens the next level as a completed level does; anything else, nothing.
        EXPECT_EQ(P::GetCash(), c.skipped ? cash + 100 + s.gsm().cashForCurrentLevel : cash);
        EXPECT_EQ(P::GetLevelsOfStory_Two(), c.skipped ? 4 : 3);
        EXPECT_EQ(P::GetLevelsOfStory_One(), 0);
        EXPECT_FALSE(ads->skipLevelReward);
        // A completed level shows its own ad over everything; a player closes it first.
        if (GameObject* ad = s.world.find("AdScreen")) {
            // The ad must go first because tap refuses a button that something else covers, and
            // the message's OK button lies beneath it.
            Transform* close = ad->transform().find("Close");
            ASSERT_NE(close, nullptr);
            ASSERT_TRUE(s.tap(&close->gameObject()));
        }
        EXPECT_EQ(s.world.find("AdScreen"), nullptr);
        // Closing the message leaves the results of the skipped level, or the game still paused.
        ASSERT_TRUE(s.tap(hud::kInfoOkButton));
        EXPECT_EQ(s.shown(hud::kLevelCompletedScreen), c.skipped);
        EXPECT_EQ(s.shown(hud::kPauseScreen), !c.skipped);
        // A video cut short leaves the offer up, to watch one to the end; no video at all takes it away.
        EXPECT_EQ(s.shown("HudSkipLevelOffer"), c.video == Video::VideoAdsSkipped);
    }
}

// A card's name and blurb together must use at least one word of their own world's name and none
// of the other's. The two names must therefore have no word in common.
TEST(StoryLevels, EachLinesCardInTheLevelSelectionSpeaksOfItsOwnWorld) {
    // The words of a world's name ("Harbour District"), in lower case.
    const auto wordsOf = [](const std::string& name) {
        std::vector<std::string> out;
        std::string word;
        // The added space closes the last word, so it is stored by the same branch as the others.
        // Anything but a letter separates words: "Dock 7-East" gives "dock" and "east".
        for (const char c : name + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else if (!word.empty()) {
                out.push_back(word);
                word.clear();
            }
        }
        return out;
    };
    const auto lineOne = content::story::loadLineFile(content::mapPath("story_one"));
    const auto lineTwo = content::story::loadLineFile(content::mapPath("story_two"));
    ASSERT_TRUE(lineOne && lineTwo);
    const std::vector<std::string> worlds[2] = {wordsOf(lineOne.line->world.name), wordsOf(lineTwo.line->world.name)};

    test::MenusWorld m;
    registerMenusScene(m.world);
    ASSERT_TRUE(m.world.loadScene("Menus"));
    m.frames(2);
    GameObject* screen = m.world.activeScene().findInScene("LevelSelection");
    ASSERT_NE(screen, nullptr);
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE("line " + std::to_string(line + 1));
        std::string words;
        // The space put before each part keeps the end of the name from running into the start of
        // the blurb.
        for (const char* part : {"Name", "Blurb"}) {
            Transform* t = screen->transform().find("ModePage/Story" + std::to_string(line + 1) + "/" + part);
            ASSERT_NE(t, nullptr) << part;
            words += " " + t->gameObject().getComponent<Text>()->text;
        }
        for (char& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Matches anywhere in the text, so a word also counts when it is part of a longer one:
        // "port" is found in "airport".
        const auto mentions = [&words](const std::vector<std::string>& world) {
            for (const std::string& w : world)
                if (words.find(w) != std::string::npos) return true;
            return false;
        };
        EXPECT_TRUE(mentions(worlds[line])) << words;
        EXPECT_FALSE(mentions(worlds[1 - line])) << words;
    }
}

TEST(StoryLevels, TheObjectiveScreenTypesTheBriefingOfALevelTheMenusLoadedBehindThem) {
    // Loaded behind the menus, the level's screens exist a while before they show; long frames (a slow
    // phone) make that while longer than the typer's start delay.
    test::MenusWorld m;
    m.world.ensureSystem<UiSystem>();
    registerMenusScene(m.world);
    m.world.registerScene(content::storyTwoScene());
    P::SetSMap(2);
    // Nine levels are unlocked so that the ninth may be loaded.
    P::SetLevelsOfStory_Two(9);
    ASSERT_TRUE(m.world.loadScene("Menus"));
    m.frames(2);
    // The argument lets the search reach inactive objects, as the level selection may be hidden at
    // first; it is then activated before it is asked to load.
    LevelSelect* levels = m.world.findObjectOfType<LevelSelect>(true);
    ASSERT_NE(levels, nullptr);
    levels->gameObject().setActive(true);
    m.frames(2);
    levels->LoadLevel(9);
    // Steps of 1/15 second are four times the usual length. The loop stops as soon as the level is
    // the active scene, or after 300 steps, which is 20 seconds.
    for (int i = 0; i < 300 && m.world.activeScene().name() != "StoryTwo_Levels"; ++i) test::run(m.world, 1, 1.0f / 15.0f);
    ASSERT_EQ(m.world.activeScene().name(), "StoryTwo_Levels");
    // About 13 seconds, so that the typer can reach the end of the briefing.
    test::run(m.world, 200, 1.0f / 15.0f);
    GameObject* screen = m.world.activeScene().findInScene(hud::kObjectiveScreen);
    ASSERT_TRUE(screen && screen->activeInHierarchy());
    Transform* objective = screen->transform().find("Safe/Card/Body/Objective");
    ASSERT_NE(objective, nullptr);
    // Levels count from 1 and the objectives from 0, so level 9 has entry 8. Comparing the whole
    // text catches a briefing that lost its beginning as well as one that never finished.
    EXPECT_EQ(objective->gameObject().getComponent<Text>()->text, GameData::shared().levelObjectives_StoryTwo[8]);
}

}  // namespace

