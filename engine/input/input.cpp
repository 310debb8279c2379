/*
 * Merges what all devices report into one InputFrame and turns it into the state the game queries.
 * Input::beginFrame polls the devices in the order they were added, lets the frame tap change the
 * result, applies an overlay's capture, sorts out UI presses and only then updates keys, mouse,
 * axes and buttons. The Down and Up queries compare this frame's state with the saved previous
 * one, so a second beginFrame within a frame would swallow edges. ScriptedDevice queues what code
 * asks for and hands it over in poll.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <array>

namespace zen {

std::string_view keyName(Key key) {
    // The key's number is the index here, so the names must stay in the order of the Key enum.
    static constexpr std::array<std::string_view, kKeyCount> names = {
        "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
        "S", "T", "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
        "Space", "Return", "Escape", "Tab", "Backspace", "Delete", "Left Shift", "Right Shift",
        "Left Control", "Right Control", "Left Alt", "Right Alt", "Up", "Down", "Left", "Right",
        "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    const auto i = static_cast<size_t>(key);
    return i < names.size() ? names[i] : "?";
}

namespace {
// Keyboard axes move towards their target like a stick: 3 units a second, back to rest at 3, and snap
// through zero when the direction reverses.
constexpr float kAxisSensitivity = 3.0f;
constexpr float kAxisGravity = 3.0f;
}  // namespace

Input::Input() {
    // The keys follow KeyAxis's field order: positive, negative, then the alternative pair.
    keyAxes_.push_back({"Horizontal", Key::D, Key::A, Key::RightArrow, Key::LeftArrow});
    keyAxes_.push_back({"Vertical", Key::W, Key::S, Key::UpArrow, Key::DownArrow});
}

void Input::removeDevice(const InputDevice* device) {
    std::erase_if(devices_, [&](const auto& d) { return d.get() == device; });
}

bool Input::captured() const {
    // Dead or null anchors are dropped while asking, which is why this const method changes the
    // mutable captures_.
    std::erase_if(captures_, [](const std::shared_ptr<Anchor>& a) { return !a || !a->alive; });
    return !captures_.empty();
}

void Input::beginFrame(float unscaledDt) {
    InputFrame frame;
    // Starts from the last known position, so the pointer stays put when no device reports one.
    frame.mousePosition = mousePosition_;
    for (const auto& device : devices_) device->poll(frame, unscaledDt);
    if (tap_) tap_(frame);
    if (captured()) {
        // The overlay takes the input: only the pointer reaches it, the game gets nothing.
        InputFrame pointerOnly;
        // Keys and mouse buttons stay empty here, so whatever was held when the capture began
        // shows an Up edge in its first frame.
        pointerOnly.mousePosition = frame.mousePosition;
        pointerOnly.hasMousePosition = frame.hasMousePosition;
        pointerOnly.pointers = std::move(frame.pointers);
        frame = std::move(pointerOnly);
    }

    // Which mouse presses belong to the UI: decided where the press began, kept until the button is up.
    bool pressedNow[3] = {false, false, false};
    for (const PointerEvent& e : frame.pointers) {
        if (e.id >= 100) touchInUse_ = true;
        if (e.id < 0 || e.id >= 3 || e.phase != PointerEvent::Phase::Down) continue;
        pressedNow[e.id] = true;
        uiPress_[e.id] = claim_ && claim_(e.position);
    }
    bool anyUiPress = false;
    for (int b = 0; b < 3; ++b) {
        // The claim ends only when the button is neither held nor pressed this frame. On the
        // release frame mouse_ is false before and after, so the game sees no Up edge either.
        if (!pressedNow[b] && !frame.mouseButtons[b]) uiPress_[b] = false;
        anyUiPress = anyUiPress || uiPress_[b];
    }
    // A drag that began on a slider or a list moves that control, not the view.
    if (anyUiPress) frame.mouseDelta = vec2{0};

    // The old state must be saved before it is overwritten, or no edge could be found.
    prevKeys_ = keys_;
    keys_ = frame.keys;
    for (int b = 0; b < 3; ++b) {
        prevMouse_[b] = mouse_[b];
        mouse_[b] = frame.mouseButtons[b] && !uiPress_[b];
    }
    mousePosition_ = frame.mousePosition;
    scroll_ = frame.scroll;
    pointers_ = std::move(frame.pointers);
    text_ = std::move(frame.text);

    // Both maps are rebuilt each frame, so an axis nobody reports reads 0. The smoothing carries
    // over in KeyAxis::value.
    raw_.clear();
    smoothed_.clear();
    for (KeyAxis& axis : keyAxes_) {
        float target = 0;
        if (getKey(axis.positive) || getKey(axis.altPositive)) target += 1;
        if (getKey(axis.negative) || getKey(axis.altNegative)) target -= 1;
        // With value at 0.6 from D, pressing A alone gives target -1: value drops to 0, then moves
        // to -0.05 in a frame of 1/60 s (3 / 60).
        if (target != 0 && axis.value != 0 && (target > 0) != (axis.value > 0)) axis.value = 0;  // snap
        const float rate = target != 0 ? kAxisSensitivity : kAxisGravity;
        axis.value = math::moveTowards(axis.value, target, rate * unscaledDt);
        raw_[axis.name] = target;
        smoothed_[axis.name] = axis.value;
    }
    for (const auto& [name, value] : frame.analogAxes) {
        // Analog sticks are already smooth: the stick's value counts for both readings.
        raw_[name] = math::clamp(raw_[name] + value, -1.0f, 1.0f);
        // A key axis at 0.5 plus a stick at 0.8 makes 1.3, which is clamped to 1.
        smoothed_[name] = math::clamp(smoothed_[name] + value, -1.0f, 1.0f);
    }
    const float lookX = frame.mouseDelta.x * mouseSensitivity;
    const float lookY = frame.mouseDelta.y * mouseSensitivity;
    raw_["Mouse X"] = lookX;
    raw_["Mouse Y"] = lookY;
    raw_["Mouse ScrollWheel"] = frame.scroll * 0.1f;
    // Added after the mouse values are assigned, which would otherwise overwrite them, and not
    // clamped, since these are turns. A name other than the three look axes below lands in raw_
    // alone, so it is read with getAxisRaw.
    for (const auto& [name, value] : frame.deltaAxes) raw_[name] += value;
    for (const char* look : {"Mouse X", "Mouse Y", "Mouse ScrollWheel"}) smoothed_[look] = raw_[look];

    prevButtons_ = std::move(buttons_);
    buttons_ = std::move(frame.buttons);
    // Only ever sets a button to true, so a released key cannot cancel a button that a device
    // holds.
    auto hold = [&](const char* name, bool down) {
        if (down) buttons_[name] = true;
    };
    hold("Fire1", mouse_[0] || getKey(Key::LeftControl));
    hold("Fire2", mouse_[1]);
    hold("Jump", getKey(Key::Space));
}

float Input::getAxis(std::string_view name) const {
    const auto it = smoothed_.find(std::string(name));
    return it == smoothed_.end() ? 0.0f : it->second;
}

float Input::getAxisRaw(std::string_view name) const {
    const auto it = raw_.find(std::string(name));
    return it == raw_.end() ? 0.0f : it->second;
}

bool Input::getButton(std::string_view name) const {
    const auto it = buttons_.find(std::string(name));
    return it != buttons_.end() && it->second;
}

bool Input::getButtonDown(std::string_view name) const {
    const auto prev = prevButtons_.find(std::string(name));
    return getButton(name) && !(prev != prevButtons_.end() && prev->second);
}

bool Input::getButtonUp(std::string_view name) const {
    const auto prev = prevButtons_.find(std::string(name));
    return !getButton(name) && prev != prevButtons_.end() && prev->second;
}

bool Input::anyKeyDown() const {
    // The mask leaves keys that are down now and were not before, so a new key counts even while
    // others are held.
    return (keys_ & ~prevKeys_).any() || getMouseButtonDown(0) || getMouseButtonDown(1) || getMouseButtonDown(2);
}

void ScriptedDevice::tap(vec2 position, int id) {
    setMousePosition(position);
    pointers_.push_back({id, PointerEvent::Phase::Down, position});
    // The Up waits in nextFrame_, which poll moves into pointers_ after sending the Down. Both in
    // one frame would leave no frame between press and release.
    nextFrame_.push_back({id, PointerEvent::Phase::Up, position});
}

void Input::tuneDevices(const DeviceTuning& tuning) {
    for (const auto& device : devices_) device->tune(tuning);
}

GyroPresence Input::gyroscope() const {
    GyroPresence found = GyroPresence::Unknown;
    for (const auto& device : devices_) {
        const GyroPresence g = device->gyroscope();
        // One Present settles it. An Absent outweighs Unknown, but the search goes on because a
        // later device may still have one.
        if (g == GyroPresence::Present) return g;
        if (g == GyroPresence::Absent) found = g;
    }
    return found;
}

// Lets go of what is held. Queued movement, scroll, text and pointer events still go out with the
// next poll.
void ScriptedDevice::releaseAll() {
    keys_.reset();
    for (bool& b : mouse_) b = false;
    axes_.clear();
    buttons_.clear();
    actions_.clear();
}

void ScriptedDevice::setAction(ActionId action, bool down) {
    auto it = std::find_if(actions_.begin(), actions_.end(), [action](const auto& a) { return a.first == action; });
    if (!down) {
        if (it != actions_.end()) actions_.erase(it);
    } else if (it == actions_.end()) {
        // The true marks a fresh press. Setting an action that is already down changes nothing, so
        // its key cycle does not advance again.
        actions_.push_back({action, true});
    }
}

void ScriptedDevice::poll(InputFrame& frame, float) {
    frame.keys |= keys_;
    for (int b = 0; b < 3; ++b) frame.mouseButtons[b] = frame.mouseButtons[b] || mouse_[b];
    if (hasMousePosition_) {
        frame.mousePosition = mousePosition_;
        frame.hasMousePosition = true;
    }
    frame.mouseDelta += mouseDelta_;
    frame.scroll += scroll_;
    for (const auto& [name, v] : axes_) frame.analogAxes[name] += v;
    for (const auto& [name, v] : look_) frame.deltaAxes[name] += v;
    for (const auto& [name, v] : buttons_)
        if (v) frame.buttons[name] = true;
    for (auto& [action, fresh] : actions_) {
        const ActionBinding* binding = InputBindings::current().find(action);
        // Skipping here leaves the press fresh, so it still counts once the table has this action.
        if (!binding) continue;
        ActionPresser::hold(binding->output, frame);
        if (fresh) presser_.press(*binding, frame);
        fresh = false;
    }
    for (const PointerEvent& e : pointers_) {
        frame.pointers.push_back(e);
        // A pointer down also presses the matching mouse button for this frame, as a real mouse does.
        if (e.id >= 0 && e.id < 3 && e.phase == PointerEvent::Phase::Down) frame.mouseButtons[e.id] = true;
    }
    frame.text += text_;
    // Movement, scroll, look, text and pointer events are sent once, while keys, axes, buttons and
    // actions stay until changed.
    mouseDelta_ = vec2{0};
    scroll_ = 0;
    look_.clear();
    text_.clear();
    pointers_ = std::move(nextFrame_);
    nextFrame_.clear();
}

}  // namespace zen
