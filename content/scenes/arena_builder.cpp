#include "content/scenes/arena_builder.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "content/scenes/gameplay_hud.hpp"
#include "content/scenes/map_props.hpp"
#include "content/templates/EffectTemplates.hpp"
#include "game/combat/HitSurface.hpp"
#include "game/misc/BulletHoles.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/static_bake.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/VSMode.hpp"
#include "game/misc/ObjectPool.hpp"
#include "game/misc/shotTracer.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "content/templates/PlayerTemplate.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/weapons/wepPickup.hpp"
#include "game/misc/RenderLayers.hpp"

namespace zen::content {
namespace {

// Spawn points in the map files stand on the floor; the characters' roots sit at the middle of their
// capsules, so each is lifted by its own half height (and a hair more, so nobody starts inside the floor).
constexpr float kSpawnClearance = 0.05f;
constexpr float kPlayerLift = PlayerTemplate::kCapsuleHeight * 0.5f + kSpawnClearance;
constexpr float kOpponentLift = OpponentTemplates::kBaseOffset + kSpawnClearance;

constexpr const char* kEnvironmentName = "Environment";
constexpr const char* kSurvivalSetUpName = "SurvivalSetUp";
constexpr const char* kVersusSetUpName = "VSSetUp";
constexpr const char* kEffectPoolName = "EffectPool";
constexpr int kPooledBloodHits = 24;
// The player's rifle fires ten rounds a second and every impact stays five seconds: fifty impacts, a
// flash for each round of the last second, a few tracers. The pool grows past these if a fight needs more.
constexpr int kPooledImpacts = 50;
constexpr int kPooledFlashes = 12;
constexpr int kPooledTracers = 8;
constexpr int kPooledBotFlashes = 12;
constexpr int kPooledExplosions = 2;

// The shape's plain mesh in its own space, base centred on the origin: what ramps and cylinders collide as.
MeshRef plainShapeMesh(const MapShape& s) {
    switch (s.type) {
    case MapShapeType::Box:
        return Mesh::merge({{Mesh::box(s.size), glm::translate(mat4(1), vec3{0, s.size.y * 0.5f, 0})}}, "Box");
    case MapShapeType::Ramp: return Mesh::ramp(s.size);
    case MapShapeType::Cylinder:
        return Mesh::merge({{Mesh::cylinder(s.size.x * 0.5f, s.size.y, 16), glm::translate(mat4(1), vec3{0, s.size.y * 0.5f, 0})}},
                           "Cylinder");
    }
    return Mesh::box(s.size);
}

void addCollider(GameObject& obj, const MapShape& s) {
    if (s.type == MapShapeType::Box) {
        auto& box = obj.addComponent<BoxCollider>();
        box.setSize(s.size);
        box.setCenter({0, s.size.y * 0.5f, 0});
        return;
    }
    // Ramps and cylinders collide as their plain meshes, whatever prop draws them.
    const MeshRef plain = plainShapeMesh(s);
    const Mesh& local = *plain;
    std::vector<vec3> vertices;
    vertices.reserve(local.vertices.size());
    for (const MeshVertex& v : local.vertices) vertices.push_back(v.position);
    obj.addComponent<MeshCollider>().setMesh(std::move(vertices), local.indices);
}

// What a round striking a shape of this material shows: sparks off metal, dust of the right colour else.
// The soft noise serves timber and earth as well as stone, so for it the material's name tells them apart.
SurfaceKind surfaceOf(const MapMaterial& m) {
    switch (m.texture) {
    case MapTexture::Metal:
    case MapTexture::Corrugated: return SurfaceKind::Metal;
    case MapTexture::Planks: return SurfaceKind::Wood;
    case MapTexture::Sand: return SurfaceKind::Sand;
    case MapTexture::Grass: return SurfaceKind::Dirt;
    default: break;
    }
    std::string name = m.name;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto named = [&name](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&name](const char* w) { return name.find(w) != std::string::npos; });
    };
    if (named({"wood", "crate", "plank", "beam", "fence"})) return SurfaceKind::Wood;
    if (named({"mud", "track", "path", "dirt", "hay"})) return SurfaceKind::Dirt;
    if (named({"adobe"})) return SurfaceKind::Sand;
    return SurfaceKind::Concrete;
}

Color opaque(Color c) { return Color{c.r, c.g, c.b, 1}; }

PrefabRef opponentTemplate(const MapData& map) {
    return map.opponents == MapOpponents::Zombie ? OpponentTemplates::zombie() : OpponentTemplates::soldierBot();
}

