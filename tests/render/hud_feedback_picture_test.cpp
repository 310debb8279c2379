// The arena in play as the player sees it in a fight: arcs at the edge of the view towards the shots that
// just landed, and the feed of the last kills in the top right corner under the pause button. The picture is
// written to disk ($ZENTRA_RENDER_OUT, else the temp folder) for looking at.
#include <gtest/gtest.h>

#include "content/scenes/arena_builder.hpp"
#include "content/scenes/gameplay_hud.hpp"
#include "engine/ui/touch_controls.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/KillFeed.hpp"
#include "game/combat/SetName.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/player/DamageIndicator.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/picture.hpp"

using namespace zen;
using P = PlayerPrefsManager;
using zen::test::Picture;

namespace {

bool arcRed(glm::ivec3 c) { return c.r > 170 && c.g < 90 && c.b < 90; }
bool lightText(glm::ivec3 c) { return c.r > 225 && c.g > 225 && c.b > 225; }

class HudFeedbackPicture : public test::OffscreenTest {
protected:
    void SetUp() override {
        if (!open({1280, 720})) GTEST_SKIP() << "no GL context here";
        m->world.random().setSeed(5);
        P::SetPlayerName("Ace");
        P::SetGameMode(0);
        P::SetAmbientSound(P::FlagYes);
        GameStateManager::rateScreenCounter = 1;
    }
    Picture shoot(const std::string& name) {
        frames(1);
        Picture p;
        EXPECT_TRUE(p.read(m->world));
        EXPECT_TRUE(p.save(name, "zentra_hud"));
        return p;
    }
    // Opponents that stand where they are put: the picture shows the hits the test makes.
    void holdOpponents() {
        for (botAi* b : m->world.findObjectsOfType<botAi>()) b->setEnabled(false);
        for (zombieAi* z : m->world.findObjectsOfType<zombieAi>()) z->setEnabled(false);
    }
};

TEST_F(HudFeedbackPicture, ArenaInPlayWithHitArcsAndTheKillFeed) {
    m->world.registerScene(content::arenaScene());
    ASSERT_TRUE(m->world.loadScene("Arena"));
    frames(3);
    GameStateManager* gsm = GameStateManager::instance.get();
    ASSERT_NE(gsm, nullptr);
    gsm->OkButton();
    // The stick and buttons as a phone shows them after the first touch, to see the feed keeps clear of them.
    if (auto* touch = m->world.findObjectOfType<TouchControls>()) {
        touch->visibility = TouchControlsDevice::Visibility::Always;
        touch->setEnabled(false);
    }
    frames(14, 1.0f / 20.0f);  // the player is in, the first opponents have come
    holdOpponents();
    characterControls* player = m->world.findObjectOfType<characterControls>();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(KillFeed::instance.get(), nullptr);
    // The blood overlay has its own picture; here it would hide what this one is about.
    player->bloodyScreens.clear();
    const Picture calm = shoot("hud_feedback_calm");

    // Two soldiers open fire, one from the player's left and one from behind.
    const Transform& me = player->transform();
    const vec3 base = me.position() + vec3{0, OpponentTemplates::kBaseOffset - 1.0f, 0};
    std::vector<std::string> shooters;
    for (const vec3& at : {base - me.right() * 7.0f, base - me.forward() * 8.0f}) {
        GameObject& bot = m->world.instantiate(*OpponentTemplates::soldierBot(), at, math::identity);
        bot.getComponent<botAi>()->setEnabled(false);
        shooters.push_back(bot.name());
    }
    frames(1);

    // A full feed: three of the player's kills and one by a soldier.
    std::vector<dummyAi*> opponents;
    for (dummyAi* d : m->world.findObjectsOfType<dummyAi>())
        if (d->gameObject().name() != shooters[0] && d->gameObject().name() != shooters[1]) opponents.push_back(d);
    ASSERT_GE(opponents.size(), 4u);
    opponents[0]->ApplyDamage(100000, "Ace", "Body", nullptr);
    frames(6);
    opponents[1]->ApplyDamage(100000, shooters[0], "Body", m->world.find(shooters[0])->getComponent<SetName>());
    frames(6);
    opponents[2]->ApplyDamage(100000, "Ace", "Body", nullptr);
    frames(6);
    opponents[3]->ApplyDamage(100000, "Ace", "Body", nullptr);
    frames(2);
    holdOpponents();  // the replacements too

    for (const std::string& s : shooters) {
        player->ApplyDamage(4, s, "Torso");
        frames(3);
    }
    auto* indicator = player->getComponent<DamageIndicator>();
    ASSERT_NE(indicator, nullptr);
    ASSERT_EQ(indicator->visibleArcs().size(), 2u);
    const Picture hit = shoot("hud_feedback_play");
    ASSERT_EQ(hit.width, 1280);

    // An arc on the left of the view, one at the bottom, none on the right.
    const auto left = [](const Picture& p) { return p.count(0.10f, 0.35f, 0.28f, 0.65f, arcRed); };
    const auto bottom = [](const Picture& p) { return p.count(0.40f, 0.80f, 0.60f, 0.95f, arcRed); };
    const auto right = [](const Picture& p) { return p.count(0.72f, 0.35f, 0.90f, 0.65f, arcRed); };
    EXPECT_GT(left(hit), left(calm) + 800);
    EXPECT_GT(bottom(hit), bottom(calm) + 800);
    EXPECT_LT(right(hit), right(calm) + 100);
    // The feed's lines in the top right, below the pause button; the kill line still in the middle.
    const auto feed = [](const Picture& p) { return p.count(0.70f, 0.13f, 0.99f, 0.34f, lightText); };
    EXPECT_GT(feed(hit), feed(calm) + 600);
    EXPECT_EQ(KillFeed::instance->lines().size(), 4u);
    EXPECT_EQ(gsm->stateText->text, KillFeed::instance->lines().back().text);

    // Paused: no arcs over the menu, as with the crosshair.
    gsm->PauseGame();
    const Picture paused = shoot("hud_feedback_pause");
    EXPECT_LT(left(paused), 100);
    EXPECT_LT(bottom(paused), 100);
    gsm->ResumeGame();
}

}  // namespace
