#pragma once
// A binding table: the actions a game defines and what each device does for them. The engine knows an
// action only by its number and name; the game hands its table over once at start-up (InputBindings::use)
// and every device reads it, so a new control or a rebinding is one line of the game's table.
//
// An action's output is what the game reads when it is done, the same from every device: keys and named
// buttons held, a mouse button held, a key tapped in turn from a list on each press, a scroll notch, or a
// pair of axes (a stick or a drag). The keyboard's column is the output keys themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/input/keys.hpp"
#include "engine/math/math.hpp"

namespace zen {

struct InputFrame;

// The game's number for one of its actions; the game's own enum converts to it.
struct ActionId {
    int value = -1;
    constexpr ActionId() = default;
    constexpr explicit ActionId(int v) : value(v) {}
    template <class E>
        requires std::is_enum_v<E>
    constexpr ActionId(E e) : value(static_cast<int>(e)) {}
    template <class E>
        requires std::is_enum_v<E>
    constexpr explicit operator E() const { return static_cast<E>(value); }
    friend constexpr bool operator==(ActionId, ActionId) = default;
};

// A game controller's controls: its buttons in SDL's numbering, its triggers and its two sticks.
enum class PadControl : uint8_t {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight,
    LeftTrigger = 32, RightTrigger,
    LeftStickAxes = 40, RightStickAxes,
    None = 255
};

// What a touch device gives an action: a round button of the default layout, the movement stick or
// the look area.
enum class TouchControl : uint8_t { None, Button, Stick, LookArea };

struct ActionOutput {
    std::vector<Key> keys;    // held while the control is held
    std::string button;       // a named button held while the control is held ("Fire1"), or empty
    int mouseButton = -1;     // a mouse button held while the control is held (1: the secondary)
    std::vector<Key> cycle;   // each press taps the next of these keys, in turn
    float scroll = 0;         // notches scrolled on each press (a device adds them as the presses arrive)
    // Axes driven by a stick or a drag: analog ones ("Horizontal") take the deflection, clamped with the
    // other devices'; look ones ("Mouse X") take the turn as-is. Empty for none.
    std::string axisX, axisY;
    bool lookAxes = false;
    bool dragTurns = false;   // on the touch screen, a finger held on its button and dragged turns the view
};

struct ActionBinding {
    ActionId action;
    std::string name;                     // for logs and tools
    ActionOutput output;
    PadControl pad = PadControl::None;
    TouchControl touch = TouchControl::None;
    // For a touch button: its label and its place in the default layout (1280x720 reference screen).
    std::string touchLabel;
    vec2 touchCenter{0};
    float touchRadius = 0;
};

class InputBindings {
public:
    std::vector<ActionBinding> actions;

    const ActionBinding* find(ActionId action) const;
    // The first action the pad control or the touch control does; null for none.
    const ActionBinding* forPad(PadControl control) const;
    const ActionBinding* forTouch(TouchControl control) const;

    // The table every device reads. Empty until the game hands its own over; a device then does nothing.
    static void use(InputBindings table);
    static const InputBindings& current();
};

// Turns held controls and presses into what an action outputs. One per device: the keys tapped in turn
// go on from where that device's last press left them.
class ActionPresser {
public:
    // While the control is held, every frame.
    static void hold(const ActionOutput& output, InputFrame& frame);
    // The frame the control goes down: the next key of its cycle.
    void press(const ActionBinding& binding, InputFrame& frame);
    // A deflection or drag on the action's axes; +y is up.
    static void axes(const ActionOutput& output, vec2 value, InputFrame& frame);

private:
    std::vector<std::pair<int, size_t>> next_;  // per action, the next key of its cycle
};

}  // namespace zen
