// The settings' controls and display pages and the touch layout editor drawn offscreen, each written to
// disk ($ZENTRA_RENDER_OUT, else the temp folder's zentra_controls) for looking at.
#include <gtest/gtest.h>

#include <stdexcept>

#include "content/scenes/menu_scenes.hpp"
#include "game/menus/TouchLayoutEditor.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/picture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

class ControlsPagePicture : public test::OffscreenTest {
protected:
    void SetUp() override {
        if (!open({1280, 720})) GTEST_SKIP() << "no GL context here";
        registerMenusScene(m->world);
        P::SetPlayerName("Ace");
        P::SetIsPlayerNameSet(P::FlagYes);
    }

    test::Picture shoot(const std::string& name, int n = 3) {
        frames(n);
        test::Picture p;
        EXPECT_TRUE(p.read(m->world));
        EXPECT_GT(p.colours(97), 12u) << name << " looks blank";
        EXPECT_TRUE(p.save(name, "zentra_controls"));
        return p;
    }
    void tap(const char* name) {
        GameObject* g = m->world.find(name);
        ASSERT_NE(g, nullptr) << name;
        ASSERT_TRUE(g->getComponent<Button>()->click()) << name;
    }
};

TEST_F(ControlsPagePicture, ControlsPageDisplayPageAndTheEditorWithAMovedControl) {
    m->world.loadScene("Menus");
    frames(30);
    tap("Settings");
    shoot("settings_with_pages");
    tap("Controls");
    shoot("controls_page");
    tap("Back");
    tap("Display");
    m->world.find("CrosshairMagenta")->getComponent<Toggle>()->setIsOn(true);
    shoot("display_page");
    tap("Back");
    tap("Controls");
    tap("TouchLayout");
    frames(2);
    TouchLayoutEditor* editor = m->world.findObjectOfType<TouchLayoutEditor>();
    ASSERT_NE(editor, nullptr);
    const test::Picture before = shoot("touch_editor_standard");

    // The fire button to the middle of the left half, bigger; the editor marks it as the one selected.
    const int fire = 1;
    editor->Select(fire);
    editor->MoveControl(fire, {420, 420});
    m->world.find("Size")->getComponent<Slider>()->setValue(1.4f);
    const test::Picture after = shoot("touch_editor_moved");
    // Where the fire button was is plain background now, and where it went is bright.
    const auto bright = [](glm::ivec3 c) { return c.r > 120 && c.g > 120 && c.b > 120; };
    EXPECT_GT(before.count(1140 / 1280.f - 0.02f, 520 / 720.f - 0.02f, 1140 / 1280.f + 0.02f, 520 / 720.f + 0.02f, bright), 0);
    EXPECT_EQ(after.count(1140 / 1280.f - 0.02f, 520 / 720.f - 0.02f, 1140 / 1280.f + 0.02f, 520 / 720.f + 0.02f, bright), 0);
    EXPECT_GT(after.count(420 / 1280.f - 0.02f, 420 / 720.f - 0.02f, 420 / 1280.f + 0.02f, 420 / 720.f + 0.02f, bright), 0);
}

}  // namespace
