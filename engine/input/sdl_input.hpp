#pragma once
// Input devices fed by SDL events. The window hands every event to handleEvent; the world polls the
// devices once a frame. Presses that begin and end between two frames still count for one frame.
//
//   auto keys = std::make_shared<zen::SdlKeyboardMouse>(world.app());
//   window.addEventListener([keys](const SDL_Event& e) { keys->handleEvent(e); });
//   world.input().addDevice(keys);
#include <bitset>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/bindings.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/services.hpp"

union SDL_Event;

namespace zen {

// Keyboard and mouse. While the cursor is locked, mouse motion only turns the view ("Mouse X"/"Mouse Y")
// and no pointer events reach the UI; otherwise the pointer follows the cursor as well.
class SdlKeyboardMouse final : public InputDevice {
public:
    explicit SdlKeyboardMouse(const AppServices& app) : app_(app) {}

    void handleEvent(const SDL_Event& event);
    void poll(InputFrame& frame, float unscaledDt) override;

    // The SDL scancode's key, or Key::None.
    static Key keyForScancode(int scancode);
    // A point in the window's units (SDL's mouse coordinates) in the screen's pixels. A window on a dense
    // screen (a browser page on a phone or a laptop with a device-pixel ratio above 1) counts fewer units
    // than it has pixels; elsewhere the two are the same and the point stays as it is.
    static vec2 windowToScreen(vec2 point, ivec2 windowSize, ivec2 screen);

private:
    void releaseAll();
    vec2 toScreen(int x, int y, uint32_t windowId) const;

    const AppServices& app_;
#ifdef __EMSCRIPTEN__
    bool pageHadLock_ = false;  // the browser's pointer lock at the last poll
    bool pageFocused_ = true;   // the page has the focus and is shown
#endif
    std::bitset<kKeyCount> keys_, pressed_;
    bool mouse_[3] = {false, false, false};
    bool mousePressed_[3] = {false, false, false};
    vec2 position_{0};
    bool hasPosition_ = false;
    vec2 delta_{0};
    float scroll_ = 0;
    std::string text_;
    std::vector<PointerEvent> pointers_;
};

// Fingers on a touch screen become pointer events with ids from 100, in pixels. A finger the system
// takes away (a cancelled touch) lifts like any other; when the window loses focus or is hidden every
// finger lifts, as the screen may never say what became of them.
class SdlTouch final : public InputDevice {
public:
    explicit SdlTouch(const AppServices& app) : app_(app) {}

    void handleEvent(const SDL_Event& event);
    void poll(InputFrame& frame, float unscaledDt) override;
    int activeFingers() const { return static_cast<int>(fingers_.size()); }

private:
    int pointerFor(int64_t finger, bool create);
    void liftAll();

    const AppServices& app_;
    std::unordered_map<int64_t, int> fingers_;  // SDL finger id -> pointer id
    std::unordered_map<int, vec2> lastAt_;      // pointer id -> where it was last
    std::vector<PointerEvent> pointers_;
};

// Game controllers, plugged in or out at any time. Each stick, trigger and button does what the binding
// table's line for it says: a stick whose action drives look axes turns the view at `lookSpeed` with a
// squared response, the other stick moves; a trigger counts as held past `triggerThreshold`.
class SdlGamepad final : public InputDevice {
public:
    SdlGamepad();
    ~SdlGamepad() override;
    SdlGamepad(const SdlGamepad&) = delete;
    SdlGamepad& operator=(const SdlGamepad&) = delete;

    static constexpr float kDefaultDeadZone = 0.2f;
    static constexpr float kDefaultLookSpeed = 150;

    float deadZone = kDefaultDeadZone;   // of full stick travel
    float lookSpeed = kDefaultLookSpeed;  // "Mouse X"/"Mouse Y" units a second at full deflection
    float lookSpeedScale = 1;             // the player's multiplier on lookSpeed
    float triggerThreshold = 0.5f;

