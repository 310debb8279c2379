/*
 * Holds one process-wide table that maps actions to pad and touch controls, and turns bound
 * actions into the keys, buttons and axes of an input frame. Look-ups scan the current table in
 * order, and the presser writes what they find into the frame.
 */
#include "engine/input/bindings.hpp"

#include <algorithm>

#include "engine/input/input.hpp"

namespace zen {

namespace {
InputBindings& installed() {
    static InputBindings table;
    return table;
}
}  // namespace

// Replaces the table in place: references from current() then show the new bindings, but pointers
// from earlier look-ups are no longer valid.
void InputBindings::use(InputBindings table) { installed() = std::move(table); }

const InputBindings& InputBindings::current() { return installed(); }

namespace {
template <class Match>
const ActionBinding* firstOf(const std::vector<ActionBinding>& actions, Match match) {
    // The first match wins when several bindings share a control.
    const auto it = std::find_if(actions.begin(), actions.end(), match);
    return it == actions.end() ? nullptr : &*it;
}
}  // namespace

const ActionBinding* InputBindings::find(ActionId action) const {
    return firstOf(actions, [action](const ActionBinding& b) { return b.action == action; });
}

const ActionBinding* InputBindings::forPad(PadControl control) const {
    return firstOf(actions, [control](const ActionBinding& b) { return b.pad == control; });
}

const ActionBinding* InputBindings::forTouch(TouchControl control) const {
    return firstOf(actions, [control](const ActionBinding& b) { return b.touch == control; });
}

// Only sets flags, never clears them, so several held controls can share a key.
void ActionPresser::hold(const ActionOutput& output, InputFrame& frame) {
    for (Key k : output.keys) frame.keys[static_cast<size_t>(k)] = true;
    if (!output.button.empty()) frame.buttons[output.button] = true;
    if (output.mouseButton >= 0 && output.mouseButton < 3) frame.mouseButtons[output.mouseButton] = true;
}

void ActionPresser::press(const ActionBinding& binding, InputFrame& frame) {
    const ActionOutput& output = binding.output;
    if (!output.cycle.empty()) {
        auto it = next_.begin();
        while (it != next_.end() && it->first != binding.action.value) ++it;
        if (it == next_.end()) it = next_.insert(next_.end(), {binding.action.value, 0});
        frame.keys[static_cast<size_t>(output.cycle[it->second % output.cycle.size()])] = true;
        // With three keys, presses give 0, 1, 2, 0. The modulo on reading keeps a stored 2 in
        // range if the cycle now has two keys.
        it->second = (it->second + 1) % output.cycle.size();
    }
}

void ActionPresser::axes(const ActionOutput& output, vec2 value, InputFrame& frame) {
    auto& into = output.lookAxes ? frame.deltaAxes : frame.analogAxes;
    // Adds, so several sources on one axis sum without clamping.
    if (!output.axisX.empty()) into[output.axisX] += value.x;
    if (!output.axisY.empty()) into[output.axisY] += value.y;
}

}  // namespace zen
