#pragma once
// Marks a collider as part of a body. It carries no data and does nothing; scenes keep it on their bodies.
#include "engine/core/component.hpp"

namespace zen {

class BodyshotDetector : public Component {
protected:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
