/*
 * Draws a random index into mats on enable and gives that material to the renderer; an empty list
 * leaves both index and renderer as they were.
 */
#include "game/opponents/CoverTexture.hpp"

namespace zen {

void CoverTexture::onEnable() {
    if (mats.empty()) {
        log::warn("CoverTexture: '{}' has no materials to choose from", gameObject().name());
        return;
    }
    index = world().random().range(0, static_cast<int>(mats.size()));
    if (renderer)
        renderer->setMaterial(mats[static_cast<size_t>(index)]);
    else
        log::warn("CoverTexture: '{}' has no renderer to dress", gameObject().name());
}

}  // namespace zen