void wireSpawner(Scene& scene, ArenaSpawner& spawner, GameObject& setUp, const std::vector<MapPoint>& opponentSpawns,
                 const MapData& map, const PrefabRef& player) {
    std::vector<MapPoint> lifted = opponentSpawns;
    for (MapPoint& p : lifted) p.position.y += kOpponentLift;
    spawner.spawns = addSpawnPoints(scene, &setUp.transform(), lifted, "OpponentSpawn");
    std::vector<MapPoint> players = map.playerSpawns;
    for (MapPoint& p : players) p.position.y += kPlayerLift;
    spawner.spawnsPlayer = addSpawnPoints(scene, &setUp.transform(), players, "PlayerSpawn");
    spawner.player = player;
    spawner.bots = {opponentTemplate(map)};
}

// The nav mesh of a map: 30 cm cells bake in less than half the time of the default 20 cm over a 60 m
// arena, and with the agents' 40 cm radius they still pass every gap a map leaves (1.2 m and wider).
NavBakeSettings mapNavSettings() {
    NavBakeSettings s;
    s.cellSize = 0.3f;
    return s;
}

// The scene-wide look (ambient light and fog) and the nav bake settings are the world's, not the scene's:
// set them when this scene becomes active, before its nav mesh is baked, rather than while it is built
// behind the previous scene.
class MapLook : public Component {
public:
    Color ambient{0.42f, 0.45f, 0.52f, 1};
    MapFog fog;
    MapSky sky;

protected:
    void awake() override {
        RenderSettings& rs = RenderSystem::of(world()).settings();
        rs.ambientLight = ambient;
        rs.fog = fog.enabled;
        rs.fogColor = opaque(fog.color);
        rs.fogDensity = fog.density;
        applySky(rs, sky);
        world().ensureSystem<NavMeshSystem>().setSettings(mapNavSettings());
    }
    unsigned frameHooks() const override { return 0; }
};

GameObject* child(Scene& scene, const char* name) {
    GameObject* g = scene.findInScene(name);
    if (!g) log::error("arena: '{}' is missing from scene \"{}\"", name, scene.name());
    return g;
}

}  // namespace

// Ground tiles the large merged meshes are cut into, in metres: an arena some 60 m across is three wide.
constexpr float kMapTile = 20.0f;
// A merged mesh of fewer triangles than this is drawn whole.
constexpr size_t kTiledTriangles = 1500;

