#pragma once
// Gives a character body one hair style and one face, drawn again each time the body is enabled.
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class RandomBody : public Component {
public:
    std::vector<Ref<GameObject>> hairs;
    std::vector<Ref<GameObject>> faces;
    int hairsIndex = 0;
    int faceIndex = 0;

    void HideHairs();
    void HideFaces();

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