    // Turns the gyroscopes of the pads that have one on or off (off at first: a sensor costs battery).
    // While on, their turns arrive as "Gyro X" (degrees to the right) and "Gyro Y" (degrees up) this
    // frame. Pads without a gyroscope are left as they are.
    void setGyroEnabled(bool on);
    bool gyroEnabled() const { return gyroEnabled_; }

    void handleEvent(const SDL_Event& event);
    void poll(InputFrame& frame, float unscaledDt) override;
    // The stick dead zone, the look speed scale and the gyroscope.
    void tune(const DeviceTuning& tuning) override;
    // Present while gyro aim is on and a pad has a gyroscope; a pad without one says nothing.
    GyroPresence gyroscope() const override;
    int connected() const { return static_cast<int>(pads_.size()); }

    // Stick deflection after the radial dead zone, rescaled so it starts from 0 at the zone's edge.
    static vec2 applyDeadZone(vec2 stick, float deadZone);
    // The view's turn in degrees (x right, y up) for a pad turning at `angularVelocity` (SDL's gyro
    // reading, radians a second about the pad's axes) for `seconds`.
    static vec2 gyroLook(vec3 angularVelocity, float seconds);

private:
    struct Pad {
        void* controller = nullptr;  // SDL_GameController, when this process opened it
        float axes[6] = {0, 0, 0, 0, 0, 0};
        std::bitset<32> buttons, pressed;
        bool hasGyro = false;
        vec3 gyroSum{0};  // angular velocities (rad/s) reported since the last poll
        int gyroSamples = 0;
    };
    void closeAll();
    void enableGyro(Pad& pad);

    std::unordered_map<int32_t, Pad> pads_;  // by joystick instance id
    bool gyroEnabled_ = false;
    ActionPresser presser_;
    float scroll_ = 0;
};

// The phone's (or tablet's) own gyroscope, through SDL's sensor interface. Off until enabled; a device
// without one, or a platform where SDL has no sensors, simply reports nothing. While on, it reports the
// same "Gyro X"/"Gyro Y" turns as a pad's gyroscope, for the screen's current orientation.
// In a browser SDL has no sensors: the page's device-orientation readings (web/input.js) stand in, and
// each frame's turn is the rotation between the last two readings.
class SdlGyroscope final : public InputDevice {
public:
    SdlGyroscope() = default;
    ~SdlGyroscope() override;
    SdlGyroscope(const SdlGyroscope&) = delete;
    SdlGyroscope& operator=(const SdlGyroscope&) = delete;

    void setEnabled(bool on);
    bool enabled() const;
    void poll(InputFrame& frame, float unscaledDt) override;
    void tune(const DeviceTuning& tuning) override { setEnabled(tuning.gyro); }
    GyroPresence gyroscope() const override;

    // The device's turn, in radians about its own axes (as a gyroscope's rate times the time), from one
    // orientation reading to the next. Readings are the browsers' device orientation: alpha, beta, gamma
    // in degrees, rotations about z, x' and y'' taking the Earth's frame to the device's.
    static vec3 turnBetween(vec3 fromAlphaBetaGamma, vec3 toAlphaBetaGamma);
    // The view's right and up in the device's axes while the screen is turned by `screenDegrees`
    // counter-clockwise from upright (0, 90, 180, 270; anything else counts as upright).
    static void screenAxes(int screenDegrees, vec3& right, vec3& up);

private:
#ifdef __EMSCRIPTEN__
    // Written by the page: what it knows of the sensor (0 unknown, 1 present, 2 absent), a count of the
    // readings, the last reading (alpha, beta, gamma), the screen's angle, and whether it waits for a tap.
    alignas(8) double page_[8] = {};
    bool pageOn_ = false;
    double lastCount_ = 0;
    vec3 lastReading_{0};
#endif
    void* sensor_ = nullptr;  // SDL_Sensor
    bool initedSubsystem_ = false;
    bool searched_ = false;  // looked for a gyroscope once and found none: do not look (or log) again
};

}  // namespace zen
