// The settings' controls and display pages and the touch layout editor in the real menu scene, driven
// by taps and drags the way a player drives them, and a layout carried into an arena after a restart.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/content.hpp"
#include "content/scenes/gameplay_hud.hpp"
#include "content/scenes/menu_scenes.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/platform/log.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/menus/TouchLayoutEditor.hpp"
#include "game/misc/ComfortSettings.hpp"
#include "game/misc/ControlSettings.hpp"
#include "game/misc/TouchLayoutStore.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "unit/menus_fixture.hpp"
#include "game/misc/GameActions.hpp"

using namespace zen;
using P = PlayerPrefsManager;
using Phase = PointerEvent::Phase;

namespace {

// A finger on a world: taps and drags by pixel position, each followed by the frames a screen needs.
struct Finger {
    World& world;
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    explicit Finger(World& w) : world(w) { w.input().addDevice(device); }

    void frames(int n) { test::run(world, n); }
    // The point at `fx` across the middle of `name`'s rect, if a finger there reaches that very control.
    std::optional<vec2> pointOn(const char* name, float fx = 0.5f) {
        GameObject* g = world.find(name);
        if (!g) return std::nullopt;
        const UiRect* rect = g->getComponent<UiRect>();
        const PointerHandler* handler = g->getComponent<PointerHandler>();
        if (!rect || !handler) return std::nullopt;
        const ScreenRect r = rect->screenRect();
        const vec2 at{r.x + r.width * fx, r.y + r.height * 0.5f};
        if (world.system<UiSystem>()->handlerAt(at) != handler) return std::nullopt;
        return at;
    }
    bool tap(const char* name, float fx = 0.5f) {
        const std::optional<vec2> at = pointOn(name, fx);
        if (!at) return false;
        device->tap(*at);
        frames(3);
        return true;
    }
    // Down at `from`, a few moves, up at `to`; `beforeLift` runs while the finger is still down there.
    void drag(vec2 from, vec2 to, int id = 100, const std::function<void()>& beforeLift = {}) {
        device->pointer(id, Phase::Down, from);
        frames(1);
        for (int i = 1; i <= 4; ++i) {
            device->pointer(id, Phase::Move, glm::mix(from, to, static_cast<float>(i) / 4));
            frames(1);
        }
        if (beforeLift) beforeLift();
        device->pointer(id, Phase::Up, to);
        frames(2);
    }
};

struct MenusScene {
    test::MenusWorld m;
    Finger finger{m.world};

