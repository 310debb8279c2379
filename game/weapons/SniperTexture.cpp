/*
 * When Space goes down, writes each record's textures into the materials its renderers already
 * hold, pairing them by position.
 */
#include "game/weapons/SniperTexture.hpp"

namespace zen {

void SniperTexture::update() {
    if (world().input().getKeyDown(Key::Space)) ChangeTexture();
}

void SniperTexture::ChangeTexture() {
    for (const GunSkin& record : attributes) {
        if (record.mat.size() < record.mesh.size())
            log::warn("SniperTexture '{}': {} renderers but {} textures", gameObject().name(), record.mesh.size(),
                      record.mat.size());
        // The shorter list sets the count: 3 renderers with 2 textures change the first two only.
        const size_t n = std::min(record.mesh.size(), record.mat.size());
        for (size_t j = 0; j < n; ++j) {
            if (!record.mesh[j]) continue;
            for (const auto& m : record.mesh[j]->materials)
                if (m) m->mainTexture = record.mat[j];
        }
    }
}

}  // namespace zen
