#pragma once
// Tilts the weapon holder a little with the look input, so the gun lags behind a fast turn.
#include "engine/core/engine.hpp"

namespace zen {

class wepSway : public Component {
public:
    float tiltAngle = 4;         // degrees per unit of look input
    float tiltAmount = 0.001f;   // kept for authored data; the tilt is angle based
    float smoothComplexity = 3;  // rate of the turn towards the tilt

protected:
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace zen
