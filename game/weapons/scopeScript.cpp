/*
 * Copies the sight's settings onto wepAim at each enable; an unset texture or empty list leaves
 * wepAim's own.
 */
#include "game/weapons/scopeScript.hpp"

namespace zen {

void scopeScript::onEnable() {
    if (!wepAim) return;
    wepAim->aimPosition = newAimPos;
    wepAim->aimedFOV = newFOV;
    if (scopeTexOptional) wepAim->scopeTex = scopeTexOptional;
    if (!objectsToDisable.empty()) wepAim->objectsToHide = objectsToDisable;
}

}  // namespace zen
