#pragma once
// The controls page of the settings (look scale and inversion, field of view, hold or toggle for crouch
// and aim, the gamepad, gyro aim) and the display page (crosshair colour, frame-rate cap, battery saver).
// Like the other settings screens they keep nothing of their own: each re-reads the profile when it is
// shown and writes a setting the moment its control changes.
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"
#include "game/misc/ControlSettings.hpp"

namespace zen {

class ControlsSettings : public Component {
public:
    // A number setting: its slider (the scene gives it the setting's range) and the label showing the value.
    struct Number {
        Ref<Slider> slider;
        Ref<Text> valueText;
    };
    Number lookScaleX, lookScaleY, fieldOfView, padDeadZone, padLookSpeed, gyroSpeed;
    Ref<Toggle> invertLookToggle;
    // Each pair or triple is one toggle group.
    Ref<Toggle> crouchHoldToggle, crouchToggleToggle;
    Ref<Toggle> aimHoldToggle, aimToggleToggle;
    Ref<Toggle> gyroOffToggle, gyroWhileAimingToggle, gyroWhileButtonToggle;
    // Says, while gyro aim is on, that the device turned out to have no gyroscope (empty otherwise).
    Ref<Text> gyroNote;
    Ref<AudioSource> buttonAudioSource;

    // Slider steps: what a drag lands on, so stored values stay round.
    static constexpr float kScaleStep = 0.05f, kDeadZoneStep = 0.01f;

    // Shows the stored settings (an unusable stored value shows as its default).
    void Initialization();
    // Bound to the controls' change events: store the new value, show it and apply it.
    void SetLookScaleX();
    void SetLookScaleY();
    void SetInvertLook();
    void SetFieldOfView();
    void SetCrouchToggle(bool toggle);
    void SetAimToggle(bool toggle);
    void SetPadDeadZone();
    void SetPadLookSpeed();
    void SetGyroAim(int mode);
    void SetGyroSpeed();

    const ControlSettings& current() const { return settings_; }

    // How the labels read: "1.25x", "60°", "20%".
    static std::string scaleLabel(float v);
    static std::string degreesLabel(int v);
    static std::string percentLabel(float v);
    static constexpr const char* kNoGyroNote = "No sensor found";

protected:
    void onEnable() override { Initialization(); }
    // The devices may learn about a gyroscope a while after it is switched on (a browser asks first).
    void update() override { showGyroNote(); }
    unsigned frameHooks() const override { return kUpdate; }

private:
    void showGyroNote();
    // Reads a slider, snaps it to `step` within its range and shows the snapped value on it.
    static float snapped(const Number& n, float step);
    // Stores, applies and shows `changed`.
    void store(ControlSettings changed);
    void showNumbers();
    ControlSettings settings_;
};

class DisplaySettings : public Component {
public:
    Ref<Toggle> crosshairToggles[ControlSettings::kCrosshairColorCount];  // white, green, yellow, magenta
    Ref<Toggle> cap30Toggle, cap60Toggle, unlimitedToggle;
    Ref<Toggle> batterySaverToggle;
    Ref<Graphic> crosshairPreview;  // optional: shows the chosen colour
    Ref<AudioSource> buttonAudioSource;

    void Initialization();
    void SetCrosshairColor(int colorIndex);
    void SetFrameRateCap(int cap);
    void SetBatterySaver();

protected:
    void onEnable() override { Initialization(); }
    unsigned frameHooks() const override { return 0; }

private:
    void showPreview(int colorIndex);
};

}  // namespace zen
