// The control settings: how the profile holds them, that their defaults leave play exactly as it was, and
// what each one changes in the look, the aim, the crouch, the gyro and the gamepad.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "engine/input/sdl_input.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "game/menus/ControlsSettings.hpp"
#include "game/misc/ControlSettings.hpp"
#include "game/player/ControlsInPlay.hpp"
#include "game/player/aimScript.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "player_fixture.hpp"

using namespace zen;
using namespace zen::test;
using CS = ControlSettings;

namespace {

using Stored = std::variant<int, float, std::string>;

void put(std::string_view key, const Stored& v) {
    if (const int* i = std::get_if<int>(&v)) PlayerPrefs::setInt(key, *i);
    if (const float* f = std::get_if<float>(&v)) PlayerPrefs::setFloat(key, *f);
    if (const std::string* s = std::get_if<std::string>(&v)) PlayerPrefs::setString(key, *s);
}

// A camera with the look on it and a weapon's aim narrowing it, as the character template lays them out.
struct View {
    GameObject* cam = nullptr;
    mouseLook* look = nullptr;
    Camera* camera = nullptr;
    aimScript* aim = nullptr;
};

View makeView(World& world) {
    View v;
    v.cam = &world.createObject("Cam");
    v.camera = &v.cam->addComponent<Camera>();
    v.look = &v.cam->addComponent<mouseLook>();
    GameObject& model = world.createObject("Model");
    v.aim = &model.addComponent<aimScript>();
    v.aim->aimPosition = {0, -0.1f, 0.3f};
    v.aim->cam = v.camera;
    return v;
}

Color vertexColor(const UiSystem& ui, const UiDrawCommand& c) {
    return ui.drawList().vertices[ui.drawList().indices[c.firstIndex]].color;
}

}  // namespace

// ---- the profile ----

TEST(ControlSettings, AFreshProfileReadsTheDefaultsQuietlyAndSavedValuesReadBack) {
    PlayerWorld w;
    log::Capture capture;
    EXPECT_EQ(CS::load(), CS{});
    EXPECT_EQ(capture.count("settings:"), 0);

    // Every field away from its default, at the ends of the ranges.
    CS s;
    s.lookScaleX = CS::kLookScaleMin;
    s.lookScaleY = CS::kLookScaleMax;
    s.invertY = true;
    s.fieldOfView = CS::kFieldOfViewMax;
    s.toggleCrouch = true;
    s.toggleAim = true;
    s.padDeadZone = CS::kPadDeadZoneMin;
    s.padLookSpeed = CS::kPadLookSpeedMax;
    s.gyroAim = CS::GyroWhileButtonHeld;
    s.gyroSpeed = CS::kGyroSpeedMin;
    s.crosshairColor = CS::CrosshairMagenta;
    s.save();
    EXPECT_EQ(CS::load(), s);
    EXPECT_EQ(capture.count("settings:"), 0);

    // What the page could hand over out of range is stored as the nearest value the game uses.
    CS wild;
    wild.lookScaleX = 9;
    wild.fieldOfView = 10;
    wild.padDeadZone = std::numeric_limits<float>::quiet_NaN();
    wild.gyroAim = 7;
    wild.crosshairColor = -3;
    wild.save();
    CS expected;
    expected.lookScaleX = CS::kLookScaleMax;
    expected.fieldOfView = CS::kFieldOfViewMin;
    expected.gyroAim = CS::GyroWhileButtonHeld;
    EXPECT_EQ(CS::load(), expected);
    EXPECT_EQ(capture.count("settings:"), 0);
}

