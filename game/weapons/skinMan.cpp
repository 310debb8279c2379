#include "game/weapons/skinMan.hpp"

#include "game/profile/ProfileSchema.hpp"
#include "game/weapons/wepItems.hpp"

namespace zen {

void skinMan::awake() { updateSkin(); }

void skinMan::updateSkin() {
    skinToApply.reset();
    if (myItem) {
        const std::string chosen = profile::getString(profile::keys::Skin, gameObject().name());
        for (const auto& s : myItem->customSkins)
            if (s && s->textureToApply && s->textureToApply->name() == chosen) skinToApply = s;
    }
    if (!skinToApply) return;
    for (const auto& r : meshesToPaint) {
        if (!r) continue;
        // Materials are shared between models; the skin belongs to this weapon alone.
        MaterialRef own = r->material() ? r->material()->clone() : std::make_shared<Material>("skin");
        own->mainTexture = skinToApply->textureToApply;
        own->color = colors::white;  // the skin's own colours, not the finish's under them
        own->textureScale = skinToApply->tileSize;
        r->setMaterial(std::move(own));
    }
}

}  // namespace zen
