#pragma once
// What a weapon's aim shares with the parts around it: the sight's values that a scope attachment
// overwrites when it is fitted (where the weapon sits when aimed, how far the camera narrows, the scope
// picture and the parts hidden once fully aimed) and whether the player aims this frame, which the walk
// animation reads. The player's aimScript is the one that acts on it; attachments and animations only
// need this much of it.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/texture.hpp"

namespace zen {

class aimSight : public Component {
public:
    float aimedFOV = 45;
    vec3 aimPosition{0};
    std::vector<Ref<GameObject>> objectsToHide;
    TextureRef scopeTex;

    bool isFullyAimed() const { return fullyAimed; }
    // Whether the player aims this frame (the button held, or toggled on, and not sprinting).
    bool isAiming() const { return aiming_; }

protected:
    bool fullyAimed = false;
    bool aiming_ = false;
};

}  // namespace zen
