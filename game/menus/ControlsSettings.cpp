/*
 * Connects two settings pages to the stored profile. Showing a page loads the record and sets its
 * widgets without firing their change events, so filling the page does not store anything. On the
 * controls page a change then runs the other way: the handler clicks, loads the record afresh,
 * alters one field and hands it to store, which clamps, saves, applies it to the input and redraws
 * the numbers. The display page saves the crosshair colour into that same record itself, and
 * passes the frame-rate cap and battery saver to ComfortSettings.
 */
#include "game/menus/ControlsSettings.hpp"

#include <cmath>

#include <fmt/format.h>

#include "game/menus/MenuCommon.hpp"
#include "game/misc/ComfortSettings.hpp"

namespace zen {
namespace {

// A widget the scene leaves out is skipped. The silent setter matters: a notifying one would run
// the bound handler while the page is still being filled.
void show(const Ref<Toggle>& t, bool on) {
    if (t) t->setIsOnWithoutNotify(on);
}

void showNumber(const ControlsSettings::Number& n, float value, const std::string& text) {
    if (n.slider) n.slider->setValueWithoutNotify(value);
    if (n.valueText) n.valueText->text = text;
}

}  // namespace

std::string ControlsSettings::scaleLabel(float v) { return fmt::format("{:.2f}x", v); }
std::string ControlsSettings::degreesLabel(int v) { return fmt::format("{}\u00b0", v); }
std::string ControlsSettings::percentLabel(float v) { return fmt::format("{}%", static_cast<int>(std::lround(v * 100.0f))); }

// Runs each time the page is enabled, so it picks up whatever was saved since the last showing.
// Both toggles of a hold/toggle pair come from one bool, and the three gyro toggles from one mode,
// so at most one in each group is lit.
void ControlsSettings::Initialization() {
    settings_ = ControlSettings::load();
    show(invertLookToggle, settings_.invertY);
    show(crouchHoldToggle, !settings_.toggleCrouch);
    show(crouchToggleToggle, settings_.toggleCrouch);
    show(aimHoldToggle, !settings_.toggleAim);
    show(aimToggleToggle, settings_.toggleAim);
    show(gyroOffToggle, settings_.gyroAim == ControlSettings::GyroOff);
    show(gyroWhileAimingToggle, settings_.gyroAim == ControlSettings::GyroWhileAiming);
    show(gyroWhileButtonToggle, settings_.gyroAim == ControlSettings::GyroWhileButtonHeld);
    showNumbers();
    // Opening the page also brings the live input in line with the stored record, even if nothing
    // is changed afterwards.
    settings_.applyToInput(world().input());
    showGyroNote();
}

// Runs every frame from update, since the gyroscope's presence can become known late. That also
// refreshes the note after SetGyroAim, which does not call this itself. Only a definite Absent
// shows the note.
void ControlsSettings::showGyroNote() {
    if (!gyroNote) return;
    const bool absent = settings_.gyroAim != ControlSettings::GyroOff &&
                        world().input().gyroscope() == GyroPresence::Absent;
    const char* text = absent ? kNoGyroNote : "";
    // Assigns only on a difference, so the per-frame call leaves an unchanged label untouched.
    if (gyroNote->text != text) gyroNote->text = text;
}

void ControlsSettings::showNumbers() {
    showNumber(lookScaleX, settings_.lookScaleX, scaleLabel(settings_.lookScaleX));
    showNumber(lookScaleY, settings_.lookScaleY, scaleLabel(settings_.lookScaleY));
    showNumber(fieldOfView, static_cast<float>(settings_.fieldOfView), degreesLabel(settings_.fieldOfView));
    showNumber(padDeadZone, settings_.padDeadZone, percentLabel(settings_.padDeadZone));
    showNumber(padLookSpeed, settings_.padLookSpeed, scaleLabel(settings_.padLookSpeed));
    showNumber(gyroSpeed, settings_.gyroSpeed, scaleLabel(settings_.gyroSpeed));
}

// Rounds to the nearest multiple of step: 1.27 with step 0.05 is 25.4 steps, which becomes 25 and
// gives 1.25. The result is read back from the slider so that its range has the last word. Without
// a slider it returns 0, which is why the callers check for one first and never store that 0.
float ControlsSettings::snapped(const Number& n, float step) {
    if (!n.slider) return 0;
    const float v = std::round(n.slider->value() / step) * step;
    n.slider->setValueWithoutNotify(v);  // the slider clamps a step that rounds past an end
    return n.slider->value();
}

// Every handler starts from what is stored, not from this page's copy: the display page writes the
// crosshair colour into the same record.
void ControlsSettings::store(ControlSettings changed) {
    // Keeps the clamped copy, so the saved record, the live input and the labels all agree even
    // when a handler passes a value out of range.
    settings_ = changed.clamped();
    settings_.save();
    settings_.applyToInput(world().input());
    // Redraws every number, not just the changed one, because the freshly loaded record may differ
    // from what the page showed before.
    showNumbers();
}

// Each handler clicks first, then acts, as every menu button does.
void ControlsSettings::SetLookScaleX() {
    menus::playClick(buttonAudioSource);
    if (!lookScaleX.slider) return;
    ControlSettings s = ControlSettings::load();
    s.lookScaleX = snapped(lookScaleX, kScaleStep);
    store(s);
}

void ControlsSettings::SetLookScaleY() {
    menus::playClick(buttonAudioSource);
    if (!lookScaleY.slider) return;
    ControlSettings s = ControlSettings::load();
    s.lookScaleY = snapped(lookScaleY, kScaleStep);
    store(s);
}

void ControlsSettings::SetInvertLook() {
    menus::playClick(buttonAudioSource);
    if (!invertLookToggle) return;
    ControlSettings s = ControlSettings::load();
    s.invertY = invertLookToggle->isOn();
    store(s);
}

void ControlsSettings::SetFieldOfView() {
    menus::playClick(buttonAudioSource);
    if (!fieldOfView.slider) return;
    ControlSettings s = ControlSettings::load();
    // A step of 1 gives whole degrees, still as a float; lround avoids losing a degree if the
    // value sits slightly below the integer.
    s.fieldOfView = static_cast<int>(std::lround(snapped(fieldOfView, 1.0f)));
    store(s);
}

void ControlsSettings::SetCrouchToggle(bool toggle) {
    menus::playClick(buttonAudioSource);
    ControlSettings s = ControlSettings::load();
    s.toggleCrouch = toggle;
    store(s);
}

void ControlsSettings::SetAimToggle(bool toggle) {
    menus::playClick(buttonAudioSource);
    ControlSettings s = ControlSettings::load();
    s.toggleAim = toggle;
    store(s);
}

void ControlsSettings::SetPadDeadZone() {
    menus::playClick(buttonAudioSource);
    if (!padDeadZone.slider) return;
    ControlSettings s = ControlSettings::load();
    s.padDeadZone = snapped(padDeadZone, kDeadZoneStep);
    store(s);
}

void ControlsSettings::SetPadLookSpeed() {
    menus::playClick(buttonAudioSource);
    if (!padLookSpeed.slider) return;
    ControlSettings s = ControlSettings::load();
    s.padLookSpeed = snapped(padLookSpeed, kScaleStep);
    store(s);
}

void ControlsSettings::SetGyroAim(int mode) {
    menus::playClick(buttonAudioSource);
    // Checked before loading, so a mode outside the enum's first and last values leaves the stored
    // record alone. Changing the order of those enum values would change what passes here.
    if (mode < ControlSettings::GyroOff || mode > ControlSettings::GyroWhileButtonHeld) return;
    ControlSettings s = ControlSettings::load();
    s.gyroAim = mode;
    store(s);
}

void ControlsSettings::SetGyroSpeed() {
    menus::playClick(buttonAudioSource);
    if (!gyroSpeed.slider) return;
    ControlSettings s = ControlSettings::load();
    s.gyroSpeed = snapped(gyroSpeed, kScaleStep);
    store(s);
}

// ---- the display page ----

void DisplaySettings::Initialization() {
    const int colour = ControlSettings::load().crosshairColor;
    // Toggle positions are the stored colour indices, so the order of the array in the scene must
    // match the order of the colours.
    for (int i = 0; i < ControlSettings::kCrosshairColorCount; ++i) show(crosshairToggles[i], i == colour);
    showPreview(colour);
    const int cap = ComfortSettings::GetFrameRateCap();
    show(cap30Toggle, cap == ComfortSettings::Cap30);
    show(cap60Toggle, cap == ComfortSettings::Cap60);
    show(unlimitedToggle, cap == ComfortSettings::Unlimited);
    show(batterySaverToggle, ComfortSettings::GetBatterySaver());
}

void DisplaySettings::SetCrosshairColor(int colorIndex) {
    menus::playClick(buttonAudioSource);
    // Valid indices run from 0 to kCrosshairColorCount - 1; others click but store nothing and
    // leave the preview as it was.
    if (colorIndex < 0 || colorIndex >= ControlSettings::kCrosshairColorCount) return;
    // The crosshair shares its record with the control settings: read the rest so it is kept as it is.
    ControlSettings s = ControlSettings::load();
    s.crosshairColor = colorIndex;
    s.save();
    showPreview(colorIndex);
}

void DisplaySettings::showPreview(int colorIndex) {
    if (crosshairPreview) crosshairPreview->color = ControlSettings::crosshairTint(colorIndex);
}

void DisplaySettings::SetFrameRateCap(int cap) {
    menus::playClick(buttonAudioSource);
    ComfortSettings::SetFrameRateCap(cap);
}

void DisplaySettings::SetBatterySaver() {
    menus::playClick(buttonAudioSource);
    if (batterySaverToggle) ComfortSettings::SetBatterySaver(batterySaverToggle->isOn());
}

}  // namespace zen
