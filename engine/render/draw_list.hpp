#pragma once
// What the UI and the immediate-mode GUI hand to the renderer each frame: textured, coloured triangles in
// screen pixels (origin top left), in drawing order. A null texture means plain colour.
#include <cstdint>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/render/texture.hpp"

namespace zen {

struct UiVertex {
    vec2 position;  // pixels
    vec2 uv;
    Color color;
};

struct UiDrawCommand {
    TextureRef texture;        // null: untextured
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool alphaTexture = false;  // the texture holds coverage in its alpha (font atlases)
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCommand> commands;

    void clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
    // Appends a quad (corners clockwise from top left), merging with the last command when the texture matches.
    void addQuad(const vec2 p[4], const vec2 uv[4], const Color& color, const TextureRef& texture,
                 bool alphaTexture = false);
    void addRect(vec2 min, vec2 max, const Color& color) {
        const vec2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
        const vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        addQuad(p, uv, color, nullptr);
    }
    void addTriangleFan(const std::vector<vec2>& points, const Color& color);  // convex polygon
    // A convex polygon with texture coordinates per point.
    void addTexturedFan(const std::vector<vec2>& points, const std::vector<vec2>& uvs, const Color& color,
                        const TextureRef& texture, bool alphaTexture = false);
};

}  // namespace zen
