// Touch controls and the SDL devices turn fingers, keys, mice and pads into the game's named input.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/input/sdl_input.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/probe.hpp"
#include "game/misc/GameActions.hpp"

namespace zen {
namespace {

using Phase = PointerEvent::Phase;

// Tests drive the controls from outside: they queue pointer events on the scripted device, call
// frame() to step the world once, then read the result through input(). Nothing takes effect until
// that step, so events queued together land in the same frame.
struct TouchFixture : ::testing::Test {
    World world;
    std::shared_ptr<ScriptedDevice> fingers = std::make_shared<ScriptedDevice>();
    TouchControls* touch = nullptr;

    TouchFixture() {
        world.input().addDevice(fingers);
        // The world owns the component and this pointer only borrows it. Its device must exist as
        // soon as the component is added, because tests call layout() before the first frame.
        touch = &world.createObject("touch").addComponent<TouchControls>();
    }
    void frame() { world.step(1 / 60.f); }
    const TouchLayout& layout() { return touch->device()->layout(); }
    // Centres are in layout units. Tests hand them to the device as pixels, which holds only while
    // the screen is at the layout's own size.
    vec2 buttonCenter(GameAction a) {
        for (const auto& b : layout().buttons)
            if (b.action == a) return b.center;
        // A missing button is recorded as a failure without stopping the test, since a function
        // that returns a value can't use the fatal assertions. The caller carries on with the
        // point (0, 0).
        ADD_FAILURE() << "no such button";
        return {};
    }
    Input& input() { return world.input(); }
};

TEST_F(TouchFixture, StickMovesHorizontalAndVertical) {
    const vec2 c = layout().stickCenter;
    const float r = layout().stickRadius;
    // The value is the finger's offset from the fixed stick centre divided by the radius, so
    // landing on the right rim gives r / r = 1 at once, with no drag needed.
    fingers->pointer(100, Phase::Down, c + vec2{r, 0});
    frame();
    EXPECT_NEAR(input().getAxis("Horizontal"), 1, 1e-4);
    EXPECT_NEAR(input().getAxis("Vertical"), 0, 1e-4);

    // Screen y grows downwards, so a negative offset is up and must read as a positive Vertical.
    // The offset of 2r would give 2 and is held to 1.
    fingers->pointer(100, Phase::Move, c + vec2{0, -2 * r});  // up, past the rim
    frame();
    EXPECT_NEAR(input().getAxis("Horizontal"), 0, 1e-4);
    EXPECT_NEAR(input().getAxis("Vertical"), 1, 1e-4);

    // The offset's length is about 0.71 of the radius, inside the rim, so neither axis is cut
    // down. The downward half becomes -0.5 on Vertical.
    fingers->pointer(100, Phase::Move, c + vec2{-r * 0.5f, r * 0.5f});  // half down-left
    frame();
    EXPECT_NEAR(input().getAxis("Horizontal"), -0.5f, 1e-4);
    EXPECT_NEAR(input().getAxis("Vertical"), -0.5f, 1e-4);
    frame();  // the stick holds while the finger rests
    EXPECT_NEAR(input().getAxis("Horizontal"), -0.5f, 1e-4);

    // Both axes must be exactly zero in the very frame of the release: the stick leaves no
    // smoothing tail behind.
    fingers->pointer(100, Phase::Up, c);
    frame();
    EXPECT_EQ(input().getAxis("Horizontal"), 0);
    EXPECT_EQ(input().getAxis("Vertical"), 0);
    EXPECT_TRUE(touch->device()->shown());
}

TEST_F(TouchFixture, LookAreaDragTurnsAndStickWorksAtTheSameTime) {
    // Pointers arrive in pixels while the layout keeps its own units, so the size is set before
    // any press and the layout points below are doubled to match. The cast relies on the test
    // world running on headless services.
    static_cast<HeadlessServices&>(world.app()).setScreenSize({2560, 1440});  // twice the layout
    fingers->pointer(100, Phase::Down, 2.0f * (layout().stickCenter + vec2{layout().stickRadius, 0}));
    fingers->pointer(101, Phase::Down, {1800, 400});
    frame();
    // The finger moves 80 pixels right and 40 up, which the scale of 2 turns into 40 and 20.
    // Screen y falls on the way up, yet Mouse Y must come out positive.
    fingers->pointer(101, Phase::Move, {1880, 360});  // 40 right and 20 up in layout units
    frame();
    const float speed = layout().lookSpeed;
    EXPECT_NEAR(input().getAxisRaw("Mouse X"), 40 * speed, 1e-4);
    EXPECT_NEAR(input().getAxisRaw("Mouse Y"), 20 * speed, 1e-4);
    EXPECT_NEAR(input().getAxis("Horizontal"), 1, 1e-4);
    EXPECT_TRUE(input().pointerEvents().empty());  // fingers the controls took are theirs
    // Look is a per-frame movement, so a resting finger gives zero, unlike the stick, which keeps
    // its value.
    frame();
    EXPECT_EQ(input().getAxisRaw("Mouse X"), 0);
}

TEST_F(TouchFixture, ButtonsPressTheirKeysWhileHeldAndForOneFrameOnATap) {
    struct Case {
        GameAction action;
        std::function<bool(const Input&)> pressed;
    };
    // Each predicate names all that the action must produce. Jump has to set both the named button
    // and the key, as game code may ask for either, and Aim must hold the right mouse button
    // without also firing.
    const Case cases[] = {
        {GameAction::Fire, [](const Input& in) { return in.getButton("Fire1"); }},
        {GameAction::Jump, [](const Input& in) { return in.getButton("Jump") && in.getKey(Key::Space); }},
        {GameAction::Reload, [](const Input& in) { return in.getKey(Key::R); }},
        {GameAction::Crouch, [](const Input& in) { return in.getKey(Key::C); }},
        {GameAction::Knife, [](const Input& in) { return in.getKey(Key::F); }},
        {GameAction::Grenade, [](const Input& in) { return in.getKey(Key::G); }},
        {GameAction::Use, [](const Input& in) { return in.getKey(Key::E); }},
        {GameAction::Pause, [](const Input& in) { return in.getKey(Key::Escape); }},
        {GameAction::Aim, [](const Input& in) { return in.getMouseButton(1) && !in.getButton("Fire1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        const vec2 at = buttonCenter(c.action);
        fingers->pointer(110, Phase::Down, at);
        frame();
        EXPECT_TRUE(c.pressed(input()));
        frame();
        EXPECT_TRUE(c.pressed(input()));
        fingers->pointer(110, Phase::Up, at);
        frame();
        EXPECT_FALSE(c.pressed(input()));
        // Down and up between two frames still presses for one frame.
        fingers->pointer(111, Phase::Down, at);
        // Both events are queued before the step, so a device that looked only at the final state
        // would miss the tap. The press has to be latched, shown for one frame and then dropped.
        fingers->pointer(111, Phase::Up, at);
        frame();
        EXPECT_TRUE(c.pressed(input()));
        frame();
        EXPECT_FALSE(c.pressed(input()));
    }
}

TEST_F(TouchFixture, WeaponButtonAlternatesBetweenTheTwoWeapons) {
    const vec2 at = buttonCenter(GameAction::SwitchWeapon);
    std::vector<std::string> picked;
    for (int i = 0; i < 3; ++i) {
        fingers->tap(at, 100);
        frame();
        // getKeyDown is true only in the frame a key goes down, so it is read straight after the
        // step. A dash records that neither key was pressed, which keeps a failure readable.
        picked.push_back(input().getKeyDown(Key::Alpha2) ? "2" : input().getKeyDown(Key::Alpha1) ? "1" : "-");
        // This extra frame lets the key come up, so that the next tap is a new press and not a
        // continuation of the last.
        frame();
    }
    EXPECT_EQ(picked, (std::vector<std::string>{"2", "1", "2"}));
}

TEST_F(TouchFixture, FingersOnUiControlsAreLeftToTheUi) {
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& b = canvas.addChild("pauseMenuButton");
    // The control covers pixels 800..1000 by 100..200, so the tap at (850, 150) lands on it.
    b.addComponent<UiRect>().place({0, 0}, {800, 100}, {200, 100});
    b.addComponent<Image>();
    int clicks = 0;
    b.addComponent<Button>().onClick.addListener([&] { ++clicks; });
    frame();
    fingers->tap({850, 150}, 100);
    frame();
    frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(input().getAxisRaw("Mouse X"), 0);
}

TEST_F(TouchFixture, OverlayDrawsOnlyOnceTouchIsUsed) {
    frame();
    // Held by reference and read again after each step, so the later checks see the list as it is
    // by then.
    const auto& list = world.ensureSystem<UiSystem>().drawList();
    EXPECT_TRUE(list.vertices.empty());
    // This point lies in the look area, as the drag test above shows, so a touch that presses no
    // button is enough to bring the overlay up.
    fingers->tap({900, 200}, 100);
    frame();
    EXPECT_FALSE(list.vertices.empty());
    for (const UiVertex& v : list.vertices) EXPECT_LT(v.color.a, 1.0f);  // see-through

    // Disabling must stop both halves: the overlay is no longer drawn, and a press on Fire no
    // longer reaches the game. The layout stays readable, since buttonCenter still uses it below.
    touch->setEnabled(false);
    frame();
    EXPECT_TRUE(list.vertices.empty());
    fingers->pointer(100, Phase::Down, buttonCenter(GameAction::Fire));
    frame();
    EXPECT_FALSE(input().getButton("Fire1"));
}

// ---- SDL devices, fed synthetic events ----

SDL_Event keyEvent(SDL_Scancode sc, bool down) {
    // The event is zeroed and only its type and scancode are filled in, so the tests depend on the
    // key's physical position and not on the character it types.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    return e;
}

TEST(InputSdl, KeyboardAndMouseFeedKeysButtonsLookAndPointers) {
    HeadlessServices app;
    // The device is used without a world: events go in through handleEvent and each poll fills a
    // fresh InputFrame. What a poll reports as movement or as a tap must not turn up again in the
    // next.
    SdlKeyboardMouse km(app);
    struct KeyCase {
        SDL_Scancode sc;
        Key key;
    };
    // SDL places the 0 scancode after 9, so the digit row can't be mapped by simple counting from
    // zero. The keypad's 1 is not the row's 1 and maps to None.
    for (const KeyCase c : {KeyCase{SDL_SCANCODE_R, Key::R}, {SDL_SCANCODE_1, Key::Alpha1},
                            {SDL_SCANCODE_0, Key::Alpha0}, {SDL_SCANCODE_LSHIFT, Key::LeftShift},
                            {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_TAB, Key::Tab},
                            {SDL_SCANCODE_F12, Key::F12}, {SDL_SCANCODE_KP_1, Key::None}})
        EXPECT_EQ(SdlKeyboardMouse::keyForScancode(c.sc), c.key);

    // A key pressed and released between two frames still shows for one frame.
    km.handleEvent(keyEvent(SDL_SCANCODE_E, true));
    km.handleEvent(keyEvent(SDL_SCANCODE_E, false));
    InputFrame f1;
    km.poll(f1, 1 / 60.f);
    EXPECT_TRUE(f1.keys[static_cast<size_t>(Key::E)]);
    InputFrame f2;
    km.poll(f2, 1 / 60.f);
    EXPECT_FALSE(f2.keys[static_cast<size_t>(Key::E)]);

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300;
    motion.motion.y = 200;
    motion.motion.xrel = 5;
    motion.motion.yrel = 3;
    km.handleEvent(motion);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    // SDL numbers the right button 3, with the middle one as 2, while the game's right button is
    // index 1. The same index serves as the pointer's id.
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.x = 300;
    click.button.y = 200;
    km.handleEvent(click);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    km.handleEvent(wheel);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The accented letter takes two bytes in UTF-8, so this also checks that typed text passes
    // through whole.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "hé");
    km.handleEvent(text);
    InputFrame f3;
    km.poll(f3, 1 / 60.f);
    EXPECT_EQ(f3.mouseDelta, vec2(5, -3));  // +y is up for the look axes
    EXPECT_EQ(f3.mousePosition, vec2(300, 200));
    EXPECT_TRUE(f3.mouseButtons[1]);
    EXPECT_EQ(f3.scroll, -1);
    EXPECT_EQ(f3.text, "hé");
    // Only the motion and the click make pointers, in the order they arrived, so the click is at
    // index 1. Keys, wheel and text add none.
    ASSERT_EQ(f3.pointers.size(), 2u);
    EXPECT_EQ(f3.pointers[1].id, 1);
    EXPECT_EQ(f3.pointers[1].phase, Phase::Down);

    // Locked: motion only turns the view, and the UI hears nothing.
    app.setCursorLocked(true);
    // The same motion is sent a second time. A delta of (5, -3) again, and not (10, -6), shows
    // that the previous poll used up the first one.
    km.handleEvent(motion);
    InputFrame f4;
    km.poll(f4, 1 / 60.f);
    EXPECT_EQ(f4.mouseDelta, vec2(5, -3));
    EXPECT_TRUE(f4.pointers.empty());

    // Losing focus lets go of held keys and buttons.
    km.handleEvent(keyEvent(SDL_SCANCODE_W, true));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    km.handleEvent(focus);
    // Two polls are needed because a press may still show for one frame after its release, as the
    // E key did. The right button never got an up event, so only the loss of focus can have let it
    // go.
    InputFrame f5, f6;
    km.poll(f5, 1 / 60.f);
    km.poll(f6, 1 / 60.f);
    EXPECT_FALSE(f6.keys[static_cast<size_t>(Key::W)]);
    EXPECT_FALSE(f6.mouseButtons[1]);
}

// SDL's mouse counts in the window's units; the game's pointers are in the screen's pixels, which a dense
// screen has more of (a phone's browser page at a device-pixel ratio of 2.625, a laptop at 2).
TEST(InputSdl, MousePointsInWindowUnitsBecomeScreenPixels) {
    struct Case {
        vec2 point;
        ivec2 window, screen;
        vec2 expected;
    };
    const Case cases[] = {
        {{572, 325}, {915, 412}, {2402, 1082}, {572 * 2402 / 915.0f, 325 * 1082 / 412.0f}},
        {{100, 50}, {640, 360}, {1280, 720}, {200, 100}},
        {{100, 50}, {1280, 720}, {1280, 720}, {100, 50}},  // the desktop's usual window: unchanged
        {{100, 50}, {0, 0}, {1280, 720}, {100, 50}},       // nothing known of the window
        {{100, 50}, {640, 360}, {0, 0}, {100, 50}},
    };
    for (const Case& c : cases) {
        // Each axis is scaled by its own ratio: 572 * 2402 / 915 is about 1501.6 and 325 * 1082 /
        // 412 about 853.5. If either size is zero the point is returned as it came, which avoids a
        // division by zero or a collapse to the corner.
        const vec2 got = SdlKeyboardMouse::windowToScreen(c.point, c.window, c.screen);
        EXPECT_NEAR(got.x, c.expected.x, 1e-3f) << c.window.x << "x" << c.window.y;
        EXPECT_NEAR(got.y, c.expected.y, 1e-3f) << c.window.x << "x" << c.window.y;
    }
}

TEST(InputSdl, FingersBecomePointersFrom100InPixels) {
    HeadlessServices app;
    app.setScreenSize({1000, 500});
    SdlTouch touch(app);
    // SDL gives finger positions as fractions of the screen, so on this 1000 x 500 screen (0.5,
    // 0.5) becomes (500, 250).
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        touch.handleEvent(e);
    };
    // SDL's finger ids can be any number, so each finger gets the lowest free id from 100 up. That
    // keeps fingers apart from mouse pointers, whose ids are button indices.
    finger(SDL_FINGERDOWN, 987654321, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 42, 0.1f, 0.2f);
    finger(SDL_FINGERMOTION, 42, 0.2f, 0.2f);
    finger(SDL_FINGERUP, 987654321, 0.5f, 0.5f);
    finger(SDL_FINGERMOTION, 7, 0.3f, 0.3f);  // a finger never seen going down is ignored
    InputFrame f;
    touch.poll(f, 0);
    ASSERT_EQ(f.pointers.size(), 4u);
    EXPECT_EQ(f.pointers[0].id, 100);
    EXPECT_EQ(f.pointers[0].position, vec2(500, 250));
    EXPECT_EQ(f.pointers[1].id, 101);
    EXPECT_EQ(f.pointers[2].position, vec2(200, 100));
    EXPECT_EQ(f.pointers[3].phase, Phase::Up);
    // Finger 42 is still down and keeps 101, so 100 is the only one of the two that has come free.
    finger(SDL_FINGERDOWN, 5, 0, 0);  // reuses the lifted finger's id
    InputFrame g;
    touch.poll(g, 0);
    EXPECT_EQ(g.pointers.at(0).id, 100);
}

TEST(InputSdl, GamepadSticksAndButtonsDriveTheGame) {
    SdlGamepad pad;
    // Both helpers and the removal below use the same instance id, so they all speak of one pad.
    // No device-added event is sent first: the pad's first input is enough to start tracking it.
    auto axis = [&](Uint8 a, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 3;
        e.caxis.axis = a;
        e.caxis.value = v;
        pad.handleEvent(e);
    };
    auto button = [&](Uint8 b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = 3;
        e.cbutton.button = b;
        pad.handleEvent(e);
    };
    axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // The dead zone is measured on the stick as a whole. 3000 is about 0.09 of full travel and
    // would be dropped alone, but with X at full it must survive. SDL's positive Y is down, hence
    // a negative Vertical.
    axis(SDL_CONTROLLER_AXIS_LEFTY, 3000);  // inside the dead zone on its own, but the stick is pushed right
    axis(SDL_CONTROLLER_AXIS_RIGHTY, -32767);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    button(SDL_CONTROLLER_BUTTON_A, true);
    button(SDL_CONTROLLER_BUTTON_Y, true);
    button(SDL_CONTROLLER_BUTTON_Y, false);
    InputFrame f;
    // The look movement grows with the time passed to poll, so half a second at full tilt gives
    // half of lookSpeed.
    pad.poll(f, 0.5f);
    EXPECT_GT(f.analogAxes["Horizontal"], 0.95f);
    EXPECT_LT(f.analogAxes["Vertical"], 0);
    EXPECT_NEAR(f.deltaAxes["Mouse Y"], pad.lookSpeed * 0.5f, 1e-3);  // stick up looks up
    EXPECT_TRUE(f.buttons["Fire1"]);
    EXPECT_TRUE(f.keys[static_cast<size_t>(Key::Space)]);
    EXPECT_TRUE(f.keys[static_cast<size_t>(Key::Alpha2)]);

    // The two together reach about 2828, or 0.09 of full travel, which is inside the dead zone, so
    // both axes must be exactly zero.
    axis(SDL_CONTROLLER_AXIS_LEFTX, 2000);  // rest noise
    axis(SDL_CONTROLLER_AXIS_LEFTY, -2000);
    InputFrame g;
    pad.poll(g, 0.5f);
    EXPECT_EQ(g.analogAxes["Horizontal"], 0);
    EXPECT_EQ(g.analogAxes["Vertical"], 0);
    EXPECT_FALSE(g.keys[static_cast<size_t>(Key::Alpha2)]);

    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 3;
    // A is still held when the pad goes away and no button-up will follow, so the removal itself
    // has to release Space.
    pad.handleEvent(removed);
    EXPECT_EQ(pad.connected(), 0);
    InputFrame h;
    pad.poll(h, 0.5f);
    EXPECT_FALSE(h.keys[static_cast<size_t>(Key::Space)]);
}

TEST(InputSdl, FingersLiftWhenTheWindowLosesFocusOrIsHidden) {
    HeadlessServices app;
    app.setScreenSize({1000, 500});
    for (const Uint8 event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN}) {
        SCOPED_TRACE(static_cast<int>(event));
        SdlTouch touch(app);
        auto finger = [&](Uint32 type, SDL_FingerID id) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.fingerId = id;
            e.tfinger.x = e.tfinger.y = 0.5f;
            touch.handleEvent(e);
        };
        finger(SDL_FINGERDOWN, 3);
        finger(SDL_FINGERDOWN, 9);
        InputFrame down;
        // This poll drains the two presses, leaving only the lifts for the next one.
        touch.poll(down, 0);
        SDL_Event gone{};
        gone.type = SDL_WINDOWEVENT;
        gone.window.event = event;
        touch.handleEvent(gone);
        finger(SDL_FINGERUP, 3);  // the screen's late word on a finger already let go adds nothing
        InputFrame lifted;
        touch.poll(lifted, 0);
        ASSERT_EQ(lifted.pointers.size(), 2u);
        for (const PointerEvent& p : lifted.pointers) EXPECT_EQ(p.phase, Phase::Up);
        // Different ids prove that each finger was lifted once, and not one finger twice.
        EXPECT_NE(lifted.pointers[0].id, lifted.pointers[1].id);
        EXPECT_EQ(touch.activeFingers(), 0);
    }
}

// Fire held and the stick pushed when the page is hidden: nothing stays held once it is back.
TEST(InputSdl, TouchControlsLetGoWhenTheWindowTakesTheFingersAway) {
    World world;
    auto sdlTouch = std::make_shared<SdlTouch>(world.app());
    world.input().addDevice(sdlTouch);
    TouchControls& controls = world.createObject("touch").addComponent<TouchControls>();
    const ivec2 screen = world.app().screenSize();
    const TouchLayout::Placed at = controls.device()->placed();
    const float scale = controls.device()->layout().scaleFor(screen);
    vec2 fire{0};
    // The placed positions run parallel to the layout's buttons, so the index found in one is used
    // in the other.
    for (size_t i = 0; i < controls.layout.buttons.size(); ++i)
        if (controls.layout.buttons[i].action == GameAction::Fire) fire = at.buttons[i];
    auto finger = [&](Uint32 type, SDL_FingerID id, vec2 ref) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        // This goes the opposite way to the device: layout units times the scale give pixels, and
        // dividing by the screen size gives the fraction SDL would report.
        e.tfinger.x = ref.x * scale / static_cast<float>(screen.x);
        e.tfinger.y = ref.y * scale / static_cast<float>(screen.y);
        sdlTouch->handleEvent(e);
    };
    finger(SDL_FINGERDOWN, 1, fire);
    finger(SDL_FINGERDOWN, 2, at.stickCenter);
    world.step(1 / 60.f);
    // The press on the exact centre gives no deflection, so the stick needs this drag before it
    // counts as pushed.
    finger(SDL_FINGERMOTION, 2, at.stickCenter + vec2{80, 0});
    world.step(1 / 60.f);
    // These are fatal on purpose: if nothing were held before the window is hidden, finding
    // nothing held afterwards would prove nothing.
    ASSERT_TRUE(world.input().getButton("Fire1"));
    ASSERT_GT(world.input().getAxisRaw("Horizontal"), 0.5f);
    SDL_Event hidden{};
    hidden.type = SDL_WINDOWEVENT;
    hidden.window.event = SDL_WINDOWEVENT_HIDDEN;
    sdlTouch->handleEvent(hidden);
    world.step(1 / 60.f);
    world.step(1 / 60.f);
    EXPECT_FALSE(world.input().getButton("Fire1"));
    EXPECT_EQ(world.input().getAxisRaw("Horizontal"), 0.0f);
    // The device's own stick value is checked as well as the axis, so no stale deflection is left
    // inside the controls.
    EXPECT_EQ(controls.device()->stickValue(), vec2(0));
}

TEST(InputSdl, DeviceOrientationReadingsBecomeTurnsAboutTheDevicesOwnAxes) {
    struct Case {
        vec3 from, to;
        vec3 turn;  // degrees about the device's x, y, z
    };
    // The readings are alpha, beta, gamma, while the turn is about x, y, z, so alpha feeds z, beta
    // x and gamma y. The turn is that between two orientations, not a subtraction of angles: 350
    // to 10 is 20, not -340, and the last case is a 2 degree roll although all three angles jump.
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}},       // alpha turns about the screen's normal
        {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}},       // beta tips the top edge up about x
        {{0, 0, 0}, {0, 0, -10}, {0, -10, 0}},     // gamma rolls about y
        {{350, 0, 0}, {10, 0, 0}, {0, 0, 20}},     // alpha wraps round
        {{90, 0, 0}, {90, 10, 0}, {10, 0, 0}},     // about the device's x, wherever alpha points it
        {{30, 20, 80}, {30, 20, 80}, {0, 0, 0}},
        {{0, 89, 0}, {0, 91, 0}, {2, 0, 0}},       // through upright without a jump
        {{0, 0, 89}, {180, 180, -89}, {0, 2, 0}},  // gamma's range ends: the same roll in other angles
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << "," << c.from.z << " -> " << c.to.x << ","
                                        << c.to.y << "," << c.to.z);
        // turnBetween answers in radians, converted here to match the table.
        const vec3 got = SdlGyroscope::turnBetween(c.from, c.to) * math::rad2deg;
        EXPECT_NEAR(got.x, c.turn.x, 1e-2f);
        EXPECT_NEAR(got.y, c.turn.y, 1e-2f);
        EXPECT_NEAR(got.z, c.turn.z, 1e-2f);
    }
    // A reading that is not a number gives no turn, so it can't spread into the view's rotation.
    EXPECT_EQ(SdlGyroscope::turnBetween({0, 0, 0}, {0, std::nanf(""), 0}), vec3(0));

    // The view's axes in the device's for each way the screen is turned: the right edge up in the usual
    // landscape, and always right and up across the screen with the screen's normal towards the player.
    const std::pair<int, std::pair<vec3, vec3>> screens[] = {
        {0, {{1, 0, 0}, {0, 1, 0}}}, {90, {{0, -1, 0}, {1, 0, 0}}}, {180, {{-1, 0, 0}, {0, -1, 0}}},
        {270, {{0, 1, 0}, {-1, 0, 0}}}, {-90, {{0, 1, 0}, {-1, 0, 0}}}, {45, {{1, 0, 0}, {0, 1, 0}}}};
    // -90 must match 270, and an angle that is not a quarter turn, such as 45, falls back to the
    // axes for 0. The comparisons are exact, so axes worked out from sine and cosine would fail on
    // their rounding residue.
    for (const auto& [degrees, axes] : screens) {
        vec3 right, up;
        SdlGyroscope::screenAxes(degrees, right, up);
        EXPECT_EQ(right, axes.first) << degrees;
        EXPECT_EQ(up, axes.second) << degrees;
        EXPECT_EQ(glm::cross(right, up), vec3(0, 0, 1)) << degrees;
    }
}

TEST(InputSdl, TheInputSaysWhetherAnyDeviceHasAGyroscope) {
    struct Reports final : InputDevice {
        GyroPresence g;
        explicit Reports(GyroPresence p) : g(p) {}
        void poll(InputFrame&, float) override {}
        GyroPresence gyroscope() const override { return g; }
    };
    using G = GyroPresence;
    // Present outranks Absent, and Absent outranks Unknown, whatever order the devices were added
    // in. Unknown remains only when no device has given an answer.
    const std::pair<std::vector<G>, G> cases[] = {
        {{}, G::Unknown},
        {{G::Unknown, G::Unknown}, G::Unknown},
        {{G::Unknown, G::Absent}, G::Absent},
        {{G::Absent, G::Present, G::Unknown}, G::Present},
    };
    for (const auto& [devices, expected] : cases) {
        Input input;
        // A scripted device joins every case, so it must answer Unknown itself, or the case with
        // no reports would fail.
        input.addDevice(std::make_shared<ScriptedDevice>());
        for (G g : devices) input.addDevice(std::make_shared<Reports>(g));
        EXPECT_EQ(input.gyroscope(), expected) << devices.size();
    }
}

}  // namespace
}  // namespace zen
