/*
 * Shows one gun model out of a row and stores its index in the profile, and gives a mesh renderer
 * the material at the stored index. The two components meet only in that profile key, which the
 * material side reads on being enabled, so a later choice shows at its next enable.
 */
#include "game/weapons/GunSkins.hpp"

#include "engine/render/renderers.hpp"
#include "game/profile/ProfileSchema.hpp"

namespace zen {

void GunSkins::onEnable() {
    counter = 0;
    ActiveGun(0);
}

void GunSkins::HideAll() {
    for (const auto& g : guns)
        if (g) g->setActive(false);
}

void GunSkins::ActiveGun(int index) {
    HideAll();
    if (guns.empty()) {
        log::warn("GunSkins '{}': no gun models", gameObject().name());
        return;
    }
    if (index < 0 || index >= static_cast<int>(guns.size())) {
        log::warn("GunSkins '{}': skin {} is not one of the {} models; using 0", gameObject().name(), index,
                  guns.size());
        index = 0;
    }
    // Stored after the range check, so the profile gets an index that has a model: with 3 models,
    // 3 is stored as 0.
    profile::setInt(profile::keys::CurrentlySelectedSkin, index);
    if (const auto& g = guns[static_cast<size_t>(index)]) g->setActive(true);
}

void ApplyGunTexture::onEnable() {
    int index = profile::getInt(profile::keys::CurrentlySelectedSkin);
    auto* renderer = getComponent<MeshRenderer>();
    if (!renderer) {
        log::warn("ApplyGunTexture '{}': no mesh renderer", gameObject().name());
        return;
    }
    if (mats.empty()) {
        log::warn("ApplyGunTexture '{}': no materials", gameObject().name());
        return;
    }
    // The key declares no upper bound and reads a stored value as it is, so the upper end has to
    // be checked here.
    if (index < 0 || index >= static_cast<int>(mats.size())) {
        log::warn("ApplyGunTexture '{}': skin {} has no material (of {}); using 0", gameObject().name(), index,
                  mats.size());
        index = 0;
    }
    renderer->setMaterial(mats[static_cast<size_t>(index)]);
}

}  // namespace zen