BuiltWorld buildWorld(Scene& scene, const MapData& map) {
    BuiltWorld built;
    GameObject& env = scene.createObject(kEnvironmentName);
    built.environment = &env;
    auto& look = env.addComponent<MapLook>();
    look.ambient = opaque(map.ambient);
    look.fog = map.fog;
    look.sky = map.sky;

    // One renderer per material: an arena is a few hundred boxes' worth of triangles, and a handful of
    // draws is what a phone wants. Colliders stay one per shape, for hits and the nav mesh.
    std::vector<MaterialRef> materials;
    materials.reserve(map.materials.size());
    for (const MapMaterial& m : map.materials) materials.push_back(mapMaterial(m));

    GameObject& solids = scene.createObject("Shapes", &env.transform());
    for (const MapShape& s : map.shapes) {
        if (s.material < 0 || static_cast<size_t>(s.material) >= materials.size()) {
            log::error("map \"{}\": shape '{}' has no material; left out", map.name, s.name);
            continue;
        }
        if (!s.collider) continue;
        GameObject& obj = scene.createObject(s.name, &solids.transform());
        obj.transform().setPosition(s.position);
        obj.transform().setRotation(math::euler(s.rotation));
        addCollider(obj, s);
        obj.addComponent<HitSurface>().kind = surfaceOf(map.materials[static_cast<size_t>(s.material)]);
    }
    // What is drawn for a shape (its prop) is not what stops a bullet: the collider is the plain shape.
    // Shadows come from the caster below, so a material's shapes are one draw whether they cast or not (the
    // ones that shade nothing, such as floor paint that must not darken the floor round it, are baked apart).
    GameObject& meshes = scene.createObject("Meshes", &env.transform());
    std::vector<AoBakeMesh> toBake;
    std::vector<int> bakedMaterial;
    for (MapBatch& b : mapBatches(map)) {
        const MaterialRef& material = materials[static_cast<size_t>(b.material)];
        toBake.push_back({Mesh::merge(b.parts, material->name), mat4(1), b.castShadows, !material->unlit});
        bakedMaterial.push_back(b.material);
    }
    // Contact shadows and darker corners, baked into the merged meshes' vertex colours (world space: the
    // environment sits at the origin). What casts no shadow shades nothing; unlit surfaces stay as they are.
    // Cells of up to three metres where something stands near, sixteen elsewhere: the corners keep their
    // shade, and a map gains half the triangles finer cells would give it.
    AoBakeSettings bake;
    bake.fineCell = 3.1f;
    bake.coarseCell = 16.0f;
    const std::vector<MeshRef> baked = bakeAmbientOcclusion(toBake, bake);
    // Baked, a material's shadowless shapes join its other ones, as both are drawn alike: a draw costs a
    // software rasterizer as much as some 150 triangles. A large mesh is then cut into ground tiles, so the
    // part of the map behind the camera is culled instead of drawn; a small one stays whole, as cutting it
    // would add more draws than it saves triangles.
    for (size_t m = 0; m < materials.size(); ++m) {
        std::vector<Mesh::Part> parts;
        for (size_t i = 0; i < baked.size(); ++i)
            if (bakedMaterial[i] == static_cast<int>(m)) parts.push_back({baked[i], mat4(1)});
        if (parts.empty()) continue;
        MeshRef whole = parts.size() == 1 ? parts.front().mesh : Mesh::merge(parts, materials[m]->name);
        std::vector<MeshRef> pieces;
        if (whole->triangleCount() >= kTiledTriangles) pieces = splitIntoTiles(*whole, kMapTile);
        if (pieces.empty()) pieces.push_back(whole);
        for (MeshRef& piece : pieces) {
            GameObject& obj = scene.createObject(materials[m]->name, &meshes.transform());
            auto& r = obj.addComponent<MeshRenderer>();
            r.mesh = std::move(piece);
            r.setMaterial(materials[m]);
            r.shadowCastingMode = ShadowCasting::Off;
        }
    }
    // The shadows come from the plain shapes, all in one caster: the shadow map sees outlines, and the
    // props' detail would only cost triangles there.
    std::vector<Mesh::Part> casters;
    for (const MapShape& s : map.shapes)
        if (s.castShadows && s.material >= 0 && static_cast<size_t>(s.material) < materials.size())
            casters.push_back({shadowMesh(s), shapeTransform(s)});
    if (!casters.empty()) {
        // Whole: the shadow map covers most of an arena, so tiles would only add draws.
        GameObject& obj = scene.createObject("Shadow caster", &meshes.transform());
        auto& r = obj.addComponent<MeshRenderer>();
        r.mesh = Mesh::merge(casters, "Shadow caster");
        r.setMaterial(Material::make("Shadow caster", colors::white));
        r.shadowCastingMode = ShadowCasting::ShadowsOnly;
    }

    GameObject& sun = scene.createObject("Sun", &env.transform());
    sun.transform().setRotation(math::lookRotation(map.sun.direction));
    auto& light = sun.addComponent<Light>();
    light.color = opaque(map.sun.color);
    light.intensity = map.sun.intensity;
    light.shadows = LightShadows::Soft;
    light.shadowStrength = 0.75f;
    built.sun = &sun;
    return built;
}

std::vector<Ref<Transform>> addSpawnPoints(Scene& scene, Transform* parent, const std::vector<MapPoint>& points,
                                           const std::string& prefix) {
    std::vector<Ref<Transform>> out;
    out.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        GameObject& g = scene.createObject(prefix + std::to_string(i), parent);
        g.transform().setPosition(points[i].position);
        g.transform().setRotation(math::euler(0, points[i].yaw, 0));
        out.emplace_back(&g.transform());
    }
    return out;
}

GameObject& addPreviewCamera(Scene& scene, Transform* parent, const MapCamera& camera, const MapSky& sky,
                             const std::string& name) {
    GameObject& g = scene.createObject(name, parent);
    g.setTag("MainCamera");
    g.transform().setPosition(camera.position);
    g.transform().setRotation(math::euler(camera.euler));
    auto& cam = g.addComponent<Camera>();
    cam.fieldOfView = 60;
    cam.cullingMask = kEverythingMask & ~layerBit(kWeaponLayer);
    applySky(cam, sky);
    g.setActive(false);
    return g;
}

namespace {

// `base` with every sky-clearing camera of the copy painted with `sky`. Same name as the template's, so a
// spawned copy is named as in every other scene.
PrefabRef underSky(const PrefabRef& base, const MapSky& sky, std::function<void(GameObject&)> more = {}) {
    return makePrefab(base->name, [base, sky, more = std::move(more)](GameObject& root) {
        base->build(root);
        for (Camera* cam : root.getComponentsInChildren<Camera>(true))
            if (cam->clearFlags == CameraClear::Skybox) applySky(*cam, sky);
        if (more) more(root);
    });
}

}  // namespace

