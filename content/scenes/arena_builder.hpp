#pragma once
// Turns map data into a gameplay scene.
//
// buildWorld makes the static world alone (geometry with its colliders, the sun, ambient light, fog and
// the sky colours) and is what scripted scenes build on; buildArena adds the set-up of the arena modes on
// top: the level loader with the survival and versus set-ups, the level manager with the preview cameras,
// the two spawners with their spawn points and templates, the weapon pickups and the HUD.
//
// The nav mesh is baked from the static colliders when the scene becomes active (the navigation system
// does it), so everything that should be walkable has to be built, and active, by then.
#include <string>
#include <vector>

#include "content/scenes/arena_map.hpp"
#include "engine/core/engine.hpp"

namespace zen {

class ObjectPool;
class GameStateManager;
class LevelLoader;
class LevelManager;
class SurvivalMode;
class VSMode;
}  // namespace zen

namespace zen::content {

struct BuiltWorld {
    GameObject* environment = nullptr;   // root of the static world (active)
    GameObject* sun = nullptr;
};

// Static world of `map` in `scene`: one renderer per material (the shapes merged), one collider per shape,
// under a new root object "Environment". Its ambient light, fog and nav bake settings (30 cm cells) are
// applied when the environment wakes, that is when the scene becomes active and before the bake, so keep
// it active.
BuiltWorld buildWorld(Scene& scene, const MapData& map);

// Objects named `prefix` + index under `parent` (or at the root), placed at the points, for spawners.
std::vector<Ref<Transform>> addSpawnPoints(Scene& scene, Transform* parent, const std::vector<MapPoint>& points,
                                           const std::string& prefix);

// A preview camera (tagged "MainCamera", sky colours of the map), inactive until the level manager picks it.
GameObject& addPreviewCamera(Scene& scene, Transform* parent, const MapCamera& camera, const MapSky& sky,
                             const std::string& name);

// The player's template as the arenas use it: the player character, its cameras and its ragdoll's death
// camera painted with the map's sky.
PrefabRef playerForMap(const MapData& map);
// The scene's pool of shot effects (the player's impacts, flashes and tracers; with `soldiers`, the
// soldiers' blood and flashes too).
ObjectPool& addShotEffectPool(Scene& scene, bool soldiers);

struct BuiltArena {
    BuiltWorld world;
    LevelLoader* loader = nullptr;
    LevelManager* level = nullptr;
    SurvivalMode* survival = nullptr;
    VSMode* versus = nullptr;
    GameStateManager* controller = nullptr;   // null while the HUD is left out
    std::vector<GameObject*> previewCameras;
};

struct ArenaOptions {
    // The objective screen's line for each mode; the mode stored when the scene is built picks one.
    std::string objective = "Survive as long as you can and take down as many enemies as possible.";
    std::string versusObjective = "Every fighter here is your rival. Take the top of the board and hold it.";
    // Off only where the HUD's screens are not wanted (some tests); the game always builds it.
    bool withHud = true;
};

// The world and the complete arena set-up. The steps exist so that a loading screen can show progress.
void buildArenaWorldStep(Scene& scene, const MapData& map);
void buildArenaSetUpStep(Scene& scene, const MapData& map, const ArenaOptions& options = {});
BuiltArena buildArena(Scene& scene, const MapData& map, const ArenaOptions& options = {});

// The scene definition of an arena: its map file, scene name and build index, built in a few steps (map
// loading, world, set-up and HUD).
SceneDef arenaSceneDef(std::string mapFile, std::string sceneName, int buildIndex, ArenaOptions options = {});

// The five arenas, maps 0 to 4 of the map selection, in build order after the splash and the menus.
SceneDef arenaScene();        // 2 "Arena"
SceneDef crossmazeScene();    // 3 "Crossmaze"
SceneDef zombieLandScene();   // 4 "Zombie Land"
SceneDef desertScene();       // 5 "Desert"
SceneDef dirtScene();         // 6 "Dirt"

}  // namespace zen::content