TEST(ControlSettings, AStoredValueOutOfRangeOrOfAnotherTypeReadsAsTheDefaultWithOneLogLine) {
    struct Case {
        std::string_view key;
        Stored value;
    };
    const Case cases[] = {
        {CS::kLookScaleXKey, 0.49f},
        {CS::kLookScaleXKey, std::numeric_limits<float>::infinity()},
        {CS::kLookScaleXKey, 1},  // a whole number where a number with a point belongs
        {CS::kLookScaleYKey, 2.01f},
        {CS::kLookScaleYKey, std::string("fast")},
        {CS::kInvertLookKey, 2},
        {CS::kInvertLookKey, 1.0f},
        {CS::kFieldOfViewKey, 49},
        {CS::kFieldOfViewKey, 91},
        {CS::kFieldOfViewKey, 70.0f},
        {CS::kCrouchToggleKey, -1},
        {CS::kAimToggleKey, std::string("1")},
        {CS::kPadDeadZoneKey, 0.04f},
        {CS::kPadDeadZoneKey, 0.6f},
        {CS::kPadLookSpeedKey, 3.5f},
        {CS::kPadLookSpeedKey, 2},
        {CS::kGyroAimKey, 3},
        {CS::kGyroSpeedKey, 0.2f},
        {CS::kCrosshairColorKey, 4},
        {CS::kCrosshairColorKey, -1},
        {CS::kCrosshairColorKey, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        PlayerWorld w;
        put(c.key, c.value);
        log::Capture capture;
        EXPECT_EQ(CS::load(), CS{});
        EXPECT_EQ(capture.count(c.key), 1);
        // Read again at the next spawn: the same bad value is not logged again.
        EXPECT_EQ(CS::load(), CS{});
        EXPECT_EQ(capture.count(c.key), 1);
        PlayerPrefs::deleteKey(c.key);  // the next case's bad value may match this one's
        (void)CS::load();
    }
}

// ---- the defaults change nothing ----

TEST(ControlSettings, StoredDefaultsLookAimAndDrawExactlyAsWithoutTheSettings) {
    PlayerWorld w;
    CS{}.save();
    PlayerPrefsManager::SetSensitivity(5);
    auto& ui = w.world.ensureSystem<UiSystem>();
    View v = makeView(w.world);
    v.aim->crossHair = std::make_shared<Texture>("cross", 16, 16);
    w.frames(1);
    EXPECT_EQ(v.camera->fieldOfView, 60.0f);
    const UiDrawCommand* cross = drawnCommand(ui, v.aim->crossHair);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(vertexColor(ui, *cross), colors::white);

    // The look's smoothing figures, to the bit.
    for (float e : {5.0f, 7.5f, 8.75f, 9.375f}) {
        w.pad->addLook("Mouse X", 1);
        w.pad->addLook("Mouse Y", -1);
        w.frames(1);
        EXPECT_EQ(v.look->smoothedDelta(), vec2(e, -e));
    }
    // A gyro turn is ignored while gyro aim is off, aiming or not.
    w.pad->setMouseButton(1, true);
    w.seconds(3);
    const vec2 settled = v.look->lookAngles();
    w.pad->addLook("Gyro X", 30);
    w.frames(1);
    EXPECT_NEAR(v.look->lookAngles().x - settled.x, v.look->smoothedDelta().x, 1e-4f);
    EXPECT_NEAR(v.camera->fieldOfView, 45, 1e-3f);
}

// ---- the look ----

TEST(ControlSettings, LookScaleAndInvertMultiplyTheInputPerDirection) {
    struct Case {
        float scaleX, scaleY;
        bool invert;
        vec2 first;  // the first frame's smoothed delta for an input of (1, 1) at sensitivity 5
    };
    for (const Case c : {Case{1, 1, false, {5, 5}}, Case{2, 1, false, {10, 5}}, Case{1, 0.5f, false, {5, 2.5f}},
                         Case{1, 1, true, {5, -5}}, Case{0.5f, 2, true, {2.5f, -10}}}) {
        SCOPED_TRACE(testing::Message() << c.scaleX << " " << c.scaleY << " " << c.invert);
        PlayerWorld w;
        PlayerPrefsManager::SetSensitivity(5);
        CS s;
        s.lookScaleX = c.scaleX;
        s.lookScaleY = c.scaleY;
        s.invertY = c.invert;
        s.save();
        auto& look = w.world.createObject("Cam").addComponent<mouseLook>();
        w.frames(1);
        w.pad->addLook("Mouse X", 1);
        w.pad->addLook("Mouse Y", 1);
        w.frames(1);
        EXPECT_FLOAT_EQ(look.smoothedDelta().x, c.first.x);
        EXPECT_FLOAT_EQ(look.smoothedDelta().y, c.first.y);
    }

    // Changed from the pause menu, it holds from the next input on.
    PlayerWorld w;
    PlayerPrefsManager::SetSensitivity(5);
    auto& look = w.world.createObject("Cam").addComponent<mouseLook>();
    look.smoothing = 0;
    w.frames(1);
    CS inverted;
    inverted.invertY = true;
    applyToPlay(inverted, w.world);
    w.pad->addLook("Mouse Y", 1);
    w.frames(1);
    EXPECT_FLOAT_EQ(look.smoothedDelta().y, -5);
}

// ---- the field of view and the aim ----

TEST(ControlSettings, TheFieldOfViewWidensTheHipAndTheAimedViewsByTheSameRatio) {
    struct Case {
        int fov;
        float authoredAimed;  // 20 is the sniper scope's
        float hip, aimed;
    };
    for (const Case c : {Case{60, 45, 60, 45}, Case{90, 45, 90, 67.5f}, Case{50, 45, 50, 37.5f}, Case{90, 20, 90, 30}}) {
        SCOPED_TRACE(testing::Message() << c.fov << " " << c.authoredAimed);
        PlayerWorld w;
        CS s;
        s.fieldOfView = c.fov;
        s.save();
        View v = makeView(w.world);
        v.aim->aimedFOV = c.authoredAimed;
        w.frames(1);
        EXPECT_FLOAT_EQ(v.camera->fieldOfView, c.hip);  // there at once, not sliding over from 60
        w.pad->setMouseButton(1, true);
        w.seconds(3);
        EXPECT_NEAR(v.camera->fieldOfView, c.aimed, 1e-3f);
        EXPECT_NEAR(v.camera->fieldOfView / c.hip, c.authoredAimed / 60.0f, 1e-4f);
        w.pad->setMouseButton(1, false);
        w.seconds(3);
        EXPECT_NEAR(v.camera->fieldOfView, c.hip, 1e-3f);
    }
}

TEST(ControlSettings, ToggleAimStartsOnOnePressAndEndsOnTheNext) {
    PlayerWorld w;
    CS s;
    s.toggleAim = true;
    s.save();
    auto& ui = w.world.ensureSystem<UiSystem>();
    View v = makeView(w.world);
    v.aim->crossHair = std::make_shared<Texture>("cross", 16, 16);
    w.frames(1);
    auto click = [&] {
        w.pad->setMouseButton(1, true);
        w.frames(1);
        w.pad->setMouseButton(1, false);
        w.frames(1);
    };

    click();
    w.seconds(3);
    EXPECT_TRUE(v.aim->isAiming());
    EXPECT_TRUE(v.aim->isFullyAimed());
    EXPECT_NEAR(v.camera->fieldOfView, 45, 1e-3f);
    EXPECT_EQ(drawnCommand(ui, v.aim->crossHair), nullptr);

    // Sprinting drops the aim only while it lasts, as with the button held.
    w.pad->setKey(Key::LeftShift, true);
    w.frames(2);
    EXPECT_FALSE(v.aim->isAiming());
    w.pad->setKey(Key::LeftShift, false);
    w.frames(2);
    EXPECT_TRUE(v.aim->isAiming());

    click();
    w.seconds(3);
    EXPECT_FALSE(v.aim->isAiming());
    EXPECT_NEAR(v.camera->fieldOfView, 60, 1e-3f);
    EXPECT_NE(drawnCommand(ui, v.aim->crossHair), nullptr);

    // Put away with the weapon, a toggled aim is over.
    click();
    w.frames(1);
    v.aim->setEnabled(false);
    v.aim->setEnabled(true);
    w.frames(1);
    EXPECT_FALSE(v.aim->isAiming());
}

TEST(ControlSettings, TheCrosshairIsTintedWithTheChosenColour) {
    const Color magenta{1, 0, 1, 1};
    struct Case {
        int index;
        Color tint;
    };
    for (const Case c : {Case{0, colors::white}, Case{1, colors::green}, Case{2, colors::yellow}, Case{3, magenta},
                         Case{9, colors::white}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CS::crosshairTint(c.index), c.tint);
        PlayerWorld w;
        auto& ui = w.world.ensureSystem<UiSystem>();
        View v = makeView(w.world);
        v.aim->crossHair = std::make_shared<Texture>("cross", 16, 16);
        w.frames(1);
        CS s;
        s.crosshairColor = c.index;
        applyToPlay(s, w.world);  // changed from the pause menu
        w.frames(1);
        const UiDrawCommand* cross = drawnCommand(ui, v.aim->crossHair);
        ASSERT_NE(cross, nullptr);
        EXPECT_EQ(vertexColor(ui, *cross), c.tint);
    }
}

// ---- the crouch ----

TEST(ControlSettings, ToggleCrouchStaysDownAfterCIsLetGoAndStandsOnTheNextPress) {
    struct Case {
        bool toggle, bot;
        bool downAfterRelease;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.toggle << " " << c.bot);
        PlayerWorld w;
        w.floor();
        CS s;
        s.toggleCrouch = c.toggle;
        s.save();
        HeroOptions o;
        o.bot = c.bot;
        Hero h = makeHero(w.world, o);
        h.cc->setEnabled(true);
        w.seconds(0.5f);
        auto press = [&] {
            w.pad->setKey(Key::C, true);
            w.seconds(0.2f);
            w.pad->setKey(Key::C, false);
            w.seconds(0.5f);
        };

        press();
        EXPECT_EQ(h.cc->isProned(), c.downAfterRelease);
        EXPECT_FLOAT_EQ(h.capsule->height(), c.downAfterRelease ? 1 : 2);
        EXPECT_FLOAT_EQ(h.cc->curSpeed, c.downAfterRelease ? 5 : 10);
        press();
        EXPECT_FALSE(h.cc->isProned());
        EXPECT_FLOAT_EQ(h.capsule->height(), 2);
        EXPECT_FLOAT_EQ(h.cc->curSpeed, 10);
    }

    // Changed in the pause menu while crouched: another setting keeps the crouch, hold stands up.
    PlayerWorld w;
    w.floor();
    CS s;
    s.toggleCrouch = true;
    s.save();
    Hero h = makeHero(w.world);
    h.cc->setEnabled(true);
    w.seconds(0.5f);
    w.pad->setKey(Key::C, true);
    w.frames(2);
    w.pad->setKey(Key::C, false);
    w.seconds(0.2f);
    s.invertY = true;
    applyToPlay(s, w.world);
    w.seconds(0.2f);
    EXPECT_TRUE(h.cc->isProned());
    s.toggleCrouch = false;
    applyToPlay(s, w.world);
    w.seconds(0.2f);
    EXPECT_FALSE(h.cc->isProned());
    EXPECT_FLOAT_EQ(h.capsule->height(), 2);
}

