#pragma once
// On a weapon's view model: moves the weapon between the hip and the aiming position, narrows the camera
// while aiming, hides chosen parts once fully aimed and draws the crosshair or the scope picture. A scope
// attachment overwrites aimPosition, aimedFOV, scopeTex and objectsToHide when it is fitted.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/texture.hpp"

namespace zen {

class aimScript : public Component {
public:
    float defaultFOV = 60;
    float aimedFOV = 45;
    float smoothFOV = 10;
    int aimSensitivityDevisor = 2;  // kept for authored data; the look sensitivity is not changed by aiming
    vec3 hipPosition{0};
    vec3 aimPosition{0};
    float smoothAim = 12.5f;
    Ref<Camera> cam;
    std::vector<Ref<GameObject>> objectsToHide;
    TextureRef scopeTex;
    TextureRef crossHair;

    bool isFullyAimed() const { return fullyAimed; }

protected:
    void update() override;
    void onGUI() override;
    unsigned frameHooks() const override { return kUpdate | kGui; }

private:
    vec2 aimSensitivity{1, 1};
    vec2 defSensitivity{5, 5};
    bool fullyAimed = false;
};

}  // namespace zen
