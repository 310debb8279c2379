// A match reads the game mode once. Another copy of the game that writes the profile's GameMode while a
// survival match runs (its menu starting versus, say) changes nothing in that match: opponents still
// report to the survival spawner, the player's kills still count, and the finish pays survival's rules.
#include <gtest/gtest.h>

#include "game/opponents/dummyAi.hpp"
#include "scenario/gameplay_fixture.hpp"

using namespace zen;
using namespace zen::test;
using P = PlayerPrefsManager;

TEST(ProfileMatchMode, ASurvivalMatchStaysSurvivalWhenTheProfilesModeChangesUnderIt) {
    GameplayScene s(0);
    s.world.step(1 / 60.f);
    s.gsm->OkButton();
    s.seconds(1);
    const size_t crowd = s.survival->activeBots.size();
    ASSERT_GT(crowd, 0u);

    P::SetGameMode(1);  // what a second game's menu writes

    GameObject& zed = s.world.createObject("Zed");
    dummyAi& ai = zed.addComponent<dummyAi>();
    ASSERT_EQ(s.survival->activeBots.size(), crowd + 1) << "a new opponent did not register with survival";
    ai.ApplyDamage(1000, "Ace", "Body");
    s.world.step(1 / 60.f);
    EXPECT_EQ(s.gsm->killCounter, 1) << "the player's kill was scored by versus rules";
    EXPECT_EQ(s.gsm->killedText->text, "1");
    EXPECT_EQ(s.survival->activeBots.size(), crowd) << "the survival spawner was not told of the death";

    s.seconds(20);
    s.gsm->FinishedSurvivalMode(2);
    s.gsm->HowMuchPlayerKilled(1);
    s.seconds(2.1);
    EXPECT_EQ(s.gsm->survivalKillText->text, "1") << "the match finished as versus";
    EXPECT_EQ(P::GetCash(), std::stoi(s.gsm->surviedText->text) + 20);
}
