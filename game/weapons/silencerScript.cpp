/*
 * Overwrites the linked gun's shot sound and muzzle flash on enable, keeping no copy of the old
 * ones.
 */
#include "game/weapons/silencerScript.hpp"

#include "game/weapons/gunScript.hpp"

namespace zen {

void silencerScript::onEnable() {
    if (!weapon) {
        log::warn("silencerScript '{}': no gun to silence", gameObject().name());
        return;
    }
    weapon->shootSFX = silencedGunshot;
    weapon->muzzleFlash = silencedMuzzleFlash;
}

}  // namespace zen
