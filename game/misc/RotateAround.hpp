#pragma once
// Turns its object about its own up axis at a steady rate (menu showcases).
#include "engine/core/engine.hpp"

namespace zen {

class RotateAround : public Component {
public:
    int speed = 20;  // degrees per second

protected:
    void update() override {
        transform().rotate(vec3{0, static_cast<float>(speed) * world().time().deltaTime(), 0}, Space::Self);
    }
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace zen
