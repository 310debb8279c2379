#pragma once
// On a weapon's view model: moves the weapon between the hip and the aiming position, narrows the camera
// while aiming, hides chosen parts once fully aimed and draws the crosshair or the scope picture. A scope
// attachment overwrites aimPosition, aimedFOV, scopeTex and objectsToHide when it is fitted.
//
// The player's control settings widen or narrow the camera's field of view; aiming narrows it by the
// same ratio as the weapon was authored for, so a scope magnifies alike at any field of view. The aim
// button is held to aim, or with toggle aim pressed once to aim and again to stop.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/texture.hpp"
#include "game/combat/aimSight.hpp"
#include "game/misc/ControlSettings.hpp"

namespace zen {

class mouseLook;

// aimedFOV, aimPosition, objectsToHide and scopeTex, and the aim's state, sit in aimSight.
class aimScript : public aimSight {
public:
    float defaultFOV = 60;
    float smoothFOV = 10;
    int aimSensitivityDevisor = 2;  // kept for authored data; the look sensitivity is not changed by aiming
    vec3 hipPosition{0};
    float smoothAim = 12.5f;
    Ref<Camera> cam;
    TextureRef crossHair;

    // Takes the field of view, toggle aim and the crosshair colour from `settings`; the settings page
    // calls it when the player changes something.
    void applySettings(const ControlSettings& settings);
    // The field of view the camera settles at while aiming (defaultFOV is the one at the hip).
    float aimedFieldOfView() const { return aimedFOV * fovScale_; }

protected:
    void start() override;
    void update() override;
    void onGUI() override;
    void onDisable() override;
    unsigned frameHooks() const override { return kUpdate | kGui; }

private:
    vec2 aimSensitivity{1, 1};
    vec2 defSensitivity{5, 5};

    bool toggleAim_ = false;
    bool toggledOn_ = false;  // toggle aim: the last press started aiming
    float authoredDefaultFOV_ = -1;  // defaultFOV as built, before the setting scaled it
    float fovScale_ = 1;
    Color crosshairTint_ = colors::white;
    Ref<mouseLook> look_;  // told about the aim, for gyro aim while aiming
};

}  // namespace zen