// ---- the gyro ----

TEST(ControlSettings, TheGyroTurnsTheViewOnlyInItsModeAndOneToOneTimesItsSpeed) {
    struct Case {
        int mode;
        bool aim, altKey, gyroButton;
        float speed;
        float turned;  // degrees of yaw for five frames of 3 degrees of gyro
    };
    const Case cases[] = {
        {CS::GyroOff, true, true, true, 1, 0},
        {CS::GyroWhileAiming, false, true, true, 1, 0},
        {CS::GyroWhileAiming, true, false, false, 1, 15},
        {CS::GyroWhileAiming, true, false, false, 2, 30},
        {CS::GyroWhileButtonHeld, true, false, false, 1, 0},
        {CS::GyroWhileButtonHeld, false, true, false, 1, 15},
        {CS::GyroWhileButtonHeld, false, false, true, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.aim << c.altKey << c.gyroButton << " " << c.speed);
        PlayerWorld w;
        PlayerPrefsManager::SetSensitivity(5);  // the gyro does not go through the sensitivity
        CS s;
        s.gyroAim = c.mode;
        s.gyroSpeed = c.speed;
        s.save();
        View v = makeView(w.world);
        w.pad->setMouseButton(1, c.aim);
        w.pad->setKey(mouseLook::kGyroKey, c.altKey);
        w.pad->setButton(mouseLook::kGyroButton, c.gyroButton);
        w.frames(3);
        const vec2 before = v.look->lookAngles();
        for (int i = 0; i < 5; ++i) {
            w.pad->addLook("Gyro X", 3);
            w.pad->addLook("Gyro Y", -1);
            w.frames(1);
        }
        EXPECT_NEAR(v.look->lookAngles().x - before.x, c.turned, 1e-4f);
        EXPECT_NEAR(v.look->lookAngles().y - before.y, -c.turned / 3, 1e-4f);
    }
}

