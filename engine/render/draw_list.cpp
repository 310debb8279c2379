/*
 * Turns UI shapes into triangles in one shared vertex and index list, with commands that each
 * cover a run of consecutive indices. Every add method appends vertices, then indices offset by
 * the vertex count from before the call, then either lengthens the last command or starts a new
 * one. Only the last command is considered for merging, so shapes keep the order they were added
 * in.
 */
#include "engine/render/draw_list.hpp"

namespace zen {

void UiDrawList::addQuad(const vec2 p[4], const vec2 uv[4], const Color& color, const TextureRef& texture,
                         bool alphaTexture) {
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 4; ++i) vertices.push_back({p[i], uv[i], color});
    // Two triangles share the diagonal from corner 0 to corner 2, so the corners must run around
    // the outline; with 8 vertices already stored, these are 8 9 10 and 8 10 11.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    if (!commands.empty() && commands.back().texture == texture && commands.back().alphaTexture == alphaTexture) {
        commands.back().indexCount += 6;
    } else {
        // The six indices are already in the list, so the run starts six back from its end.
        commands.push_back({texture, static_cast<uint32_t>(indices.size() - 6), 6, alphaTexture});
    }
}

void UiDrawList::addTriangleFan(const std::vector<vec2>& points, const Color& color) {
    if (points.size() < 3) return;
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (const vec2& p : points) vertices.push_back({p, {0, 0}, color});
    const uint32_t first = static_cast<uint32_t>(indices.size());
    // Every triangle starts at the first point, so that point must see the whole outline, as in
    // any convex shape. Five points give 3 triangles, 9 indices.
    for (uint32_t i = 1; i + 1 < points.size(); ++i) {
        indices.push_back(base);
        indices.push_back(base + i);
        indices.push_back(base + i + 1);
    }
    const uint32_t count = static_cast<uint32_t>(indices.size()) - first;
    // Untextured fans merge only with a command that has neither a texture nor the alpha flag.
    if (!commands.empty() && !commands.back().texture && !commands.back().alphaTexture)
        commands.back().indexCount += count;
    else
        commands.push_back({nullptr, first, count, false});
}

void UiDrawList::addTexturedFan(const std::vector<vec2>& points, const std::vector<vec2>& uvs, const Color& color,
                                const TextureRef& texture, bool alphaTexture) {
    // Each point needs its own uv; on a mismatch nothing is added.
    if (points.size() < 3 || uvs.size() != points.size()) return;
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (size_t i = 0; i < points.size(); ++i) vertices.push_back({points[i], uvs[i], color});
    const uint32_t first = static_cast<uint32_t>(indices.size());
    for (uint32_t i = 1; i + 1 < points.size(); ++i) {
        indices.push_back(base);
        indices.push_back(base + i);
        indices.push_back(base + i + 1);
    }
    const uint32_t count = static_cast<uint32_t>(indices.size()) - first;
    if (!commands.empty() && commands.back().texture == texture && commands.back().alphaTexture == alphaTexture)
        commands.back().indexCount += count;
    else
        commands.push_back({texture, first, count, alphaTexture});
}

}  // namespace zen
