#include "game/opponents/randomTexture.hpp"

namespace zen {

void randomTexture::start() { log::debug("{} + Random Texture", gameObject().name()); }

void randomTexture::applyNewTexture(std::string_view tex) {
    for (const TextureRef& t : possibleTextures) {
        if (!t || t->name() != tex) continue;
        activeTexture = std::string(tex);
        if (!bodyMesh) continue;
        // Bodies of one template share their material; repainting it would repaint every one of them.
        if (!ownMaterial_) {
            const MaterialRef& shared = bodyMesh->material();
            bodyMesh->setMaterial(shared ? shared->clone() : std::make_shared<Material>("Body"));
            ownMaterial_ = true;
        }
        bodyMesh->material()->mainTexture = t;
    }
}

}  // namespace zen
