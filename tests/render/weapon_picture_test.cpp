// Every weapon in first person in a real arena match, drawn offscreen at the 16:9 phone and the wide
// browser shape: the shop's guns, the launcher, the pistol, the knife mid-swipe, the grenade mid-throw and
// the rifle once more in a skin.
// The pictures go to disk ($ZENTRA_RENDER_OUT, else the temp folder) for a person to look at; the checks
// make sure each weapon shows where the hands hold it and that no two look alike.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/content.hpp"
#include "content/scenes/gameplay_hud.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/profile/ProfileSchema.hpp"
#include "game/weapons/skinMan.hpp"
#include "game/weapons/wepManager.hpp"
#include "support/picture.hpp"
#include "support/screen_shape.hpp"

using namespace zen;
namespace hud = zen::content::hud;
using P = PlayerPrefsManager;
using T = WeaponTemplates;

namespace {

using Shape = test::ScreenShape;

class WeaponPicture : public test::OffscreenTest, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override {
        if (!open(GetParam().size)) GTEST_SKIP() << "no GL context here";
        World& w = m->world;
        w.random().setSeed(3);
        P::SetPlayerName("Ace");
        P::SetGameMode(0);
        P::SetGDPRValue(0);
        P::SetCurrentlySelectedGun(0);
        w.ensureSystem<NavMeshSystem>();
        content::registerScenes(w);
        ASSERT_TRUE(w.loadScene("Arena"));
        frames(20);
        // Clicked rather than touched, so the touch controls stay out of the pictures.
        GameObject* play = w.activeScene().findInScene(hud::kPlayButton);
        ASSERT_NE(play, nullptr);
        play->getComponent<Button>()->click();
        frames(5);
        frames(15);
    }

    wepManager* rig() {
        GameObject* player = m->world.find("Ace");
        return player ? player->getComponentInChildren<wepManager>() : nullptr;
    }

    // The band of the view the first-person weapon and hands fill: the lower right of the screen, right
    // of the crosshair.
    static std::vector<int> band(const test::Picture& p) {
        std::vector<int> out;
        for (float y = 0.5f; y < 1.0f; y += 0.02f)
            for (float x = 0.5f; x < 0.95f; x += 0.01f) {
                const glm::ivec3 c = p.at(x, y);
                out.push_back(c.r + c.g + c.b);
            }
        return out;
    }
};

TEST_P(WeaponPicture, EachWeaponInFirstPersonIsItsOwnShapeInTheHands) {
    wepManager* manager = rig();
    ASSERT_NE(manager, nullptr);
    struct Shot {
        std::string name;
        test::Picture picture;
    };
    std::vector<Shot> shots;
    auto shoot = [&](const std::string& name, int settle) {
        // The opponents stand down: their hits would cover the view in blood.
        for (dummyAi* bot : m->world.findObjectsOfType<dummyAi>()) bot->gameObject().setActive(false);
        frames(settle);
        test::Picture p;
        ASSERT_TRUE(p.read(m->world));
        EXPECT_GT(p.colours(37), 24u) << name << " looks blank";
        EXPECT_TRUE(p.save("weapon_" + name + "_" + GetParam().name, "zentra_weapons"));
        shots.push_back({name, std::move(p)});
    };
    for (int i = 0; i < T::kGunCount; ++i) {
        manager->pickup(T::kGunNames[static_cast<size_t>(i)]);
        shoot(T::kGunNames[static_cast<size_t>(i)], 50);
    }
    manager->pickup(T::kLauncherName);
    shoot(T::kLauncherName, 50);
    manager->chooseSec();
    shoot(T::kPistolName, 45);
    manager->meleeAttack();
    shoot("Knife", 7);
    frames(40);
    manager->throwGrenade();
    shoot("Grenade", 17);
    // The rifle again in a skin, once the throw and its blast are over: the camo reads on its furniture.
    frames(120);
    profile::setString(profile::keys::Skin, "Aks", "Woodland");
    GameObject& rifle = *manager->primaries[0];
    rifle.getComponent<skinMan>()->updateSkin();
    manager->pickup("Aks");
    shoot("Aks_Woodland", 50);
    ASSERT_EQ(shots.size(), 10u);

    // The weapon and its hands darken the lower right against the arena, and each weapon does so in a
    // shape of its own: no two pictures have nearly the same band.
    std::vector<std::vector<int>> bands;
    for (const Shot& s : shots) bands.push_back(band(s.picture));
    const auto differing = [&](size_t a, size_t b) {
        int n = 0;
        for (size_t k = 0; k < bands[a].size(); ++k) n += std::abs(bands[a][k] - bands[b][k]) > 60 ? 1 : 0;
        return n;
    };
    const size_t skinned = bands.size() - 1;
    for (size_t a = 0; a < skinned; ++a)
        for (size_t b = a + 1; b < skinned; ++b)
            EXPECT_GT(differing(a, b), static_cast<int>(bands[a].size()) / 50) << shots[a].name << " looks like " << shots[b].name;
    // The skin changes the furniture's colours, not the gun's shape: a smaller share of the band, but
    // never none of it.
    EXPECT_GT(differing(0, skinned), static_cast<int>(bands[0].size()) / 200) << "the Woodland skin does not show";
}

INSTANTIATE_TEST_SUITE_P(Shapes, WeaponPicture,
                         ::testing::Values(Shape{"1280x720", {1280, 720}, {}}, Shape{"2400x1080", {2400, 1080}, {}}),
                         [](const auto& info) { return "s" + std::to_string(info.index); });

}  // namespace
