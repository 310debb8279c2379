#pragma once
// Dresses a cover object or prop in one of several materials, drawn again each time it is enabled.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/renderers.hpp"

namespace zen {

class CoverTexture : public Component {
public:
    std::vector<MaterialRef> mats;
    Ref<MeshRenderer> renderer;
    int index = 0;

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
