#pragma once
// Gives gameplay code access to the overlay's scope picture, noise picture and zoom slider.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class PlayerUIManager : public Component {
public:
    static inline Ref<PlayerUIManager> instance;

    Ref<GameObject> scope;
    Ref<GameObject> noise;
    Ref<Slider> slider;

protected:
    void awake() override { instance = this; }
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
