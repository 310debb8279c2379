#pragma once
// Named axes, buttons and keys, fed by devices (keyboard and mouse, gamepad, touch controls, scripts).
// Game code reads only these names, so every device drives the game the same way.
//
// Axes: "Horizontal", "Vertical" (keys A/D, W/S and arrows, smoothed like a stick; analog devices add
// their value), "Mouse X", "Mouse Y" (look deltas), "Mouse ScrollWheel" (+-0.1 a notch).
// Buttons: "Fire1" (primary pointer or Left Control), "Fire2" (secondary pointer), "Jump" (Space).
//
// A mouse press that begins on the UI (the pointer claim says so) belongs to the UI until the button is
// let go: it presses no game button, holds no game mouse button and turns no view, so a click on a menu
// or HUD control never does the game action behind it.
#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/ref.hpp"
#include "engine/input/bindings.hpp"
#include "engine/input/keys.hpp"
#include "engine/math/math.hpp"

namespace zen {

struct PointerEvent {
    enum class Phase { Down, Move, Up };
    int id = 0;        // mouse buttons are 0..2; touches start at 100
    Phase phase = Phase::Down;
    vec2 position{0};  // pixels, origin at the top left
};

// What the devices report for one frame, before the edges are computed.
struct InputFrame {
    std::bitset<kKeyCount> keys;
    bool mouseButtons[3] = {false, false, false};
    vec2 mousePosition{0};
    bool hasMousePosition = false;
    vec2 mouseDelta{0};   // pixels this frame, +y up
    float scroll = 0;     // notches this frame
    std::unordered_map<std::string, float> analogAxes;  // added to the named axis, clamped to -1..1
    std::unordered_map<std::string, float> deltaAxes;   // added to a look axis as-is
    std::unordered_map<std::string, bool> buttons;      // held buttons by name
    std::vector<PointerEvent> pointers;
    std::string text;     // characters typed this frame
};

// The player's settings for the devices that have them.
struct DeviceTuning {
    float stickDeadZone = 0.2f;  // of full stick travel
    float lookSpeedScale = 1;    // the player's multiplier on a stick's look speed
    bool gyro = false;           // gyroscopes on (a sensor costs battery, so they are off at first)
};

// Whether there is a gyroscope to aim with. Known only once gyro aim is on and the devices have looked
// (a browser may first have to ask the player).
enum class GyroPresence { Unknown, Present, Absent };

class InputDevice {
public:
    virtual ~InputDevice() = default;
    // Adds this device's state for the new frame.
    virtual void poll(InputFrame& frame, float unscaledDt) = 0;
    // Takes the player's settings; a device without such settings ignores them.
    virtual void tune(const DeviceTuning&) {}
    // What this device knows of a gyroscope of its own; Unknown for a device that never has one.
    virtual GyroPresence gyroscope() const { return GyroPresence::Unknown; }
};

class Input {
public:
    Input();

    float getAxis(std::string_view name) const;
    float getAxisRaw(std::string_view name) const;
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    bool getKey(Key key) const { return keys_[idx(key)]; }
    bool getKeyDown(Key key) const { return keys_[idx(key)] && !prevKeys_[idx(key)]; }
    bool getKeyUp(Key key) const { return !keys_[idx(key)] && prevKeys_[idx(key)]; }
    bool anyKeyDown() const;
    // The game's view of the mouse buttons: a press that began on the UI is not seen here.
    bool getMouseButton(int b) const { return b >= 0 && b < 3 && mouse_[b]; }
    bool getMouseButtonDown(int b) const { return getMouseButton(b) && !prevMouse_[b]; }
    bool getMouseButtonUp(int b) const { return b >= 0 && b < 3 && !mouse_[b] && prevMouse_[b]; }
    // Whether mouse button `b` is held in a press that began on the UI.
    bool mouseButtonOnUi(int b) const { return b >= 0 && b < 3 && uiPress_[b]; }
    vec2 mousePosition() const { return mousePosition_; }
    float scrollDelta() const { return scroll_; }
    const std::vector<PointerEvent>& pointerEvents() const { return pointers_; }
    const std::string& textInput() const { return text_; }

    void addDevice(std::shared_ptr<InputDevice> device) { devices_.push_back(std::move(device)); }
    void removeDevice(const InputDevice* device);
    const std::vector<std::shared_ptr<InputDevice>>& devices() const { return devices_; }
    // Hands the player's settings to every device there is now.
    void tuneDevices(const DeviceTuning& tuning);
    // Present when any device has a gyroscope on, Absent when those that looked found none.
    GyroPresence gyroscope() const;

