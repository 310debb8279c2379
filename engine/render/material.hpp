#pragma once
// How a surface looks: a colour, an optional main texture with its tiling and offset, and a few switches.
// Materials are shared between renderers the way an editor shares material assets: changing one changes
// every renderer that uses it. Give a renderer its own copy (`clone`) to change one object alone.
#include <memory>
#include <string>

#include "engine/math/math.hpp"
#include "engine/render/texture.hpp"

namespace zen {

class Material;
using MaterialRef = std::shared_ptr<Material>;

class Material {
public:
    explicit Material(std::string name = "Material", Color color = colors::white) : name(std::move(name)), color(color) {}

    std::string name;
    // The look it was made from ("Standard", "Diffuse", "Unlit"); informative, the switches below decide.
    std::string shader = "Standard";
    Color color = colors::white;
    TextureRef mainTexture;
    vec2 textureScale{1, 1};   // tiling
    vec2 textureOffset{0, 0};
    bool unlit = false;        // ignores the light, shadows and ambient
    bool transparent = false;  // alpha blended, drawn after opaque surfaces from far to near
    bool additive = false;     // with transparent: adds its light to what is behind (flashes, sparks, glows)
    Color emission{0, 0, 0, 1};
    // Surface detail: a tangent-space normal map (rgb = xyz * 0.5 + 0.5, tiled and offset like the main
    // texture) and how rough the surface is, which sets the size and strength of the sun's highlight
    // (1: chalk, no highlight; 0.2: painted metal). Drawn at the quality levels with `detail`.
    TextureRef normalTexture;
    float normalStrength = 1.0f;
    float roughness = 0.9f;
    float metallic = 0.0f;

    static MaterialRef make(std::string name, Color color, TextureRef texture = nullptr, vec2 tiling = vec2{1}) {
        auto m = std::make_shared<Material>(std::move(name), color);
        m->mainTexture = std::move(texture);
        m->textureScale = tiling;
        return m;
    }
    MaterialRef clone() const { return std::make_shared<Material>(*this); }
};

}  // namespace zen