PrefabRef playerForMap(const MapData& map) {
    // The death camera of the ragdoll looks at the same sky as the eyes did.
    const PrefabRef ragdoll = underSky(PlayerTemplate::ragdoll(), map.sky);
    return underSky(PlayerTemplate::player(), map.sky, [ragdoll](GameObject& root) {
        if (auto* controls = root.getComponent<characterControls>()) controls->ragdoll = ragdoll;
    });
}

namespace {

// Spawn pads and pickup stands: a dark plate with a ring that glows in a soft colour (cool for the
// player's spawns and free weapons, safety orange where a weapon is for sale). Flat and collider-less,
// so nothing changes underfoot; three draws for all of them.
void addPads(Scene& scene, GameObject& env, const MapData& map) {
    struct Look {
        const char* name;
        Color color, glow;
        float roughness;
    };
    static const Look kLooks[3] = {
        {"PadPlate", {0.13f, 0.14f, 0.16f, 1}, {0, 0, 0, 1}, 0.55f},
        {"PadRing", {0.12f, 0.3f, 0.38f, 1}, {0.05f, 0.2f, 0.27f, 1}, 0.4f},
        {"BuyRing", {0.42f, 0.2f, 0.05f, 1}, {0.3f, 0.12f, 0.02f, 1}, 0.4f},
    };
    std::vector<Mesh::Part> parts[3];
    const MeshRef spawnPlate = ringMesh(0, 0.8f, 0.025f, 24), spawnRing = ringMesh(0.62f, 0.72f, 0.035f, 24);
    for (const MapPoint& p : map.playerSpawns) {
        const mat4 at = glm::translate(mat4(1), p.position + vec3{0, 0.002f, 0});
        parts[0].push_back({spawnPlate, at});
        parts[1].push_back({spawnRing, at});
    }
    // Pickups float a hand's width above the floor; the stand fills the gap under the weapon's disc.
    constexpr float kPickupLift = 0.2f;
    const MeshRef stand = ringMesh(0, 0.5f, kPickupLift, 20), standRing = ringMesh(0.47f, 0.53f, 0.05f, 20);
    for (const MapPickup& p : map.pickups) {
        const vec3 floor = p.position - vec3{0, kPickupLift, 0};
        parts[0].push_back({stand, glm::translate(mat4(1), floor)});
        parts[p.cost > 0 ? 2 : 1].push_back({standRing, glm::translate(mat4(1), floor + vec3{0, kPickupLift - 0.06f, 0})});
    }
    GameObject& pads = scene.createObject("Pads", &env.transform());
    for (int i = 0; i < 3; ++i) {
        if (parts[i].empty()) continue;
        const Look& l = kLooks[i];
        MaterialRef m = Material::make(l.name, l.color);
        m->emission = l.glow;
        m->roughness = l.roughness;
        GameObject& g = scene.createObject(l.name, &pads.transform());
        auto& r = g.addComponent<MeshRenderer>();
        r.mesh = Mesh::merge(parts[i], l.name);
        r.setMaterial(m);
        r.shadowCastingMode = ShadowCasting::Off;
    }
}

}  // namespace

void buildArenaWorldStep(Scene& scene, const MapData& map) {
    const BuiltWorld world = buildWorld(scene, map);
    addPads(scene, *world.environment, map);
    // Pickups lie about in both modes, so they belong to the scenery.
    for (size_t i = 0; i < map.pickups.size(); ++i) {
        const MapPickup& p = map.pickups[i];
        GameObject& pick = scene.instantiate(*WeaponTemplates::pickup(p.gun), p.position, math::identity);
        pick.transform().setParent(&world.environment->transform());
        // A pickup with a price is a buy point: the prompt names the price and taking it pays it.
        if (auto* offer = pick.getComponent<wepPickup>()) offer->scoreCost = p.cost;
    }
}

ObjectPool& addShotEffectPool(Scene& scene, bool soldiers) {
    // Shot effects come and go by the dozen in a firefight: a pool keeps them waiting.
    auto& pool = scene.createObject(kEffectPoolName).addComponent<ObjectPool>();
    pool.objectPrefabs = {WeaponTemplates::groundHit(), WeaponTemplates::bloodHit(), WeaponTemplates::muzzleFlash(),
                          shotTracer::prefab(), EffectTemplates::silencedFlash(), EffectTemplates::explosion()};
    pool.amountToBuffer = {kPooledImpacts, kPooledImpacts / 2, kPooledFlashes, kPooledTracers, kPooledFlashes,
                           kPooledExplosions};
    pool.gameObject().addComponent<BulletHoles>().hole = EffectTemplates::bulletHole();
    if (soldiers) {
        pool.objectPrefabs.insert(pool.objectPrefabs.begin(),
                                  {OpponentTemplates::bloodHit(), OpponentTemplates::muzzleFlash()});
        pool.amountToBuffer.insert(pool.amountToBuffer.begin(), {kPooledBloodHits, kPooledBotFlashes});
    }
    return pool;
}