    // `profile`: the store to play on instead of the fixture's own (a profile that outlives the scene).
    explicit MenusScene(std::shared_ptr<test::RecordingStore> profile = nullptr) {
        if (profile) {
            m.store = profile;
            PlayerPrefs::setStore(profile);
        }
        P::SetPlayerName("Ace");
        P::SetIsPlayerNameSet(P::FlagYes);
        registerMenusScene(m.world);
        m.world.loadScene("Menus");
        m.frames(3);
    }
    bool shown(const char* name) { return m.world.find(name) != nullptr; }
    bool tap(const char* name, float fx = 0.5f) { return finger.tap(name, fx); }
    std::string text(const char* name) {
        GameObject* g = m.world.find(name);
        return g && g->getComponent<Text>() ? g->getComponent<Text>()->text : "<none>";
    }
    Slider& slider(const char* name) { return *m.world.find(name)->getComponent<Slider>(); }
    Toggle& toggle(const char* name) { return *m.world.find(name)->getComponent<Toggle>(); }
    TouchLayoutEditor& openEditor() {
        EXPECT_TRUE(tap("Settings") && tap("Controls") && tap("TouchLayout"));
        TouchLayoutEditor* editor = m.world.findObjectOfType<TouchLayoutEditor>();
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
};

float storedFloat(std::string_view key) { return PlayerPrefs::getFloat(key, -99.0f); }
int storedInt(std::string_view key) { return PlayerPrefs::getInt(key, -99); }

}  // namespace

TEST(ControlsPage, EveryControlWritesItsOwnKeyAndShowsTheValue) {
    MenusScene s;
    ASSERT_TRUE(s.tap("Settings"));
    ASSERT_TRUE(s.tap("Controls"));
    EXPECT_TRUE(s.shown("ControlsPanel"));
    EXPECT_FALSE(s.shown("SettingsPanel"));

    // Sliders are tapped at a share of their width; toggles in the middle. `label` shows the value.
    struct Case {
        const char* page;
        const char* control;
        float fx;
        std::string_view key;
        bool isFloat;
        float stored;
        const char* label;
        const char* shown;
    };
    const Case cases[] = {
        {"Controls", "LookScaleX", 0.5f, ControlSettings::kLookScaleXKey, true, 1.25f, "LookScaleXValue", "1.25x"},
        {"Controls", "LookScaleY", 0.0f, ControlSettings::kLookScaleYKey, true, 0.5f, "LookScaleYValue", "0.50x"},
        {"Controls", "FieldOfView", 0.75f, ControlSettings::kFieldOfViewKey, false, 80, "FieldOfViewValue", "80\u00b0"},
        {"Controls", "InvertLook", 0.5f, ControlSettings::kInvertLookKey, false, 1, nullptr, nullptr},
        {"Controls", "CrouchToggle", 0.5f, ControlSettings::kCrouchToggleKey, false, 1, nullptr, nullptr},
        {"Controls", "AimToggle", 0.5f, ControlSettings::kAimToggleKey, false, 1, nullptr, nullptr},
        {"Controls", "AimHold", 0.5f, ControlSettings::kAimToggleKey, false, 0, nullptr, nullptr},
        {"Controls", "PadDeadZone", 0.2f, ControlSettings::kPadDeadZoneKey, true, 0.14f, "PadDeadZoneValue", "14%"},
        {"Controls", "PadLookSpeed", 0.2f, ControlSettings::kPadLookSpeedKey, true, 0.8f, "PadLookSpeedValue", "0.80x"},
        {"Controls", "GyroWhileButton", 0.5f, ControlSettings::kGyroAimKey, false, 2, nullptr, nullptr},
        {"Controls", "GyroWhileAiming", 0.5f, ControlSettings::kGyroAimKey, false, 1, nullptr, nullptr},
        {"Controls", "GyroSpeed", 0.6f, ControlSettings::kGyroSpeedKey, true, 1.9f, "GyroSpeedValue", "1.90x"},
        {"Display", "CrosshairMagenta", 0.5f, ControlSettings::kCrosshairColorKey, false, 3, nullptr, nullptr},
        {"Display", "FrameRate30", 0.5f, ComfortSettings::kFrameRateCapKey, false, 0, nullptr, nullptr},
        {"Display", "FrameRateUnlimited", 0.5f, ComfortSettings::kFrameRateCapKey, false, 2, nullptr, nullptr},
        {"Display", "BatterySaver", 0.5f, ComfortSettings::kBatterySaverKey, false, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        if (std::string_view(c.page) == "Display" && !s.shown("DisplayPanel")) {
            ASSERT_TRUE(s.tap("Back"));
            ASSERT_TRUE(s.tap("Display"));
        }
        ASSERT_TRUE(s.tap(c.control, c.fx)) << "no finger reaches " << c.control;
        if (c.isFloat)
            EXPECT_NEAR(storedFloat(c.key), c.stored, 1e-5f);
        else
            EXPECT_EQ(storedInt(c.key), static_cast<int>(c.stored));
        if (c.label) {
            EXPECT_EQ(s.text(c.label), c.shown);
        }
    }

    // Everything reads back as set, and the pages show it again when they open next time.
    const ControlSettings back = ControlSettings::load();
    EXPECT_FLOAT_EQ(back.lookScaleX, 1.25f);
    EXPECT_TRUE(back.invertY && back.toggleCrouch && !back.toggleAim);
    EXPECT_EQ(back.gyroAim, ControlSettings::GyroWhileAiming);
    EXPECT_EQ(back.crosshairColor, ControlSettings::CrosshairMagenta) << "the crosshair kept its colour";
    EXPECT_TRUE(s.toggle("CrosshairMagenta").isOn());
    EXPECT_EQ(s.m.world.find("CrosshairPreview")->getComponent<Text>()->color,
              ControlSettings::crosshairTint(ControlSettings::CrosshairMagenta));
    ASSERT_TRUE(s.tap("Back"));
    ASSERT_TRUE(s.tap("Controls"));
    EXPECT_FLOAT_EQ(s.slider("LookScaleX").value(), 1.25f);
    EXPECT_TRUE(s.toggle("GyroWhileAiming").isOn());
    EXPECT_FALSE(s.toggle("GyroWhileButton").isOn());
    EXPECT_TRUE(s.toggle("CrouchToggle").isOn());
    EXPECT_EQ(s.text("FieldOfViewValue"), "80\u00b0");
}

TEST(ControlsPage, AStoredValueOutOfRangeOrOfAnotherTypeShowsAsTheDefault) {
    MenusScene s;
    PlayerPrefs::setFloat(ControlSettings::kLookScaleXKey, 7.5f);
    PlayerPrefs::setInt(ControlSettings::kFieldOfViewKey, 200);
    PlayerPrefs::setString(ControlSettings::kPadDeadZoneKey, "wide");
    PlayerPrefs::setInt(ControlSettings::kGyroAimKey, 9);
    PlayerPrefs::setInt(ControlSettings::kCrosshairColorKey, -4);
    log::Capture logged;
    ASSERT_TRUE(s.tap("Settings"));
    ASSERT_TRUE(s.tap("Controls"));
    EXPECT_FLOAT_EQ(s.slider("LookScaleX").value(), ControlSettings::kDefaultLookScale);
    EXPECT_EQ(s.text("LookScaleXValue"), "1.00x");
    EXPECT_FLOAT_EQ(s.slider("FieldOfView").value(), 60);
    EXPECT_EQ(s.text("FieldOfViewValue"), "60\u00b0");
    EXPECT_EQ(s.text("PadDeadZoneValue"), "20%");
    EXPECT_TRUE(s.toggle("GyroOff").isOn());
    EXPECT_FALSE(s.toggle("GyroWhileAiming").isOn() || s.toggle("GyroWhileButton").isOn());
    for (const std::string_view key : {ControlSettings::kLookScaleXKey, ControlSettings::kFieldOfViewKey,
                                       ControlSettings::kPadDeadZoneKey, ControlSettings::kGyroAimKey})
        EXPECT_TRUE(logged.contains(key)) << key << " fell back without a word";
    ASSERT_TRUE(s.tap("Back"));
    ASSERT_TRUE(s.tap("Display"));
    EXPECT_TRUE(s.toggle("CrosshairWhite").isOn());
}

TEST(TouchLayoutEditorPage, DragResizeFadeAndResetByPointer) {
    MenusScene s;
    TouchLayoutEditor& editor = s.openEditor();
    EXPECT_TRUE(s.shown("TouchLayoutEditor"));
    EXPECT_EQ(editor.selected(), TouchLayoutEditor::kNone);
    EXPECT_FALSE(s.slider("Size").interactable) << "nothing to resize before a control is picked";
    const TouchLayout standard = TouchLayout::standard();
    const vec2 reloadStart = standard.button(GameAction::Reload)->center;  // the screen is the layout's size

    // A drag moves the control under the finger; the profile has it once the finger lifts.
    bool storedWhileDown = true;
    s.finger.drag(reloadStart + vec2{10, 5}, {500, 420}, 100, [&] { storedWhileDown = PlayerPrefs::hasKey(TouchLayoutStore::kLayoutKey); });
    EXPECT_FALSE(storedWhileDown);
    EXPECT_EQ(editor.nameOf(editor.selected()), "reload");
    EXPECT_EQ(editor.layout().button(GameAction::Reload)->center, vec2(490, 415));
    EXPECT_EQ(TouchLayoutStore::load().button(GameAction::Reload)->center, vec2(490, 415));
    EXPECT_EQ(s.text("Selected"), "RELOAD");

    // Dropped under the editor's bar, a control comes to rest below it; dragged past an edge, it stays on.
    const vec2 jumpStart = standard.button(GameAction::Jump)->center;
    s.finger.drag(jumpStart, {640, 60});
    const TouchButtonLayout& jump = *editor.layout().button(GameAction::Jump);
    EXPECT_GE(jump.center.y - jump.radius, 160) << "hidden under the bar";
    s.finger.drag(standard.stickCenter, {-300, 900});
    EXPECT_EQ(editor.layout().stickCenter, vec2(standard.stickRadius, 720 - standard.stickRadius));

    // Resizing works on the selected control; the stick keeps its larger grab area in proportion.
    ASSERT_TRUE(s.tap("Size", 0.999f));
    EXPECT_EQ(s.text("SizeValue"), "180%");
    EXPECT_EQ(editor.layout().stickRadius, std::round(standard.stickRadius * 1.8f));
    EXPECT_FLOAT_EQ(editor.layout().stickGrabRadius / editor.layout().stickRadius, standard.stickGrabRadius / standard.stickRadius);
    EXPECT_EQ(editor.layout().stickCenter, vec2(198, 522)) << "a grown stick is pushed back on the screen";
    s.finger.drag(vec2(490, 415), vec2(490, 415));  // a touch without a move picks the reload button again
    ASSERT_TRUE(s.tap("Size", 0.0f));
    EXPECT_EQ(TouchLayoutStore::load().button(GameAction::Reload)->radius, std::round(46 * 0.6f));

    // Opacity for all of them.
    ASSERT_TRUE(s.tap("Opacity", 0.999f));
    EXPECT_EQ(s.text("OpacityValue"), "60%");
    EXPECT_FLOAT_EQ(PlayerPrefs::getFloat(TouchLayoutStore::kOpacityKey), TouchLayoutStore::kMaxOpacity);
    EXPECT_FLOAT_EQ(TouchLayoutStore::load().tint.a, TouchLayoutStore::kMaxOpacity);

    // Reset: the standard layout at once and in the profile.
    ASSERT_TRUE(s.tap("Reset"));
    EXPECT_EQ(TouchLayoutStore::encode(editor.layout()), TouchLayoutStore::encode(standard));
    EXPECT_FLOAT_EQ(editor.layout().tint.a, standard.tint.a);
    EXPECT_EQ(s.text("OpacityValue"), "35%");
    EXPECT_FALSE(PlayerPrefs::hasKey(TouchLayoutStore::kLayoutKey));
    EXPECT_EQ(TouchLayoutStore::encode(TouchLayoutStore::load()), TouchLayoutStore::encode(standard));

    ASSERT_TRUE(s.tap("Done"));
    EXPECT_TRUE(s.shown("ControlsPanel"));
    EXPECT_FALSE(s.shown("TouchLayoutEditor"));
}

// A phone wider than the layout's 16:9: the editor works in the same units as the match, so a control
// lands under the finger there too, and the bar it keeps clear of is where the bar is drawn.
TEST(TouchLayoutEditorPage, OnAWideScreenAControlLandsUnderTheFinger) {
    MenusScene s;
    s.m.app->setScreenSize({2340, 1080});
    s.m.frames(2);
    TouchLayoutEditor& editor = s.openEditor();
    const TouchLayout standard = TouchLayout::standard();
    const float scale = standard.scaleFor({2340, 1080});
    const auto control = [&editor](GameAction a) {
        for (size_t i = 0; i < editor.layout().buttons.size(); ++i)
            if (editor.layout().buttons[i].action == a) return static_cast<int>(i) + 1;
        return TouchLayoutEditor::kNone;
    };
    // Where the match shows it: hung from the bottom-right corner, so farther right than on 16:9.
    const vec2 fireAt = editor.centerOf(control(GameAction::Fire)) * scale;
    EXPECT_GT(fireAt.x, standard.button(GameAction::Fire)->center.x * scale);
    s.finger.drag(fireAt, {700, 800});
    EXPECT_LT(glm::length(editor.centerOf(control(GameAction::Fire)) - vec2(700, 800) / scale), 1.0f);
    // Dropped left of the middle, it now hangs from the left edge: on a 16:9 screen it keeps its distance
    // from there.
    EXPECT_EQ(editor.layout().button(GameAction::Fire)->anchor, vec2(0, 1));

    GameObject* bar = s.m.world.find("Tools");
    ASSERT_NE(bar, nullptr);
    const ScreenRect barPixels = bar->getComponent<UiRect>()->screenRect();
    // The bar's right end lies farther right than on a 16:9 screen.
    s.finger.drag(editor.centerOf(control(GameAction::Use)) * scale, {barPixels.x + barPixels.width - 12, barPixels.center().y});
    const float useTop = editor.centerOf(control(GameAction::Use)).y - editor.layout().button(GameAction::Use)->radius;
    EXPECT_GE(useTop * scale, barPixels.y + barPixels.height - 1.5f * scale) << "hidden under the bar";
}

// The whole way: the player moves the reload and pause buttons in the menus, the game starts again, and
// in an arena those buttons answer where the player put them and no longer where they were.
TEST(TouchLayoutEditorPage, AMovedControlAnswersAtItsNewPlaceInAnArenaAfterARestart) {
    auto profile = std::make_shared<test::RecordingStore>();
    const TouchLayout standard = TouchLayout::standard();
    const vec2 reloadOld = standard.button(GameAction::Reload)->center;
    const vec2 reloadNew{420, 420};
    const vec2 pauseOld = standard.button(GameAction::Pause)->center;
    const vec2 pauseNew{60, 300};
    {
        MenusScene s(profile);
        s.openEditor();
        s.finger.drag(reloadOld, reloadNew);
        s.finger.drag(pauseOld, pauseNew);
        ASSERT_EQ(TouchLayoutStore::load().button(GameAction::Reload)->center, reloadNew);
    }

    // A new process: a new world on the same profile, with every scene the game registers.
    PlayerPrefs::setStore(profile);
    {
        World world;
        world.setApp(std::make_shared<HeadlessServices>());
        world.ensureSystem<NavMeshSystem>();
        content::registerScenes(world);
        P::SetGameMode(0);
        Finger finger(world);
        world.loadScene("Arena");
        finger.frames(3);
        ASSERT_TRUE(finger.tap(content::hud::kPlayButton));
        finger.frames(3);
        TouchControls* touch = world.findObjectOfType<TouchControls>();
        ASSERT_NE(touch, nullptr);
        ASSERT_TRUE(touch->enabled());

        const auto reloadHeldAt = [&](vec2 at) {
            finger.device->pointer(200, Phase::Down, at);
            finger.frames(1);
            const bool held = world.input().getKey(Key::R);
            finger.device->pointer(200, Phase::Up, at);
            finger.frames(2);
            return held;
        };
        EXPECT_TRUE(reloadHeldAt(reloadNew));
        EXPECT_FALSE(reloadHeldAt(reloadOld)) << "the old place is the look area again";

        // The HUD's own pause button stands where the player put the pause control.
        const std::optional<vec2> pauseAt = finger.pointOn(content::hud::kPauseButton);
        ASSERT_TRUE(pauseAt);
        EXPECT_LT(glm::length(*pauseAt - pauseNew), 1.0f);
        ASSERT_TRUE(finger.tap(content::hud::kPauseButton));
        EXPECT_EQ(world.time().timeScale, 0);
    }
    PlayerPrefs::setStore(nullptr);
}
