#pragma once
// A texture swap on a set of renderers, triggered by the Space key.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/texture.hpp"

namespace zen {

// One set of renderers and the textures they take, matched by position.
struct GunSkin {
    std::vector<Ref<MeshRenderer>> mesh;
    std::vector<TextureRef> mat;
};

// Swaps the textures of a set of renderers when Space goes down.
class SniperTexture : public Component {
public:
    std::vector<GunSkin> attributes;

    void ChangeTexture();
    void ChangeMats(int) {}

protected:
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace zen
