#pragma once
// On a weapon model: paints the skin chosen for that weapon in the profile.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/renderers.hpp"

namespace zen {

class wepItem;
class skinItem;

// On a weapon model: paints the skin chosen for this weapon (profile key: object name + "skin").
class skinMan : public Component {
public:
    std::vector<Ref<MeshRenderer>> meshesToPaint;
    Ref<wepItem> myItem;
    Ref<skinItem> skinToApply;

    void updateSkin();

protected:
    void awake() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
