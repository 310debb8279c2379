#pragma once
// Orbit camera around a target: look input spins it with momentum, the scroll wheel zooms, and scenery
// between the target and the camera pulls it closer.
#include "engine/core/engine.hpp"

namespace zen {

class DragMouseOrbit : public Component {
public:
    Ref<Transform> targetToLook;
    float distance = 5;
    float xSpeed = 120;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float distanceMin = 0.5f;
    float distanceMax = 15;
    float smoothTime = 2;

    void SetTarget(Transform* t) { targetToLook = t; }
    // Brings an angle into -360..360, then clamps it to min..max.
    static float ClampAngle(float angle, float min, float max);

    float yaw() const { return rotationYAxis; }
    float pitch() const { return rotationXAxis; }

protected:
    void start() override;
    void lateUpdate() override;
    unsigned frameHooks() const override { return kLateUpdate; }

private:
    float rotationYAxis = 0;
    float rotationXAxis = 0;
    float velocityX = 0;
    float velocityY = 0;
};

}  // namespace zen
