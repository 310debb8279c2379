#pragma once
// How map data is drawn: the meshes of its shapes and props, its materials and its sky. The arenas, the
// story worlds and the map shop's previews all draw a map through these, so a preview shows the map as
// it is played.
//
// Every shape is drawn inside its own box (its size), base centred on the origin of its space, and its
// collider stays the plain shape: a crate's frame or a truck's cab never changes where bullets stop.
// Props are low-poly with bevelled edges, so each box edge catches a line of light; parts of one prop are
// told apart by the vertex colour (a darker frame, black tyres, dark windows) over the shape's material.
// Texture uvs run in metres along the faces, as the plain shapes' do.
#include <vector>

#include "content/scenes/arena_map.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_settings.hpp"

namespace zen {
class Camera;
}

namespace zen::content {

// The mesh that draws `shape`, in its own space. `segments` sets the roundness of round parts (the map
// shop's small previews ask for fewer).
MeshRef shapeMesh(const MapShape& shape, int segments = 16);
// A flat ring around Y from radius `inner` to `outer` (0: a disc), `height` thick, base on y = 0, its top
// edges bevelled.
MeshRef ringMesh(float inner, float outer, float height, int segments);
// What casts the shape's shadow: its plain shape, a little inside what the prop draws. Props are many
// triangles and the shadow map needs only their outline, so the world casts its shadows from these.
MeshRef shadowMesh(const MapShape& shape);
// Where a shape stands in the world.
mat4 shapeTransform(const MapShape& shape);

// A map material as drawn: colour and normal textures (made once per look for the run), roughness,
// metallic and glow. Textures are `texels` wide: 64 is what a software renderer samples quickly and loses
// little at the few metres a repeat covers.
MaterialRef mapMaterial(const MapMaterial& material, int texels = 64);

// One draw of a map: the shapes of one material and shadow mode merged.
struct MapBatch {
    int material = 0;
    bool castShadows = true;
    std::vector<Mesh::Part> parts;
};
// The map's shapes in batches, in material order.
std::vector<MapBatch> mapBatches(const MapData& map, int segments = 16);

// The map's sky on a camera (its colours) and in the render settings (sun disc, haze, clouds, exposure).
void applySky(Camera& camera, const MapSky& sky);
void applySky(RenderSettings& settings, const MapSky& sky);

}  // namespace zen::content
