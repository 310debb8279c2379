#pragma once
// The body-texture slot of an opponent: applies a texture chosen by name. The ragdoll of a dying opponent
// copies the opponent's texture through it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/renderers.hpp"

namespace zen {

class randomTexture : public Component {
public:
    Ref<MeshRenderer> bodyMesh;
    std::vector<TextureRef> possibleTextures;  // identified by their names
    std::string activeTexture;

    // The last texture of that name wins; a name that matches nothing changes nothing.
    void applyNewTexture(std::string_view tex);

protected:
    void start() override;
    unsigned frameHooks() const override { return 0; }

private:
    bool ownMaterial_ = false;
};

}  // namespace zen
