// A purchase as a player makes it: every step is a tap on what the screen shows, from the consent panel
// through the gun screen's buy and select buttons to a survival match, whose player then holds that gun.
#include <gtest/gtest.h>

#include "app/autopilot.hpp"
#include "content/content.hpp"
#include "content/scenes/gameplay_hud.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/wepManager.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

// A finger on the screen: taps a control once it can be seen and pressed, then lets the screen answer.
struct Finger {
    World& world;
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();

    explicit Finger(World& w) : world(w) { world.input().addDevice(device); }
    ~Finger() { world.input().removeDevice(device.get()); }

    GameObject* find(const char* root, const char* path) const {
        GameObject* r = world.find(root);
        if (!r || !path) return r;
        Transform* t = r->transform().find(path);
        return t ? &t->gameObject() : nullptr;
    }
    // Waits up to `seconds` for the control at root/path; false when it never became tappable.
    bool tap(const char* root, const char* path = nullptr, double seconds = 10) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            // An interstitial (the back buttons show one) is closed first, as a player has to.
            if (GameObject* close = find("AdScreen", "Close"))
                if (const auto at = app::tapPointOf(world, *close)) {
                    device->tap(*at);
                    test::run(world, 3);
                    continue;
                }
            if (GameObject* g = find(root, path))
                if (const auto at = app::tapPointOf(world, *g)) {
                    device->tap(*at);
                    test::run(world, 3);
                    return true;
                }
            test::run(world, 1);
        }
        return false;
    }
    bool waitFor(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) test::run(world, 1);
        return done();
    }
};

}  // namespace

TEST(ShopFlow, AGunBoughtAndSelectedByTapsIsThePrimaryOfTheNextMatch) {
    test::MenusWorld m;
    m.world.ensureSystem<UiSystem>();
    content::registerScenes(m.world);
    m.world.loadScene(0);
    Finger finger(m.world);

    ASSERT_TRUE(finger.tap("RelevantAds"));
    ASSERT_TRUE(finger.waitFor([&] { return m.sceneIs("Menus") && m.world.find("MainPanel"); }, 10));
    // Enough cash for the second gun; the first run granted 100.
    P::SetCash(1000);
    const int price = GameData::shared().gunPrice.at(1);

    ASSERT_TRUE(finger.tap("Guns"));
    ASSERT_TRUE(finger.tap("GunSelection", "Next"));
    // Gun 1 is locked: its select button takes no taps until it is bought.
    EXPECT_FALSE(app::tapPointOf(m.world, *finger.find("GunSelection", "InfoCard/Select")));
    ASSERT_TRUE(finger.tap("GunSelection", "InfoCard/Buy"));
    EXPECT_EQ(P::GetCash(), 1100 - price);
    EXPECT_EQ(P::GetCurrentlySelectedGun(), 0);  // buying does not select
    ASSERT_TRUE(finger.tap("GunSelection", "InfoCard/Select"));
    EXPECT_EQ(P::GetCurrentlySelectedGun(), 1);
    ASSERT_TRUE(finger.tap("GunSelection", "Back"));

    ASSERT_TRUE(finger.tap("Survival"));
    ASSERT_TRUE(finger.waitFor([&] { return m.sceneIs("Arena"); }, 20)) << m.world.activeScene().name();
    ASSERT_TRUE(finger.tap(content::hud::kPlayButton, nullptr, 20));
    characterControls* player = nullptr;
    ASSERT_TRUE(finger.waitFor([&] {
        for (characterControls* c : m.world.findObjectsOfType<characterControls>())
            if (c->enabled()) player = c;
        return player != nullptr;
    }, 5));
    test::run(m.world, 30);
    wepManager* weapons = player->getComponentInChildren<wepManager>();
    ASSERT_NE(weapons, nullptr);
    ASSERT_GT(weapons->primaries.size(), 1u);
    EXPECT_EQ(weapons->currentPrimary(), weapons->primaries[1].get());
    EXPECT_TRUE(weapons->primaries[1]->activeInHierarchy());  // drawn
    EXPECT_FALSE(weapons->primaries[0]->activeInHierarchy());
}