    // While the object behind `anchor` lives (a full-screen ad, say), the game sees no keys, buttons or
    // axes; pointer events and the pointer position still arrive, for the overlay's own buttons.
    void captureWhileAlive(std::shared_ptr<Anchor> anchor) { captures_.push_back(std::move(anchor)); }
    bool captured() const;

    // Answers whether a press at a pixel position lands on the UI; the UI system sets it. Empty: never.
    using PointerClaim = std::function<bool(vec2 position)>;
    void setPointerClaim(PointerClaim claim) { claim_ = std::move(claim); }

    // Whether the player plays with fingers: true from the first finger on the screen, false again when
    // the on-screen controls see a key (they keep it up to date). Kept across scenes, so a match started
    // by a tap shows the touch controls at once.
    bool touchInUse() const { return touchInUse_; }
    void setTouchInUse(bool on) { touchInUse_ = on; }

    // Sees the frame the devices made before the game does, and may change it: a recording keeps each
    // frame as it comes, a replay writes the recorded frame over it. Runs before an overlay's capture,
    // which then applies to the replayed frame as it did to the recorded one. Empty for none.
    using FrameTap = std::function<void(InputFrame& frame)>;
    void setFrameTap(FrameTap tap) { tap_ = std::move(tap); }

    // Multiplies the raw mouse delta into "Mouse X"/"Mouse Y" units (0.1 per pixel by default).
    float mouseSensitivity = 0.1f;

    // Polls every device and computes this frame's edges. The world calls it once at the start of a frame.
    void beginFrame(float unscaledDt);

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    struct KeyAxis {
        std::string name;
        Key positive, negative, altPositive, altNegative;
        float value = 0;  // smoothed
    };
    std::vector<std::shared_ptr<InputDevice>> devices_;
    std::vector<KeyAxis> keyAxes_;
    std::bitset<kKeyCount> keys_, prevKeys_;
    bool mouse_[3] = {false, false, false};
    bool prevMouse_[3] = {false, false, false};
    vec2 mousePosition_{0};
    float scroll_ = 0;
    std::unordered_map<std::string, float> raw_;       // raw axis values this frame
    std::unordered_map<std::string, float> smoothed_;  // smoothed axis values this frame
    std::unordered_map<std::string, bool> buttons_, prevButtons_;
    std::vector<PointerEvent> pointers_;
    std::string text_;
    mutable std::vector<std::shared_ptr<Anchor>> captures_;
    FrameTap tap_;
    PointerClaim claim_;
    bool uiPress_[3] = {false, false, false};  // mouse presses that began on the UI
    bool touchInUse_ = false;
};

// A device driven by code: tests and the autopilot press keys and move axes with it.
class ScriptedDevice final : public InputDevice {
public:
    void setKey(Key key, bool down) { keys_[static_cast<size_t>(key)] = down; }
    void setMouseButton(int b, bool down) {
        if (b >= 0 && b < 3) mouse_[b] = down;
    }
    void setMousePosition(vec2 p) {
        mousePosition_ = p;
        hasMousePosition_ = true;
    }
    void setAxis(const std::string& name, float value) { axes_[name] = value; }
    void clearAxis(const std::string& name) { axes_.erase(name); }
    void setButton(const std::string& name, bool down) { buttons_[name] = down; }
    // Holds one of the game's actions, as its binding table line says (pressed on the first poll).
    void setAction(ActionId action, bool down);
    void addMouseDelta(vec2 d) { mouseDelta_ += d; }
    void addScroll(float notches) { scroll_ += notches; }
    void addLook(const std::string& axis, float delta) { look_[axis] += delta; }
    void pointer(int id, PointerEvent::Phase phase, vec2 position) { pointers_.push_back({id, phase, position}); }
    // A full tap: down this frame, up the next frame.
    void tap(vec2 position, int id = 0);
    void type(std::string text) { text_ += std::move(text); }
    void releaseAll();

    void poll(InputFrame& frame, float unscaledDt) override;

private:
    std::bitset<kKeyCount> keys_;
    bool mouse_[3] = {false, false, false};
    vec2 mousePosition_{0};
    bool hasMousePosition_ = false;
    vec2 mouseDelta_{0};
    float scroll_ = 0;
    std::unordered_map<std::string, float> axes_;
    std::unordered_map<std::string, float> look_;
    std::unordered_map<std::string, bool> buttons_;
    std::vector<std::pair<ActionId, bool>> actions_;  // held, and whether pressed since the last poll
    ActionPresser presser_;
    std::vector<PointerEvent> pointers_;
    std::vector<PointerEvent> nextFrame_;
    std::string text_;
};

}  // namespace zen
