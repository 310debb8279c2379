#pragma once
// Map data: what a level designer writes in content/maps/NAME.json, read strictly.
//
// A map is the static world of a gameplay scene (boxes, ramps and cylinders with their materials), its
// light, fog and sky, the spawn points of the player and of the opponents of both arena modes, the preview
// cameras, weapon pickups and named markers for scripted scenes. Every length is in metres, every angle in
// degrees, colours are [r, g, b] or [r, g, b, a] with components in 0..1.
//
// File layout (keys not listed are refused, so a typo never goes unnoticed):
//
// {
//   "name": "Crossmaze",                        scene name, also the title shown on the objective screen
//   "opponents": "soldier" | "zombie",          which template the arena spawners copy
//   "materials": { "Brick": { "texture": "bricks", "color": [1,1,1], "tile": 2.0,
//                             "accent": [0.8,0.7,0.6], "seed": 3 } },
//        texture: "none" | "checker" | "noise" | "bricks" | "sand" | "grass" | "metal" | "paint" |
//                 "corrugated" | "planks" | "concrete" | "asphalt" | "tiles" | "rock"
//        color:   the surface colour (sand, grass and rock are tinted by it)
//        tile:    metres one repeat of the texture covers (optional, default 2)
//        accent:  second colour of the texture (checker cell, brick mortar, tile grout, road marking) (optional)
//        seed:    noise seed (optional)
//        unlit:   true for surfaces that give light rather than take it: lamps, lit windows (optional)
//        roughness: 0..1, 1 is chalk, lower gives a tighter, brighter highlight (optional, by texture)
//        metallic:  0..1 (optional, by texture)
//        bump:      0..4, how deep the texture's relief looks (optional, default 1; 0 flat)
//        glow:      [r,g,b] light the surface gives off on its own (optional)
//   "shapes": [ { "type": "box" | "ramp" | "cylinder", "material": "Brick",
//                 "position": [x, y, z],          centre of the shape's base (its lowest face)
//                 "size": [x, y, z],              a cylinder's diameter is size x (z is ignored)
//                 "rotation": [x, y, z],          optional Euler angles, default none
//                 "name": "...",                  optional
//                 "collider": true,               optional, default true
//                 "shadows": true,                optional, casts shadows, default true
//                 "prop": "crate" } ],            optional, what is drawn in the shape's box (below)
//        a ramp rises towards +Z: zero height at -Z, full height at +Z (before rotation)
//        prop: what the shape looks like; the collider is the shape's whatever it shows. Absent, a box or a
//        cylinder is drawn with bevelled edges and a ramp as it is. Boxes: "plain" (hard edges), "crate",
//        "container", "barrier", "wall" (cap and base trims), "sandbags", "fence", "rubble", "truck", "car",
//        "pad" (a spawn pad: a dark plate with a coloured ring in the material's glow); cylinders: "barrel",
//        "tank", "pillar", "lamp". The long side of a box runs along its longer of x and z.
//   "playerSpawns":   [ { "position": [x,y,z], "yaw": deg } ],
//   "survivalSpawns": [ ... ],  "versusSpawns": [ ... ],
//   "cameras": [ { "position": [x,y,z], "euler": [pitch, yaw, roll] } ],
//   "sun": { "direction": [x,y,z], "intensity": 1.0, "color": [r,g,b] },   direction the light travels
//   "ambient": [r,g,b],
//   "fog": { "enabled": true, "color": [r,g,b], "density": 0.03 },
//   "sky": { "top": [r,g,b], "horizon": [r,g,b], "ground": [r,g,b],
//            "sunSize": deg, "sunGlow": 0..1, "haze": 0..1, "hazeColor": [r,g,b],           all optional
//            "clouds": 0..1, "cloudColor": [r,g,b], "cloudScale": > 0, "exposure": > 0 },   (none by default)
//   "pickups": [ { "gun": 0..5, "position": [x,y,z], "cost": 0 } ],      optional; 5 is the launcher;
//        cost: cash the player pays to take it (optional, default 0: free)
//   "markers": [ { "name": "...", "position": [x,y,z], "yaw": deg } ]    optional, for scripted scenes
// }
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.hpp"

