// What the player sees from each arena's spawns in play: the pad underfoot and the pickups beside it,
// under the map's sun. The touch kit's white labels (FIRE, bottom right) sit over that view, so the
// surfaces there must stay mid-tone rather than glare. Pictures go to $ZENTRA_RENDER_OUT or the temp
// folder for looking at.
#include <gtest/gtest.h>

#include "content/content.hpp"
#include "engine/ui/touch_controls.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/picture.hpp"

using namespace zen;
using P = PlayerPrefsManager;
using zen::test::Picture;

namespace {

struct Spawn {
    const char* scene;
    int spawn;
};

class ArenaSpawnPicture : public test::OffscreenTest {
protected:
    void SetUp() override {
        if (!open({1280, 720})) GTEST_SKIP() << "no GL context here";
        m->world.random().setSeed(3);
        P::SetPlayerName("Ace");
        P::SetGameMode(0);
        GameStateManager::rateScreenCounter = 1;
        content::registerScenes(m->world);
    }
};

// Relative luminance of an sRGB pixel, 0..1.
double luminance(glm::ivec3 c) {
    const auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

TEST_F(ArenaSpawnPicture, ThePadUnderTheFireButtonStaysMidTone) {
    const Spawn spawns[] = {{"Arena", 0},  {"Arena", 1},  {"Crossmaze", 0}, {"Desert", 0}, {"Desert", 2},
                            {"Dirt", 0},   {"Dirt", 2},   {"Zombie Land", 0}};
    for (const Spawn& s : spawns) {
        SCOPED_TRACE(std::string(s.scene) + " spawn " + std::to_string(s.spawn));
        ASSERT_TRUE(m->world.loadScene(s.scene));
        frames(3);
        SurvivalMode* mode = SurvivalMode::instance.get();
        ASSERT_NE(mode, nullptr);
        ASSERT_LT(static_cast<size_t>(s.spawn), mode->spawnsPlayer.size());
        mode->spawnsPlayer = {mode->spawnsPlayer[static_cast<size_t>(s.spawn)]};
        GameStateManager::instance->OkButton();
        frames(4);
        // Nobody walks into the view; the view is the one the player starts with.
        for (botAi* b : m->world.findObjectsOfType<botAi>()) b->gameObject().setActive(false);
        for (zombieAi* z : m->world.findObjectsOfType<zombieAi>()) z->gameObject().setActive(false);
        frames(2);
        Picture p;
        ASSERT_TRUE(p.read(m->world));
        p.save(std::string("spawn_") + s.scene + "_" + std::to_string(s.spawn), "zentra_arena_spawns");
        // The FIRE button's disc, bottom right (1140, 520, radius 78 on a 1280 x 720 screen).
        double sum = 0;
        int n = 0, glare = 0;
        for (float fy = 0.64f; fy < 0.80f; fy += 0.01f)
            for (float fx = 0.85f; fx < 0.93f; fx += 0.005f) {
                const double l = luminance(p.at(fx, fy));
                sum += l;
                glare += l > 0.6;
                ++n;
            }
        const double mean = sum / n;
        std::printf("[ measure  ] %s spawn %d: luminance under FIRE %.2f, %d%% glare\n", s.scene, s.spawn, mean,
                    100 * glare / n);
        // Bright sand may be bright, but nothing there may be blown out to near white: white labels over a
        // sunlit pale pad could not be read at all.
        EXPECT_LT(mean, 0.5) << "the view under the FIRE button is too bright for its white label";
        EXPECT_LT(glare, n / 10) << "glare under the FIRE button";
    }
}

}  // namespace
