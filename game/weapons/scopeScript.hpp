#pragma once
// On a sight attachment: retunes the weapon's aiming whenever the sight is fitted.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/texture.hpp"
#include "game/combat/aimSight.hpp"

namespace zen {

// The values stay after the sight is taken off.
class scopeScript : public Component {
public:
    Ref<aimSight> wepAim;  // the weapon's aimScript
    vec3 newAimPos{0};
    float newFOV = 50;
    TextureRef scopeTexOptional;
    std::vector<Ref<GameObject>> objectsToDisable;

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