namespace zen::content {

enum class MapTexture { None, Checker, Noise, Bricks, Sand, Grass, Metal, Paint, Corrugated, Planks, Concrete, Asphalt, Tiles, Rock };

struct MapMaterial {
    std::string name;
    MapTexture texture = MapTexture::None;
    Color color{1, 1, 1, 1};
    float tile = 2.0f;                  // metres per repeat of the texture
    std::optional<Color> accent;        // the texture's second colour, where it has one
    uint32_t seed = 1;
    bool unlit = false;
    std::optional<float> roughness;     // unset: the texture's own
    std::optional<float> metallic;
    float bump = 1.0f;
    Color glow{0, 0, 0, 1};
};

enum class MapShapeType { Box, Ramp, Cylinder };

// What a shape is drawn as (see the file layout above); Shape is the shape itself with bevelled edges.
enum class MapProp { Shape, Plain, Crate, Container, Barrier, Wall, Sandbags, Fence, Rubble, Truck, Car, Pad, Barrel, Tank,
                     Pillar, Lamp };

struct MapShape {
    MapShapeType type = MapShapeType::Box;
    std::string name;
    int material = 0;                   // index into MapData::materials
    vec3 position{0};                   // centre of the base
    vec3 size{1};
    vec3 rotation{0};                   // Euler degrees
    bool collider = true;
    bool castShadows = true;
    MapProp prop = MapProp::Shape;
};

struct MapPoint {
    vec3 position{0};
    float yaw = 0;
};

struct MapCamera {
    vec3 position{0};
    vec3 euler{0};
};

struct MapSun {
    vec3 direction{0, -1, 0};           // normalised by the loader
    float intensity = 1.0f;
    Color color{1.0f, 0.96f, 0.88f, 1};
};

struct MapFog {
    bool enabled = false;
    Color color{0.62f, 0.68f, 0.75f, 1};
    float density = 0.01f;
};

struct MapSky {
    Color top{0.30f, 0.52f, 0.82f, 1};
    Color horizon{0.78f, 0.86f, 0.93f, 1};
    Color ground{0.42f, 0.40f, 0.38f, 1};
    float sunSize = 0;                  // degrees
    float sunGlow = 0;
    float haze = 0;
    Color hazeColor{0.85f, 0.85f, 0.85f, 1};
    float clouds = 0;
    Color cloudColor{1, 1, 1, 1};
    float cloudScale = 1;
    float exposure = 1;
};

enum class MapOpponents { Soldier, Zombie };

struct MapPickup {
    int gun = 0;                        // shop gun index; WeaponTemplates::kGunCount is the launcher
    vec3 position{0};
    int cost = 0;                       // cash to pay for it; 0 is a free pickup
};

struct MapMarker {
    std::string name;
    vec3 position{0};
    float yaw = 0;
};

struct MapData {
    std::string name;
    MapOpponents opponents = MapOpponents::Soldier;
    std::vector<MapMaterial> materials;
    std::vector<MapShape> shapes;
    std::vector<MapPoint> playerSpawns;
    std::vector<MapPoint> survivalSpawns;
    std::vector<MapPoint> versusSpawns;
    std::vector<MapCamera> cameras;
    MapSun sun;
    Color ambient{0.42f, 0.45f, 0.52f, 1};
    MapFog fog;
    MapSky sky;
    std::vector<MapPickup> pickups;
    std::vector<MapMarker> markers;

    // The first marker with this name, or null.
    const MapMarker* marker(std::string_view name) const;
};

// What a map must hold to be accepted. The defaults are what an arena match needs; scripted scenes that
// place their own opponents can ask for less.
struct MapRules {
    int minPlayerSpawns = 2;
    int minOpponentSpawns = 4;          // each of survivalSpawns and versusSpawns
    int minCameras = 2;
};

// Either a map or the reason it was refused, naming the field, e.g. "shapes[3].size: must be > 0".
struct MapLoadResult {
    std::optional<MapData> map;
    std::string error;
    explicit operator bool() const { return map.has_value(); }
};

MapLoadResult parseMap(std::string_view json, const MapRules& rules = {});
MapLoadResult loadMapFile(const std::string& path, const MapRules& rules = {});

// Where the shipped map NAME lives: $ZENTRA_CONTENT_DIR/maps/NAME.json, else the source tree's
// content/maps/NAME.json.
std::string mapPath(std::string_view fileName);

// The shipped map NAME (file name without ".json"). When it cannot be loaded the reason is logged as an
// error and a small walled arena (which meets the default rules) stands in, so a broken file never stops the game.
MapData loadMap(std::string_view fileName, const MapRules& rules = {});

// The stand-in: a flat floor, four walls, a few crates, spawns and cameras; titled `name`.
MapData fallbackMap(std::string_view name);

}  // namespace zen::content
