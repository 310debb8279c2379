// The binding table: every device does for an action what the table's line for it says, and a new line
// or a changed one is all a rebinding takes.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "content/input/actions.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/sdl_input.hpp"
#include "engine/ui/touch_controls.hpp"
#include "game/misc/GameActions.hpp"

namespace zen {
namespace {

using Phase = PointerEvent::Phase;

// Puts a table in place for one test and the game's own back afterwards.
struct TableInUse {
    // The table is installed through a static call and handed to no device, so pads, touch
    // controls and scripted devices in the test all work from this one table.
    explicit TableInUse(InputBindings table) { InputBindings::use(std::move(table)); }
    // Runs on an early return from a failed ASSERT too, so the next test finds the game's table in
    // place. The guard has to be a named local: an unnamed temporary would put the table back at
    // the end of its own statement.
    ~TableInUse() { content::useInputActions(); }
};

// Drives the gamepad code with hand-made SDL events instead of hardware. Events go in through
// send, and what they amount to comes out in the frame that the next poll fills.
struct Pad {
    SdlGamepad device;
    void send(Uint32 type, Uint8 control, Sint16 value = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so only the member that matches the type is filled in.
        if (type == SDL_CONTROLLERAXISMOTION) {
            e.caxis.which = 1;
            e.caxis.axis = control;
            e.caxis.value = value;
        } else {
            e.cbutton.which = 1;
            e.cbutton.button = control;
        }
        device.handleEvent(e);
    }
    // Holds a pad control (a button or a trigger) through one poll.
    InputFrame hold(PadControl c) {
        // SDL reports triggers as axes, so they are held by a full deflection, 32767 being the
        // largest Sint16, and let go by a zero.
        if (c == PadControl::LeftTrigger || c == PadControl::RightTrigger) {
            const Uint8 axis = c == PadControl::LeftTrigger ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
            send(SDL_CONTROLLERAXISMOTION, axis, 32767);
            InputFrame f = poll();
            send(SDL_CONTROLLERAXISMOTION, axis, 0);
            return f;
        }
        // The cast holds only while PadControl numbers its buttons as SDL does.
        send(SDL_CONTROLLERBUTTONDOWN, static_cast<Uint8>(c));
        InputFrame f = poll();
        send(SDL_CONTROLLERBUTTONUP, static_cast<Uint8>(c));
        // Takes in the release and drops that frame, so the next hold starts with the button up.
        poll();
        return f;
    }
    InputFrame poll() {
        InputFrame f;
        device.poll(f, 1 / 60.0f);
        return f;
    }
};

// What a frame says the game sees, in one comparable line.
std::string pressed(const InputFrame& f) {
    // The order is fixed: keys, named buttons, mouse buttons, scroll. Pad A therefore reads "Space
    // [Jump] ". Every entry but the scroll ends in a space, which the expected strings must
    // repeat.
    std::string s;
    for (int k = 1; k < kKeyCount; ++k)
        if (f.keys[static_cast<size_t>(k)]) s += std::string(keyName(static_cast<Key>(k))) + " ";
    for (const auto& [name, down] : f.buttons)
        if (down) s += "[" + name + "] ";
    for (int b = 0; b < 3; ++b)
        if (f.mouseButtons[b]) s += "mouse" + std::to_string(b) + " ";
    if (f.scroll != 0) s += "scroll" + std::to_string(static_cast<int>(f.scroll));
    return s;
}

TEST(InputActions, ThePadPressesWhatItAlwaysPressed) {
    // The pad's controls before the table existed, as the player knows them.
    const struct {
        PadControl control;
        std::string expected;
    } cases[] = {
        {PadControl::RightTrigger, "[Fire1] "},       {PadControl::LeftTrigger, "mouse1 "},
        {PadControl::A, "Space [Jump] "},             {PadControl::B, "C "},
        {PadControl::X, "R "},                        {PadControl::LeftShoulder, "F "},
        {PadControl::RightShoulder, "G "},            {PadControl::DpadUp, "E "},
        {PadControl::DpadLeft, "1 "},                 {PadControl::DpadRight, "2 "},
        {PadControl::LeftStick, "Left Shift "},       {PadControl::Start, "Escape "},
        {PadControl::Back, "Tab "},                   {PadControl::RightStick, "[Gyro] "},
        {PadControl::DpadDown, "scroll-1"},           {PadControl::Guide, ""},
    };
    Pad pad;
    pad.send(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTX, 0);  // plugged in
    // The whole frame is compared, so a control that presses something extra fails as well.
    for (const auto& c : cases) EXPECT_EQ(pressed(pad.hold(c.control)), c.expected) << static_cast<int>(c.control);
    // Y takes the other of the two first weapons on each press.
    EXPECT_EQ(pressed(pad.hold(PadControl::Y)), "2 ");
    // The alternation lives in the device, so these three holds must share one Pad and keep their
    // order.
    EXPECT_EQ(pressed(pad.hold(PadControl::Y)), "1 ");
    EXPECT_EQ(pressed(pad.hold(PadControl::Y)), "2 ");
    // Two presses between two frames scroll two notches.
    pad.send(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad.send(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad.send(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    // Both presses came before this poll; reading only whether the button is down now would give
    // -1.
    EXPECT_EQ(pad.poll().scroll, -2);
}

TEST(InputActions, EveryTouchButtonPressesWhatThePadControlOfItsActionPresses) {
    World world;
    auto fingers = std::make_shared<ScriptedDevice>();
    world.input().addDevice(fingers);
    TouchControls& touch = world.createObject("touch").addComponent<TouchControls>();
    Pad pad;
    const TouchLayout layout = touch.device()->layout();
    int compared = 0;
    for (const TouchButtonLayout& b : layout.buttons) {
        const ActionBinding* action = content::inputActions().find(b.action);
        ASSERT_NE(action, nullptr) << b.label;
        if (action->pad == PadControl::None) continue;
        InputFrame byTouch;
        fingers->pointer(100, Phase::Down, b.center);
        // Order matters: the scripted device first puts the finger into the frame, then the touch
        // device reads it there and adds its presses to the same frame.
        fingers->poll(byTouch, 0);
        touch.device()->poll(byTouch, 0);
        fingers->pointer(100, Phase::Up, b.center);
        InputFrame lifted;
        // The lift goes through both devices too, so finger 100 is up before the next button
        // reuses its id.
        fingers->poll(lifted, 0);
        touch.device()->poll(lifted, 0);
        EXPECT_EQ(pressed(byTouch), pressed(pad.hold(action->pad))) << b.label;
        ++compared;
    }
    // Skipped actions are not counted, so the loop cannot pass by comparing too little.
    EXPECT_EQ(compared, 10) << "every button of the default layout has a pad control";
}

TEST(InputActions, ARebindingIsOneLineOfTheTable) {
    InputBindings table = content::inputActions();
    for (ActionBinding& a : table.actions)
        if (a.action == GameAction::Reload) {
            a.pad = PadControl::B;  // reload moves to B...
            a.touchLabel = "R";     // ...and its touch button is relabelled
        } else if (a.action == GameAction::Crouch) {
            // Crouch has to give up B, or holding B would press "C " along with "R ".
            a.pad = PadControl::None;
        }
    const TableInUse inUse(table);
    Pad pad;
    pad.send(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(pressed(pad.hold(PadControl::B)), "R ");
    EXPECT_EQ(pressed(pad.hold(PadControl::X)), "");
    EXPECT_EQ(TouchLayout::standard().button(GameAction::Reload)->label, "R");

    // The scripted device holds actions by the table too; its cycle starts with the first key.
    ScriptedDevice script;
    script.setAction(GameAction::Reload, true);
    script.setAction(GameAction::SwitchWeapon, true);
    InputFrame first, second;
    script.poll(first, 0);
    script.poll(second, 0);
    EXPECT_EQ(pressed(first), "R 2 ");
    EXPECT_EQ(pressed(second), "R ") << "the weapon switch is a press, not a hold";
    // Let go and set again to make a fresh press. Reload was never released, so the third frame
    // still has R, while the cycle has moved on from 2 to 1.
    script.setAction(GameAction::SwitchWeapon, false);
    script.setAction(GameAction::SwitchWeapon, true);
    InputFrame third;
    script.poll(third, 0);
    EXPECT_EQ(pressed(third), "R 1 ");
}

TEST(InputActions, WithoutATableTheDevicesPressNothing) {
    const TableInUse inUse(InputBindings{});
    World world;
    auto fingers = std::make_shared<ScriptedDevice>();
    world.input().addDevice(fingers);
    TouchControls& touch = world.createObject("touch").addComponent<TouchControls>();
    EXPECT_TRUE(touch.device()->layout().buttons.empty());
    // A finger down 50 to the right of the stick's centre, where a bound stick would be pushed
    // sideways.
    fingers->pointer(100, Phase::Down, touch.device()->layout().stickCenter + vec2{50, 0});
    world.step(1 / 60.0f);
    EXPECT_EQ(world.input().getAxisRaw("Horizontal"), 0);
    Pad pad;
    pad.send(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(pressed(pad.hold(PadControl::A)), "");
    // The left stick is still fully to the right here, since no event has brought it back, yet no
    // axis is reported.
    EXPECT_TRUE(pad.poll().analogAxes.empty());
}

}  // namespace
}  // namespace zen
