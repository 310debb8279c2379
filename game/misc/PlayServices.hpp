#pragma once
// Placeholder for the platform's game services: one instance for the whole run, kept across scene loads.
#include "engine/core/engine.hpp"

namespace zen {

class PlayServices : public Component {
public:
    static inline Ref<PlayServices> instance;

protected:
    void awake() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
