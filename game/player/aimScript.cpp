#include "game/player/aimScript.hpp"

#include "engine/ui/imgui.hpp"

namespace zen {

namespace {
constexpr int kAimButton = 1;  // secondary pointer button
constexpr float kAimedTolerance = 0.00001f;
}  // namespace

void aimScript::update() {
    const Input& in = world().input();
    // Sprinting drops the aim: the gun stays at the hip while Left Shift is held.
    const bool aiming = in.getMouseButton(kAimButton) && !in.getKey(Key::LeftShift);
    const float dt = world().time().deltaTime();
    Transform& t = transform();
    t.setLocalPosition(math::lerp(t.localPosition(), aiming ? aimPosition : hipPosition, dt * smoothAim));
    if (cam) cam->fieldOfView = math::lerp(cam->fieldOfView, aiming ? aimedFOV : defaultFOV, dt * smoothFOV);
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
    if (crossHair && !frozen && !world().input().getMouseButton(kAimButton)) {
        const int x = screen.x / 2 - crossHair->width() / 2;
        const int y = screen.y / 2 - crossHair->height() / 2;
        Gui::drawTexture({static_cast<float>(x), static_cast<float>(y), static_cast<float>(crossHair->width()),
                          static_cast<float>(crossHair->height())},
                         crossHair);
    }
}

}  // namespace zen