// ---- the gamepad ----

TEST(ControlSettings, ApplyToInputSetsTheGamepadsDeadZoneLookSpeedAndGyro) {
    Input input;
    auto pad = std::make_shared<SdlGamepad>();
    input.addDevice(std::make_shared<ScriptedDevice>());  // left alone
    input.addDevice(pad);
    auto axis = [&](SDL_GameControllerAxis a, float v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 7;
        e.caxis.axis = static_cast<Uint8>(a);
        e.caxis.value = static_cast<Sint16>(v * 32767);
        pad->handleEvent(e);
    };
    auto gyro = [&](float pitch, float yaw) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERSENSORUPDATE;
        e.csensor.which = 7;
        e.csensor.sensor = SDL_SENSOR_GYRO;
        e.csensor.data[0] = pitch;
        e.csensor.data[1] = yaw;
        pad->handleEvent(e);
    };
    auto polled = [&](float dt) {
        InputFrame frame;
        pad->poll(frame, dt);
        return frame;
    };

    CS{}.applyToInput(input);
    EXPECT_EQ(pad->deadZone, SdlGamepad::kDefaultDeadZone);
    EXPECT_EQ(pad->lookSpeedScale, 1.0f);
    EXPECT_FALSE(pad->gyroEnabled());
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
    EXPECT_FLOAT_EQ(polled(0.1f).deltaAxes["Mouse X"], 15);  // 150 a second at full deflection
    gyro(0, -1);
    EXPECT_EQ(polled(0.1f).deltaAxes.count("Gyro X"), 0u);  // off: the pad's turns are not passed on

    CS s;
    s.padDeadZone = 0.35f;
    s.padLookSpeed = 2;
    s.gyroAim = CS::GyroWhileAiming;
    s.applyToInput(input);
    EXPECT_EQ(pad->deadZone, 0.35f);
    EXPECT_TRUE(pad->gyroEnabled());
    EXPECT_FLOAT_EQ(polled(0.1f).deltaAxes["Mouse X"], 30);
    // The wider zone swallows a push the default zone lets through.
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 0.3f);
    EXPECT_GT(glm::length(SdlGamepad::applyDeadZone({0.3f, 0}, CS::kDefaultPadDeadZone)), 0.0f);
    EXPECT_EQ(SdlGamepad::applyDeadZone({0.3f, 0}, pad->deadZone), vec2(0));
    EXPECT_EQ(polled(0.1f).deltaAxes["Mouse X"], 0.0f);
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);

    // Readings are averaged over the frame. Turning clockwise seen from above (negative yaw about the
    // pad's up) turns the view right; tilting the far edge up (positive pitch) looks up.
    gyro(0.5f, -1);
    gyro(0.5f, -3);
    InputFrame frame = polled(0.5f);
    EXPECT_NEAR(frame.deltaAxes["Gyro X"], 2 * 0.5f * math::rad2deg, 1e-3f);
    EXPECT_NEAR(frame.deltaAxes["Gyro Y"], 0.5f * 0.5f * math::rad2deg, 1e-3f);
    EXPECT_EQ(polled(0.5f).deltaAxes.count("Gyro X"), 0u);  // nothing new, nothing turned

    CS{}.applyToInput(input);
    EXPECT_EQ(pad->deadZone, SdlGamepad::kDefaultDeadZone);
    EXPECT_EQ(pad->lookSpeedScale, 1.0f);
    EXPECT_FALSE(pad->gyroEnabled());
}

