/*
 * Switches listed scenery objects on by index or all off together; showing a single patch takes
 * HideAllPatches first, then LoadPatch.
 */
#include "game/misc/EnvPatchLoader.hpp"

namespace zen {

void EnvPatchLoader::HideAllPatches() {
    // Entries that resolve to no object are skipped without a warning.
    for (const auto& patch : patches)
        if (GameObject* g = patch.get()) g->setActive(false);
}

void EnvPatchLoader::LoadPatch(int index) {
    if (index < 0 || index >= static_cast<int>(patches.size())) {
        log::warn("EnvPatchLoader on '{}': no patch {} (there are {})", gameObject().name(), index, patches.size());
        return;
    }
    if (GameObject* g = patches[static_cast<size_t>(index)].get())
        g->setActive(true);
    else
        log::warn("EnvPatchLoader on '{}': patch {} is missing", gameObject().name(), index);
}

}  // namespace zen
