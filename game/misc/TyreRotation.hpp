#pragma once
// Spins a wheel about its own right axis by a fixed step every frame (not scaled by frame time).
#include "engine/core/engine.hpp"

namespace zen {

class TyreRotation : public Component {
public:
    float speed = 0;  // degrees per frame

protected:
    void update() override { transform().rotate(vec3{speed, 0, 0}, Space::Self); }
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace zen
