#include "content/scenes/arena_builder.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "content/scenes/gameplay_hud.hpp"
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

TextureRef generateTexture(const MapMaterial& m) {
    switch (m.texture) {
    case MapTexture::None: return nullptr;
    case MapTexture::Checker:
        return textures::checker(64, 2, m.color, m.accent.value_or(m.color * Color{0.8f, 0.8f, 0.8f, 1}));
    // Soft noise loses nothing at 64 texels a repeat and is four times quicker to make than at 128.
    case MapTexture::Noise: return textures::noise(64, m.seed, m.color, 0.22f);
    case MapTexture::Bricks:
        return textures::bricks(128, m.color, m.accent.value_or(Color{0.80f, 0.77f, 0.70f, 1}));
    case MapTexture::Sand: return textures::sand(128, m.seed);
    case MapTexture::Grass: return textures::grass(128, m.seed);
    case MapTexture::Metal: return textures::metal(128, m.seed);
    }
    return nullptr;
}

// Made once per look and kept for the run: going back to an arena should not pay for its textures again,
// and a few dozen small textures are little memory.
TextureRef makeTexture(const MapMaterial& m) {
    using Key = std::tuple<int, uint32_t, std::array<float, 8>>;
    static std::map<Key, TextureRef> cache;
    const Color a = m.accent.value_or(Color{-1});
    const Key key{static_cast<int>(m.texture), m.seed, {m.color.r, m.color.g, m.color.b, m.color.a, a.r, a.g, a.b, a.a}};
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, generateTexture(m)).first;
    return it->second;
}

// The two-colour textures carry the map's colours in their pixels; the others have colours of their own
// that the map's colour tints.
MaterialRef makeMaterial(const MapMaterial& m) {
    const bool coloursInTexture =
        m.texture == MapTexture::Checker || m.texture == MapTexture::Noise || m.texture == MapTexture::Bricks;
    const Color tint = coloursInTexture ? colors::white : m.color;
    // Box and ramp uvs run in metres along each face, so one repeat per `tile` metres is a scale of 1/tile.
    MaterialRef material = Material::make(m.name, tint, makeTexture(m), vec2{1.0f / m.tile});
    material->unlit = m.unlit;
    return material;
}

mat4 shapeTransform(const MapShape& s) {
    return glm::translate(mat4(1), s.position) * glm::mat4_cast(math::euler(s.rotation));
}

// The shape's mesh in its own space, base centred on the origin.
MeshRef shapeMesh(const MapShape& s) {
    switch (s.type) {
    case MapShapeType::Box: {
        MeshRef box = Mesh::box(s.size);
        return Mesh::merge({{box, glm::translate(mat4(1), vec3{0, s.size.y * 0.5f, 0})}}, "Box");
    }
    case MapShapeType::Ramp: return Mesh::ramp(s.size);
    case MapShapeType::Cylinder: {
        const float radius = s.size.x * 0.5f;
        MeshRef c = Mesh::merge({{Mesh::cylinder(radius, s.size.y, 16), glm::translate(mat4(1), vec3{0, s.size.y * 0.5f, 0})}},
                                "Cylinder");
        // The lathe's uvs run 0..1 around and up; stretch them to metres like the boxes'.
        const vec2 metres{2 * math::pi * radius, s.size.y};
        for (MeshVertex& v : c->vertices) v.uv *= metres;
        c->touch();
        return c;
    }
    }
    return Mesh::box(s.size);
}

void addCollider(GameObject& obj, const MapShape& s, const Mesh& local) {
    if (s.type == MapShapeType::Box) {
        auto& box = obj.addComponent<BoxCollider>();
        box.setSize(s.size);
        box.setCenter({0, s.size.y * 0.5f, 0});
        return;
    }
    std::vector<vec3> vertices;
    vertices.reserve(local.vertices.size());
    for (const MeshVertex& v : local.vertices) vertices.push_back(v.position);
    obj.addComponent<MeshCollider>().setMesh(std::move(vertices), local.indices);
}

