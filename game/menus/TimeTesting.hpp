#pragma once
#include <cstdint>

#include "engine/core/engine.hpp"

namespace zen {

// Logs a 12-hour clock difference when space is pressed; a check of the tick arithmetic on a device.
class TimeTesting : public Component {
public:
    uint64_t diff = 0;

protected:
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace zen