TEST(ControlSettings, WithoutAGyroscopeOnTheDeviceGyroAimDoesNothingAndSaysSoOnce) {
    // Desktop Linux has no sensor of its own for SDL, so this is the phone-less case everywhere we test.
    log::Capture capture;
    Input input;
    auto gyro = std::make_shared<SdlGyroscope>();
    input.addDevice(gyro);
    CS s;
    s.gyroAim = CS::GyroWhileAiming;
    for (int i = 0; i < 3; ++i) s.applyToInput(input);  // every spawn applies the settings again
    if (gyro->enabled()) GTEST_SKIP() << "this machine has a gyroscope";
    InputFrame frame;
    gyro->poll(frame, 0.1f);
    EXPECT_TRUE(frame.deltaAxes.empty());
    int warnings = 0;
    for (const log::Line& l : capture.lines()) warnings += l.level >= log::Level::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 0);
    EXPECT_LE(capture.lines().size(), 1u);
    CS{}.applyToInput(input);
    EXPECT_FALSE(gyro->enabled());
}

// The settings page says so when gyro aim is on and the device turned out to have no gyroscope, and
// follows the device's answer as it comes (a browser may take a while to give one).
TEST(ControlSettings, TheGyroSettingSaysWhenTheDeviceHasNoSensor) {
    struct Sensor final : InputDevice {
        GyroPresence presence = GyroPresence::Unknown;
        bool on = false;
        void poll(InputFrame&, float) override {}
        void tune(const DeviceTuning& t) override { on = t.gyro; }
        GyroPresence gyroscope() const override { return on ? presence : GyroPresence::Unknown; }
    };
    PlayerWorld w;
    auto sensor = std::make_shared<Sensor>();
    w.world.input().addDevice(sensor);
    GameObject& pageObj = w.world.createObject("controls page");
    pageObj.setActive(false);
    ControlsSettings& page = pageObj.addComponent<ControlsSettings>();
    Text& note = w.world.createObject("note").addComponent<Text>();
    page.gyroNote = note;
    pageObj.setActive(true);
    w.frames(1);
    EXPECT_EQ(note.text, "");  // off: nothing to say
    page.SetGyroAim(CS::GyroWhileAiming);
    EXPECT_TRUE(sensor->on);
    w.frames(1);
    EXPECT_EQ(note.text, "");  // not known yet
    sensor->presence = GyroPresence::Absent;
    w.frames(1);
    EXPECT_EQ(note.text, ControlsSettings::kNoGyroNote);
    sensor->presence = GyroPresence::Present;
    w.frames(1);
    EXPECT_EQ(note.text, "");
    sensor->presence = GyroPresence::Absent;
    page.SetGyroAim(CS::GyroOff);
    w.frames(1);
    EXPECT_EQ(note.text, "");
}