void buildArenaSetUpStep(Scene& scene, const MapData& map, const ArenaOptions& options) {
    GameObject* env = child(scene, kEnvironmentName);

    addShotEffectPool(scene, map.opponents == MapOpponents::Soldier);
    const PrefabRef player = playerForMap(map);

    // Both set-ups wait switched off; the level loader turns on the one the chosen mode needs.
    GameObject& survivalSetUp = scene.createObject(kSurvivalSetUpName);
    survivalSetUp.setActive(false);
    auto& survival = survivalSetUp.addComponent<SurvivalMode>();
    wireSpawner(scene, survival, survivalSetUp, map.survivalSpawns, map, player);

    GameObject& versusSetUp = scene.createObject(kVersusSetUpName);
    versusSetUp.setActive(false);
    auto& versus = versusSetUp.addComponent<VSMode>();
    wireSpawner(scene, versus, versusSetUp, map.versusSpawns, map, player);

    GameObject& loaderObj = scene.createObject("LevelLoader");
    auto& loader = loaderObj.addComponent<LevelLoader>();
    loader.environment = env;
    loader.survivalLevel = &survivalSetUp;
    loader.vSLevel = &versusSetUp;

    GameObject& levelObj = scene.createObject("LevelManager");
    auto& level = levelObj.addComponent<LevelManager>();
    level.survivalMode = &survival;
    level.vsMode = &versus;
    GameObject& cams = scene.createObject("PreviewCameras");
    for (size_t i = 0; i < map.cameras.size(); ++i)
        level.cameras.emplace_back(
            &addPreviewCamera(scene, &cams.transform(), map.cameras[i], map.sky, "PreviewCamera" + std::to_string(i)));

    if (options.withHud) {
        const bool versusMode = PlayerPrefsManager::GetGameMode() != 0;
        hud::build(scene, {map.name, versusMode ? options.versusObjective : options.objective, false});
    }
}

BuiltArena buildArena(Scene& scene, const MapData& map, const ArenaOptions& options) {
    buildArenaWorldStep(scene, map);
    buildArenaSetUpStep(scene, map, options);
    BuiltArena b;
    b.world.environment = scene.findInScene(kEnvironmentName);
    b.world.sun = scene.findInScene("Sun");
    if (GameObject* g = scene.findInScene("LevelLoader")) b.loader = g->getComponent<LevelLoader>();
    if (GameObject* g = scene.findInScene("LevelManager")) {
        b.level = g->getComponent<LevelManager>();
        for (const Ref<GameObject>& c : b.level->cameras) b.previewCameras.push_back(c.get());
    }
    if (GameObject* g = scene.findInScene(kSurvivalSetUpName)) b.survival = g->getComponent<SurvivalMode>();
    if (GameObject* g = scene.findInScene(kVersusSetUpName)) b.versus = g->getComponent<VSMode>();
    if (GameObject* g = scene.findInScene("GameStateManager")) b.controller = g->getComponent<GameStateManager>();
    return b;
}

SceneDef arenaSceneDef(std::string mapFile, std::string sceneName, int buildIndex, ArenaOptions options) {
    // The steps share the map: the first reads it, the later ones build from it. Each load reads the file
    // afresh, so an edited map shows on the next visit.
    auto map = std::make_shared<MapData>();
    SceneDef def;
    def.name = std::move(sceneName);
    def.buildIndex = buildIndex;
    def.steps = {
        [map, mapFile, title = def.name](Scene&) {
            MapLoadResult r = loadMapFile(mapPath(mapFile));
            if (r.map) {
                *map = std::move(*r.map);
            } else {
                log::error("Map \"{}\" cannot be used: {}. Playing a plain stand-in arena instead.", mapFile, r.error);
                *map = fallbackMap(title);
            }
        },
        [map](Scene& scene) { buildArenaWorldStep(scene, *map); },
        [map, options = std::move(options)](Scene& scene) { buildArenaSetUpStep(scene, *map, options); },
    };
    return def;
}

}  // namespace zen::content
