#pragma once
// Ambient occlusion baked into a scene's static geometry when it builds: the darkening in the corners, along
// the foot of a wall and under a crate that light from the sky does not reach. It is written into the
// vertex colours (MeshVertex::color multiplies the material's colour), so drawing it costs nothing.
//
// Vertices are where the occlusion lives, and a box face is two triangles: the meshes are cut first, finely
// (cells of one to two metres) where other geometry stands close enough to shade them and coarsely
// elsewhere, so that a 60 m floor gains a few thousand triangles, not a million. Each vertex then casts a fixed
// hemisphere of short rays against every static triangle; the share that escapes, on a gentle curve, is
// its colour. No random numbers: the same meshes always bake the same colours.
//
// A bake of the same meshes with the same settings is kept for the run (keyed by their content), so a map
// that builds again, as it does each time the menus come back to it, pays for it once.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/mesh.hpp"

namespace zen {

struct AoBakeSettings {
    float rayLength = 1.6f;     // metres; what stands further away shades nothing
    int rays = 12;              // per vertex, spread over the hemisphere by the cosine of the angle
    float fineCell = 2.1f;      // widest cell that something stands near (halving a 62 m floor gives 1.94)
    float coarseCell = 8.0f;    // widest cell anywhere
    float nearDistance = 0.5f;  // how close something must stand for a surface to be cut finely
    float narrowest = 0.75f;    // a face narrower than this (a bevel, a trim) is cut only for the coarse cells
    float fineCutFacing = 0.7f; // only faces turned up this much (normal's y) are cut finely: floors, tops
    float darkest = 0.5f;       // the colour where the hemisphere is (nearly) all blocked
    float fullShadeAt = 0.65f;  // the blocked share that already reaches `darkest`
    bool cache = true;          // keep the result for the run and hand it back for the same meshes
};

struct AoBakeMesh {
    MeshRef mesh;
    mat4 transform{1};     // mesh space to world space
    bool occludes = true;  // blocks the rays (say no for decals and glow that cast no shadows)
    bool receives = true;  // is cut and coloured (say no for unlit surfaces)
};

struct AoBakeStats {
    size_t trianglesBefore = 0;
    size_t trianglesAfter = 0;
    size_t vertices = 0;   // of the receiving meshes, after cutting
    size_t rays = 0;       // cast (vertices with nothing near cast none)
    bool cached = false;   // handed back from an earlier bake
};

// One mesh per input, in the same order and in the input's own space: a new, cut and coloured mesh for
// each receiver, the input itself for the others. The results may be shared with later bakes (see
// `cache`): treat them as read-only. Triangles with indices past their vertices are dropped.
std::vector<MeshRef> bakeAmbientOcclusion(const std::vector<AoBakeMesh>& meshes, const AoBakeSettings& settings = {},
                                          AoBakeStats* stats = nullptr);

// Cuts the triangles of `mesh` (in place) until no edge is longer than `maxEdge`, keeping the surface: each
// cut halves a triangle's longest edge and its neighbour's on the same edge, so no cracks open. The same
// cutting the bake does, with the length alone deciding.
void subdivideMesh(Mesh& mesh, float maxEdge);

// Splits `mesh` into pieces by where each triangle's middle falls on a square grid of `tile` metres across the
// ground (x, z), in grid order, empty tiles left out. A map merged into one mesh per material is drawn
// whole even when half of it is behind the camera; in tiles, what the view cannot see is culled. Vertices
// are copied as they are (colours, skin), so the pieces draw exactly as the whole did.
std::vector<MeshRef> splitIntoTiles(const Mesh& mesh, float tile);

// A coarse copy of `mesh` for drawing it far away: its vertices merged onto a grid of `cell` metres (each
// cell keeps the first vertex that fell in it, colour, skin and all), the triangles that collapse dropped.
// Bind poses are kept, so a skinned copy bends with the same bones.
MeshRef coarseCopy(const Mesh& mesh, float cell, std::string name);

// Forgets the bakes kept for the run.
void clearAoBakeCache();

}  // namespace zen
