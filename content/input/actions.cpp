#include "content/input/actions.hpp"

#include "game/misc/GameActions.hpp"

namespace zen::content {

namespace {

using A = GameAction;
using P = PadControl;
using T = TouchControl;

// What an action presses, said in a few words.
struct Out : ActionOutput {
    Out& key(Key k) { keys.push_back(k); return *this; }
    Out& named(std::string name) { button = std::move(name); return *this; }
    Out& mouse(int b) { mouseButton = b; return *this; }
    Out& inTurn(std::vector<Key> k) { cycle = std::move(k); return *this; }
    Out& notches(float n) { scroll = n; return *this; }
    Out& moves(std::string x, std::string y) { axisX = std::move(x); axisY = std::move(y); return *this; }
    Out& looks(std::string x, std::string y) { moves(std::move(x), std::move(y)); lookAxes = true; return *this; }
    Out& turnsView() { dragTurns = true; return *this; }
};
Out keys(Key k) {
    Out o;
    o.key(k);
    return o;
}

// One line an action: its output (the keyboard's column), its pad control, its touch control. The touch
// buttons' lines keep the default layout's order, which is also the order a stored layout lists them in.
// Thumb reach on a phone held in landscape: fire under the right thumb with aim, jump and reload around
// it, the rarer actions further in. Kept low on the right so the kill feed under the pause button has
// the corner above them, even on a 21:9 screen with a gesture bar.
InputBindings makeTable() {
    InputBindings t;
    t.actions = {
        {A::Fire, "fire", Out().named("Fire1").turnsView(), P::RightTrigger, T::Button, "FIRE", {1130, 540}, 78},
        {A::Aim, "aim", Out().mouse(1).turnsView(), P::LeftTrigger, T::Button, "AIM", {980, 458}, 50},
        {A::Jump, "jump", Out().key(Key::Space).named("Jump"), P::A, T::Button, "JUMP", {980, 636}, 52},
        {A::Reload, "reload", keys(Key::R), P::X, T::Button, "RELOAD", {1214, 402}, 46},
        {A::SwitchWeapon, "switch", Out().inTurn({Key::Alpha2, Key::Alpha1}), P::Y, T::Button, "SWAP", {1084, 390}, 42},
        {A::Crouch, "crouch", keys(Key::C), P::B, T::Button, "CROUCH", {850, 636}, 46},
        {A::Knife, "knife", keys(Key::F), P::LeftShoulder, T::Button, "KNIFE", {840, 506}, 42},
        {A::Grenade, "grenade", keys(Key::G), P::RightShoulder, T::Button, "NADE", {860, 380}, 42},
        {A::Use, "use", keys(Key::E), P::DpadUp, T::Button, "USE", {720, 600}, 42},
        {A::Pause, "pause", keys(Key::Escape), P::Start, T::Button, "II", {1225, 55}, 34},
        {A::Weapon1, "weapon 1", keys(Key::Alpha1), P::DpadLeft, T::None, {}, {}, 0},
        {A::Weapon2, "weapon 2", keys(Key::Alpha2), P::DpadRight, T::None, {}, {}, 0},
        {A::NextWeapon, "next weapon", Out().notches(-1), P::DpadDown, T::None, {}, {}, 0},
        {A::Sprint, "sprint", keys(Key::LeftShift), P::LeftStick, T::None, {}, {}, 0},
        {A::Menu, "menu", keys(Key::Tab), P::Back, T::None, {}, {}, 0},
        {A::GyroHold, "gyro", Out().named("Gyro"), P::RightStick, T::None, {}, {}, 0},
        {A::Move, "move", Out().moves("Horizontal", "Vertical"), P::LeftStickAxes, T::Stick, {}, {}, 0},
        {A::Look, "look", Out().looks("Mouse X", "Mouse Y"), P::RightStickAxes, T::LookArea, {}, {}, 0},
    };
    return t;
}

}  // namespace

const InputBindings& inputActions() {
    static const InputBindings table = makeTable();
    return table;
}

void useInputActions() { InputBindings::use(inputActions()); }

}  // namespace zen::content
