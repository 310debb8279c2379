// A story level drawn offscreen as the player sees it: the intro behind the objective screen, play with the
// level's enemies and HUD, and the results. Each picture must show the world and text; they are written to
// disk ($ZENTRA_RENDER_OUT, else the temp folder) for looking at.
#include <gtest/gtest.h>

#include "content/scenes/gameplay_hud.hpp"
#include "content/scenes/menu_scenes.hpp"
#include "content/scenes/story_levels.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/StoryMission.hpp"
#include "game/opponents/dummyAi.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/picture.hpp"

using namespace zen;
namespace hud = zen::content::hud;
using P = PlayerPrefsManager;

namespace {

class StoryPicture : public test::OffscreenTest {
protected:
    void SetUp() override {
        if (!open({800, 450})) GTEST_SKIP() << "no GL context here";
        m->world.random().setSeed(11);
        P::SetPlayerName("Ace");
        P::SetGameMode(0);
        GameStateManager::rateScreenCounter = 1;
    }

    void load(int line, int level) {
        P::SetSMap(line);
        if (line == 1) {
            P::SetCurrentLevelOfStoryOne(level);
            P::SetLevelsOfStory_One(level);
        } else {
            P::SetCurrentLevelOfStoryTwo(level);
            P::SetLevelsOfStory_Two(level);
        }
        m->world.registerScene(content::storyOneScene());
        m->world.registerScene(content::storyTwoScene());
        ASSERT_TRUE(m->world.loadScene(line == 1 ? "StoryOne_Levels" : "StoryTwo_Levels"));
        frames(2);
        ASSERT_NE(GameStateManager::instance.get(), nullptr);
    }
    GameStateManager& gsm() { return *GameStateManager::instance; }
    StoryMission& mission() { return *m->world.findObjectOfType<StoryMission>(); }

    // Checks the last frame shows a world and text, and keeps it on disk.
    void shoot(const std::string& name, size_t minColours = 150) {
        frames(1);
        test::Picture p;
        ASSERT_TRUE(p.read(m->world));
        const auto lightText = [](glm::ivec3 c) { return c.r > 235 && c.g > 235 && c.b > 235; };
        EXPECT_GT(p.colours(37), minColours) << name << " looks flat";
        EXPECT_GT(p.countEvery(37, lightText), 20) << name << " shows no text";
        EXPECT_TRUE(p.save(name, "zentra_story"));
    }
};

TEST_F(StoryPicture, IntroPlayAndResultsOfTheFirstCityLevel) {
    load(1, 1);
    frames(45, 1.0f / 20.0f);  // over two seconds into the intro
    shoot("story_one_intro");
    gsm().SkipCutScene();
    frames(1);
    gsm().OkButton();
    frames(50, 1.0f / 20.0f);  // the enemies wake and come on
    ASSERT_TRUE(mission().isPlaying());
    shoot("story_one_play");
    for (dummyAi* e : m->world.findObjectsOfType<dummyAi>()) e->ApplyDamage(100000, "Ace", "Body");
    frames(60, 1.0f / 20.0f);
    ASSERT_TRUE(gsm().levelCompletedScreen->activeInHierarchy());
    shoot("story_one_results", 60);  // a dialog over the dimmed scene
}

TEST_F(StoryPicture, PlayInTheDesertWithTheSurvivorsBar) {
    load(2, 4);
    gsm().OkButton();
    frames(36, 1.0f / 18.0f);
    ASSERT_TRUE(mission().isPlaying());
    EXPECT_TRUE(m->world.activeScene().findInScene(content::story::kAllyBar)->activeInHierarchy());
    shoot("story_two_play");
}

// A line-two level entered as a player enters it, on a 20:9 phone: the level's briefing in the menus, then
// the objective screen over the level's intro, each with the objective typed out in full.
class StoryPhonePicture : public test::OffscreenTest {
protected:
    void SetUp() override {
        if (!open({1200, 540})) GTEST_SKIP() << "no GL context here";
        m->world.random().setSeed(5);
        m->world.ensureSystem<UiSystem>();
        P::SetPlayerName("Ace");
        P::SetIsPlayerNameSet(P::FlagYes);
        P::SetGameDifficulty(1);
        P::SetGameMode(0);
        P::SetSMap(2);
        P::SetLevelsOfStory_Two(9);
        GameStateManager::rateScreenCounter = 1;
    }
    GameObject* find(const char* name) { return m->world.activeScene().findInScene(name); }
    Text* textAt(const char* root, const char* path) {
        GameObject* r = find(root);
        Transform* t = r ? r->transform().find(path) : nullptr;
        return t ? t->gameObject().getComponent<Text>() : nullptr;
    }
    void click(const char* root, const char* path) {
        GameObject* r = find(root);
        Transform* t = r ? r->transform().find(path) : nullptr;
        ASSERT_NE(t, nullptr) << root << "/" << path;
        Button* b = t->gameObject().getComponent<Button>();
        ASSERT_NE(b, nullptr);
        b->click();
    }
    void shoot(const std::string& name) {
        frames(1);
        test::Picture p;
        ASSERT_TRUE(p.read(m->world));
        EXPECT_GT(p.colours(37), 60u) << name << " looks flat";
        EXPECT_TRUE(p.save(name, "zentra_story"));
    }
};

TEST_F(StoryPhonePicture, LineTwoBriefingInTheMenusThenOnTheObjectiveScreen) {
    const std::string& objective = GameData::shared().levelObjectives_StoryTwo[8];
    registerMenusScene(m->world);
    m->world.registerScene(content::storyTwoScene());
    ASSERT_TRUE(m->world.loadScene("Menus"));
    frames(2);
    click("MainPanel", "Story");
    frames(10);
    click("LevelSelection", "StoryTwo/Level9");
    frames(200, 1.0f / 20.0f);  // ten seconds: the briefing is typed out, a letter a frame at most
    Text* brief = textAt("Briefing", "Card/Objective");
    ASSERT_NE(brief, nullptr);
    EXPECT_EQ(brief->text, objective);
    EXPECT_EQ(textAt("Briefing", "Card/Mission")->text, "Mission No. 9");
    shoot("story_two_briefing");

    click("Briefing", "Card/Start");
    for (int i = 0; i < 300 && m->world.activeScene().name() != "StoryTwo_Levels"; ++i) frames(1, 1.0f / 20.0f);
    ASSERT_EQ(m->world.activeScene().name(), "StoryTwo_Levels");
    frames(200, 1.0f / 20.0f);
    Text* typed = textAt(hud::kObjectiveScreen, "Safe/Card/Body/Objective");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text, objective);
    shoot("story_two_objective");
}

}  // namespace
