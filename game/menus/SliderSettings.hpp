#pragma once
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

// A zoom slider whose lower end depends on the selected gun; shouldZoom while it is below its maximum.
class SliderSettings : public Component {
public:
    Ref<Slider> slider;
    bool shouldZoom = false;

    void Reset();
    void OnChangeFunction();

protected:
    void onEnable() override;
    void onDisable() override { Reset(); }
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
