#pragma once
// Switches pieces of scenery ("patches") on and off by index.
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class EnvPatchLoader : public Component {
public:
    std::vector<Ref<GameObject>> patches;

    void HideAllPatches();
    // Activates the patch at `index`; the others stay as they are.
    void LoadPatch(int index);

protected:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
