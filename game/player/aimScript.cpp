#include "game/player/aimScript.hpp"

#include "engine/ui/touch_controls.hpp"
#include "engine/ui/imgui.hpp"
#include "game/player/mouseLook.hpp"
#include "game/misc/GameActions.hpp"

namespace zen {

namespace {
constexpr int kAimButton = 1;  // secondary pointer button
constexpr float kAimedTolerance = 0.00001f;
}  // namespace

void aimScript::start() {
    // The look sits on the camera this weapon narrows.
    if (cam) look_ = cam->gameObject().getComponent<mouseLook>();
    applySettings(ControlSettings::load());
}

void aimScript::applySettings(const ControlSettings& settings) {
    const ControlSettings s = settings.clamped();
    if (authoredDefaultFOV_ < 0) authoredDefaultFOV_ = defaultFOV;
    // Exactly 1 at the default field of view, so a player who never touches it sees the authored views.
    fovScale_ = static_cast<float>(s.fieldOfView) / static_cast<float>(ControlSettings::kDefaultFieldOfView);
    const float before = defaultFOV;
    defaultFOV = authoredDefaultFOV_ * fovScale_;
    // Changed from the pause menu, the view is there on resume instead of sliding over from the old one.
    if (cam && !aiming_ && defaultFOV != before) cam->fieldOfView = defaultFOV;
    if (toggleAim_ != s.toggleAim) toggledOn_ = false;
    toggleAim_ = s.toggleAim;
    crosshairTint_ = ControlSettings::crosshairTint(s.crosshairColor);
}

void aimScript::onDisable() {
    // Put away (weapon switch, death, pause of the view): a toggled aim does not survive it.
    toggledOn_ = false;
    aiming_ = false;
    for (const auto& device : world().input().devices())
        if (auto* touch = dynamic_cast<TouchControlsDevice*>(device.get())) touch->setLatched(GameAction::Aim, false);
    if (look_) look_->setAiming(false);
}

void aimScript::update() {
    const Input& in = world().input();
    bool wanted = in.getMouseButton(kAimButton);
    if (toggleAim_) {
        if (in.getMouseButtonDown(kAimButton)) toggledOn_ = !toggledOn_;
        wanted = toggledOn_;
    }
    // Sprinting drops the aim: the gun stays at the hip while Left Shift is held.
    const bool aiming = wanted && !in.getKey(Key::LeftShift);
    aiming_ = aiming;
    // A toggled aim lights the touch AIM button, so a thumb knows it is on.
    for (const auto& device : world().input().devices())
        if (auto* touch = dynamic_cast<TouchControlsDevice*>(device.get())) touch->setLatched(GameAction::Aim, toggleAim_ && toggledOn_);
    if (look_) look_->setAiming(aiming);
    const float dt = world().time().deltaTime();
    Transform& t = transform();
    t.setLocalPosition(math::lerp(t.localPosition(), aiming ? aimPosition : hipPosition, dt * smoothAim));
    if (cam)
        cam->fieldOfView = math::lerp(cam->fieldOfView, aiming ? aimedFieldOfView() : defaultFOV, dt * smoothFOV);
    fullyAimed = glm::length(t.localPosition() - aimPosition) < kAimedTolerance;
    for (const auto& obj : objectsToHide)
        if (obj && obj->activeSelf() == fullyAimed) obj->setActive(!fullyAimed);
}

void aimScript::onGUI() {
    const ivec2 screen = world().app().screenSize();
    if (scopeTex && fullyAimed)
        Gui::drawTexture({0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)}, scopeTex);
    // A paused or finished match (time frozen) shows its menus without a crosshair over them.
    const bool frozen = world().time().timeScale < 0.01f;
    // Hidden while the aim is wanted (held, or toggled on), as with the button held.
    const bool aimWanted = toggleAim_ ? toggledOn_ : world().input().getMouseButton(kAimButton);
    if (crossHair && !frozen && !aimWanted) {
        const int x = screen.x / 2 - crossHair->width() / 2;
        const int y = screen.y / 2 - crossHair->height() / 2;
        const Color before = Gui::color;
        Gui::color = before * crosshairTint_;
        Gui::drawTexture({static_cast<float>(x), static_cast<float>(y), static_cast<float>(crossHair->width()),
                          static_cast<float>(crossHair->height())},
                         crossHair);
        Gui::color = before;
    }
}

}  // namespace zen