// What a round striking a shape of this material shows: sparks off metal, dust of the right colour else.
// The soft noise serves timber and earth as well as stone, so for it the material's name tells them apart.
SurfaceKind surfaceOf(const MapMaterial& m) {
    switch (m.texture) {
    case MapTexture::Metal: return SurfaceKind::Metal;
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

void applySky(Camera& cam, const MapSky& sky) {
    cam.clearFlags = CameraClear::Skybox;
    cam.skyTopColor = opaque(sky.top);
    cam.skyHorizonColor = opaque(sky.horizon);
    cam.groundColor = opaque(sky.ground);
    cam.backgroundColor = opaque(sky.horizon);
}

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

protected:
    void awake() override {
        RenderSettings& rs = RenderSystem::of(world()).settings();
        rs.ambientLight = ambient;
        rs.fog = fog.enabled;
        rs.fogColor = opaque(fog.color);
        rs.fogDensity = fog.density;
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

BuiltWorld buildWorld(Scene& scene, const MapData& map) {
    BuiltWorld built;
    GameObject& env = scene.createObject(kEnvironmentName);
    built.environment = &env;
    auto& look = env.addComponent<MapLook>();
    look.ambient = opaque(map.ambient);
    look.fog = map.fog;

    // One renderer per material and shadow mode: an arena is a few hundred boxes' worth of triangles, and
    // a handful of draws is what a phone wants. Colliders stay one per shape, for hits and the nav mesh.
    std::vector<MaterialRef> materials;
    materials.reserve(map.materials.size());
    for (const MapMaterial& m : map.materials) materials.push_back(makeMaterial(m));
    std::map<std::pair<int, bool>, std::vector<Mesh::Part>> batches;

    GameObject& solids = scene.createObject("Shapes", &env.transform());
    for (const MapShape& s : map.shapes) {
        if (s.material < 0 || static_cast<size_t>(s.material) >= materials.size()) {
            log::error("map \"{}\": shape '{}' has no material; left out", map.name, s.name);
            continue;
        }
        const MeshRef local = shapeMesh(s);
        const mat4 placed = shapeTransform(s);
        batches[{s.material, s.castShadows}].push_back({local, placed});
        if (!s.collider) continue;
        GameObject& obj = scene.createObject(s.name, &solids.transform());
        obj.transform().setPosition(s.position);
        obj.transform().setRotation(math::euler(s.rotation));
        addCollider(obj, s, *local);
        obj.addComponent<HitSurface>().kind = surfaceOf(map.materials[static_cast<size_t>(s.material)]);
    }
    GameObject& meshes = scene.createObject("Meshes", &env.transform());
    std::vector<AoBakeMesh> toBake;
    std::vector<MeshRenderer*> renderers;
    for (auto& [key, parts] : batches) {
        const MaterialRef& material = materials[static_cast<size_t>(key.first)];
        GameObject& obj = scene.createObject(material->name + (key.second ? "" : " (no shadow)"), &meshes.transform());
        auto& r = obj.addComponent<MeshRenderer>();
        r.mesh = Mesh::merge(parts, material->name);
        r.setMaterial(material);
        r.shadowCastingMode = key.second ? ShadowCasting::On : ShadowCasting::Off;
        toBake.push_back({r.mesh, mat4(1), key.second, !material->unlit});
        renderers.push_back(&r);
    }
    // Contact shadows and darker corners, baked into the merged meshes' vertex colours (world space: the
    // environment sits at the origin). What casts no shadow shades nothing; unlit surfaces stay as they are.
    // The baked meshes are cut into cells where props stand near; the shadow passes, which see no colour,
    // keep drawing the meshes as merged.
    const std::vector<MeshRef> baked = bakeAmbientOcclusion(toBake);
    for (size_t i = 0; i < renderers.size(); ++i) {
        MeshRenderer& r = *renderers[i];
        if (baked[i] != r.mesh && r.shadowCastingMode == ShadowCasting::On) {
            GameObject& caster = scene.createObject(r.gameObject().name() + " (shadow)", &meshes.transform());
            auto& shadow = caster.addComponent<MeshRenderer>();
            shadow.mesh = r.mesh;
            shadow.setMaterial(r.material());
            shadow.shadowCastingMode = ShadowCasting::ShadowsOnly;
            r.shadowCastingMode = ShadowCasting::Off;
        }
        r.mesh = baked[i];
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

void buildArenaWorldStep(Scene& scene, const MapData& map) {
    const BuiltWorld world = buildWorld(scene, map);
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
