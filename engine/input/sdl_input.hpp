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

private:
    void releaseAll();

    const AppServices& app_;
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

// Fingers on a touch screen become pointer events with ids from 100, in pixels.
class SdlTouch final : public InputDevice {
public:
    explicit SdlTouch(const AppServices& app) : app_(app) {}

    void handleEvent(const SDL_Event& event);
    void poll(InputFrame& frame, float unscaledDt) override;
    int activeFingers() const { return static_cast<int>(fingers_.size()); }

private:
    int pointerFor(int64_t finger, bool create);

    const AppServices& app_;
    std::unordered_map<int64_t, int> fingers_;  // SDL finger id -> pointer id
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
class SdlGyroscope final : public InputDevice {
public:
    SdlGyroscope() = default;
    ~SdlGyroscope() override;
    SdlGyroscope(const SdlGyroscope&) = delete;
    SdlGyroscope& operator=(const SdlGyroscope&) = delete;

    void setEnabled(bool on);
    bool enabled() const { return sensor_ != nullptr; }
    void poll(InputFrame& frame, float unscaledDt) override;
    void tune(const DeviceTuning& tuning) override { setEnabled(tuning.gyro); }

private:
    void* sensor_ = nullptr;  // SDL_Sensor
    bool initedSubsystem_ = false;
    bool searched_ = false;  // looked for a gyroscope once and found none: do not look (or log) again
};

}  // namespace zen
