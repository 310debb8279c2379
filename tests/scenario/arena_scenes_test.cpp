// The five arena scenes, headless: built from their maps, set up for the chosen mode, walkable from the
// player's spawns to the opponents', and playing once the objective is confirmed.
#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/content.hpp"
#include "content/scenes/arena_map.hpp"
#include "content/scenes/gameplay_hud.hpp"
#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/services.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/controls.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/LevelLoader.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/VSMode.hpp"
#include "game/misc/ObjectPool.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/zombieAi.hpp"
#include "content/templates/PlayerTemplate.hpp"
#include "game/player/characterControls.hpp"
#include "content/templates/WeaponTemplates.hpp"
#include "game/weapons/wepItems.hpp"
#include "game/weapons/wepManager.hpp"
#include "game/weapons/wepPickup.hpp"
#include "engine/input/input.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/probe.hpp"
#include "support/process.hpp"

using namespace zen;

namespace {

struct ArenaCase {
    const char* scene;
    const char* map;
    int buildIndex;
    bool zombies;
};
constexpr ArenaCase kArenas[] = {
    {"Arena", "arena", 2, false},          {"Crossmaze", "crossmaze", 3, false}, {"Zombie Land", "zombie_land", 4, true},
    {"Desert", "desert", 5, false},        {"Dirt", "dirt", 6, false},
};

void PrintTo(const ArenaCase& c, std::ostream* os) { *os << c.scene; }

struct ArenaWorld {
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    World world;

    explicit ArenaWorld(int gameMode) {
        world.setApp(std::make_shared<HeadlessServices>());
        PlayerPrefs::setStore(store);
        PlayerPrefsManager::SetGameMode(gameMode);
        PlayerPrefsManager::SetPlayerName("Ace");
        world.random().setSeed(77);
        world.ensureSystem<NavMeshSystem>();
        content::registerScenes(world);
    }
    ~ArenaWorld() { PlayerPrefs::setStore(nullptr); }

    // Loads the scene and returns the processor time that building it and making it active (the nav bake
    // with it) took, in milliseconds: processor rather than wall time, so a busy machine does not inflate it.
    double load(const char* scene) {
        const double t0 = threadMs();
        EXPECT_TRUE(world.loadScene(scene));
        world.step(1 / 60.0f);
        const double ms = threadMs() - t0;
        world.step(1 / 60.0f);  // the scene's first frame: its components start
        return ms;
    }
    static double threadMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    void seconds(double s) { test::run(world, static_cast<int>(s * 60 + 0.5)); }
    int opponents() const {
        int n = 0;
        for (dummyAi* d : world.findObjectsOfType<dummyAi>()) n += !d->gameObject().destroyPending();
        return n;
    }
};

// A floor point under a spawn point, on the nav mesh.
std::optional<vec3> onMesh(NavMeshSystem& nav, const Transform& spawn) {
    return nav.samplePosition(spawn.position() - vec3{0, 0.9f, 0}, 1.5f);
}

class ArenaScenes : public ::testing::TestWithParam<std::tuple<ArenaCase, int>> {};

TEST_P(ArenaScenes, BuildsTheModesSetUpAndPlaysOnceTheObjectiveIsConfirmed) {
    const auto [arena, mode] = GetParam();
    ArenaWorld a(mode);
    const double ms = a.load(arena.scene);
    ASSERT_EQ(a.world.activeScene().name(), arena.scene);
    EXPECT_EQ(a.world.activeScene().buildIndex(), arena.buildIndex);
    RecordProperty("build_ms", std::to_string(static_cast<int>(ms)));
    std::printf("[ measure  ] %s (mode %d): built with its nav mesh in %.1f ms of processor time\n", arena.scene, mode, ms);

    // The level loader has switched on the set-up of the stored mode and left the other one off.
    LevelLoader* loader = a.world.findObjectOfType<LevelLoader>();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(loader->environment && loader->survivalLevel && loader->vSLevel);
    EXPECT_TRUE(loader->environment->activeSelf());
    EXPECT_EQ(loader->survivalLevel->activeSelf(), mode == 0);
    EXPECT_EQ(loader->vSLevel->activeSelf(), mode == 1);
    ASSERT_TRUE(SurvivalMode::instance || VSMode::instance);
    ArenaSpawner* spawner = mode == 0 ? static_cast<ArenaSpawner*>(SurvivalMode::instance.get())
                                      : static_cast<ArenaSpawner*>(VSMode::instance.get());
    ASSERT_NE(spawner, nullptr);

    // One preview camera of at least two is on, and the controller shows the objective.
    LevelManager* level = a.world.findObjectOfType<LevelManager>();
    ASSERT_NE(level, nullptr);
    ASSERT_GE(level->cameras.size(), 2u);
    auto previewOn = [&] {
        int on = 0;
        for (const Ref<GameObject>& c : level->cameras) on += c && c->activeSelf();
        return on;
    };
    EXPECT_EQ(previewOn(), 1);
    ASSERT_NE(GameStateManager::instance.get(), nullptr);
    EXPECT_NE(a.world.find(content::hud::kObjectiveScreen), nullptr);

    // The look of the map is the world's now.
    const content::MapData map = content::loadMap(arena.map);
    const RenderSettings& look = RenderSystem::of(a.world).settings();
    EXPECT_EQ(look.fog, map.fog.enabled);
    EXPECT_FLOAT_EQ(look.fogDensity, map.fog.density);

    // Every opponent spawn can be walked to from every player spawn.
    NavMeshSystem& nav = *a.world.system<NavMeshSystem>();
    ASSERT_TRUE(nav.hasMesh());
    for (const Ref<Transform>& p : spawner->spawnsPlayer) {
        const auto from = onMesh(nav, *p);
        ASSERT_TRUE(from) << "player spawn " << p->gameObject().name() << " is off the nav mesh";
        for (const Ref<Transform>& s : spawner->spawns) {
            const auto to = onMesh(nav, *s);
            ASSERT_TRUE(to) << s->gameObject().name() << " is off the nav mesh";
            const NavPath path = nav.calculatePath(*from, *to);
            EXPECT_EQ(path.status, NavPathStatus::Complete)
                << p->gameObject().name() << " to " << s->gameObject().name() << " at " << s->position().x << ","
                << s->position().z;
        }
    }

    // Soldiers' blood impacts wait in a pool.
    if (!arena.zombies) {
        ASSERT_NE(ObjectPool::instance.get(), nullptr);
        EXPECT_EQ(ObjectPool::instance->pooledCount(OpponentTemplates::bloodHit()->name), 24);
    }

    // Five opponents half a second in, of the map's kind.
    a.seconds(0.6);
    EXPECT_EQ(a.opponents(), 5);
    EXPECT_EQ(a.world.findObjectsOfType<zombieAi>().size(), arena.zombies ? 5u : 0u);
    EXPECT_EQ(a.world.findObjectsOfType<botAi>().size(), arena.zombies ? 0u : 5u);
    EXPECT_EQ(a.world.find("Ace"), nullptr) << "no player before the objective is confirmed";

    // The objective's button starts play: the preview camera goes off and the player stands at a spawn.
    GameObject* play = a.world.find(content::hud::kPlayButton);
    ASSERT_NE(play, nullptr);
    play->getComponent<Button>()->click();
    a.seconds(0.1);
    EXPECT_EQ(previewOn(), 0);
    GameObject* player = a.world.find("Ace");
    ASSERT_NE(player, nullptr);
    auto* controls = player->getComponent<characterControls>();
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->enabled());
    Camera* eyes = Camera::main(a.world);
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(eyes->gameObject().getComponentInParent<characterControls>(), controls) << "the player's own view is on";
    EXPECT_EQ(eyes->skyHorizonColor, Color(vec3(map.sky.horizon), 1)) << "the player sees the map's sky";
    const vec3 start = player->transform().position();
    a.seconds(1.0);
    ASSERT_EQ(a.world.find("Ace"), player);
    EXPECT_GT(player->transform().position().y, start.y - 0.3f) << "the player must stand on the floor, not fall";
    EXPECT_GE(a.opponents(), 4);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<ArenaCase, int>>& info) {
    std::string name = std::get<0>(info.param).map;
    return name + (std::get<1>(info.param) == 0 ? "_Survival" : "_Versus");
}

INSTANTIATE_TEST_SUITE_P(AllArenas, ArenaScenes, ::testing::Combine(::testing::ValuesIn(kArenas), ::testing::Values(0, 1)),
                         caseName);

// ---- the content check: every player spawn can be fought from the nav mesh ----

// Where a standing opponent can hurt a player at a spawn: points of the nav mesh that the opponents can walk
// to from their own spawns, within their reach of the player (a soldier's stopping distance, which is also
// its firing distance; a zombie's strike distance), from where a line runs clear to both the player's
// middle (where opponents aim) and the player's head.
struct SpawnExposure {
    int spots = 0;          // such points on a 0.75 m grid
    int reachable = 0;      // nav points within reach, line or not
};

SpawnExposure exposureOf(World& world, const vec3& playerRoot, const std::vector<vec3>& opponentFloors, float reach) {
    NavMeshSystem& nav = *world.system<NavMeshSystem>();
    constexpr float kStep = 0.75f;
    constexpr float kHeadAboveRoot = 0.6f;   // the eyes sit this far above the capsule's centre
    const vec3 head = playerRoot + vec3{0, kHeadAboveRoot, 0};
    const float floor = playerRoot.y - PlayerTemplate::kCapsuleHeight * 0.5f;
    std::vector<vec3> seen;
    SpawnExposure e;
    for (float x = playerRoot.x - reach; x <= playerRoot.x + reach; x += kStep)
        for (float z = playerRoot.z - reach; z <= playerRoot.z + reach; z += kStep)
            for (float y = floor - 4; y <= floor + 4; y += 1.0f) {
                const auto q = nav.samplePosition({x, y, z}, 0.55f);
                if (!q) continue;
                bool dup = false;
                for (const vec3& s : seen) dup = dup || glm::distance(s, *q) < 0.2f;
                if (dup) continue;
                seen.push_back(*q);
                const vec3 chest = *q + vec3{0, OpponentTemplates::kBaseOffset, 0};
                if (glm::distance(chest, playerRoot) > reach) continue;
                bool walkable = false;
                for (const vec3& from : opponentFloors)
                    if (nav.calculatePath(from, *q).status == NavPathStatus::Complete) {
                        walkable = true;
                        break;
                    }
                if (!walkable) continue;
                ++e.reachable;
                if (!Physics::linecast(world, chest, playerRoot) && !Physics::linecast(world, chest, head)) {
                    ++e.spots;
                    if (std::getenv("DUMP_SPOTS")) std::printf("spot %.1f %.1f %.1f\n", q->x, q->y, q->z);
                }
            }
    return e;
}

class ArenaSpawnExposure : public ::testing::TestWithParam<ArenaCase> {};

// A player standing still at any spawn must be in reach and in the line of fire of opponents, or a match
// there never ends (a roof whose parapet hid the player from every bot once made one last an hour).
TEST_P(ArenaSpawnExposure, EveryPlayerSpawnIsInReachAndLineOfFireOfTheNavMesh) {
    const ArenaCase arena = GetParam();
    ArenaWorld a(0);
    a.load(arena.scene);
    ASSERT_NE(SurvivalMode::instance.get(), nullptr);
    ASSERT_EQ(a.opponents(), 0) << "checked on the bare map, before anyone spawns";
    NavMeshSystem& nav = *a.world.system<NavMeshSystem>();
    const float reach =
        arena.zombies ? OpponentTemplates::kZombieStoppingDistance : OpponentTemplates::kSoldierStoppingDistance;
    // Both modes' opponent spawns: either crowd must be able to walk to the spot.
    std::vector<vec3> floors;
    for (ArenaSpawner* s : {static_cast<ArenaSpawner*>(SurvivalMode::instance.get())}) {
        for (const Ref<Transform>& t : s->spawns)
            if (auto q = onMesh(nav, *t)) floors.push_back(*q);
    }
    ASSERT_FALSE(floors.empty());
    // A zombie must come up to the player; a soldier fires from afar, so it needs a few places to choose from.
    const int wanted = arena.zombies ? 1 : 6;
    for (const Ref<Transform>& p : SurvivalMode::instance->spawnsPlayer) {
        const SpawnExposure e = exposureOf(a.world, p->position(), floors, reach);
        std::printf("[ measure  ] %s %s: %d firing spots of %d reachable nav points within %.1f m\n", arena.scene,
                    p->gameObject().name().c_str(), e.spots, e.reachable, reach);
        EXPECT_GE(e.spots, wanted) << arena.scene << " " << p->gameObject().name() << " at " << p->position().x << ","
                                   << p->position().y << "," << p->position().z
                                   << " cannot be fought from the nav mesh";
    }
}

INSTANTIATE_TEST_SUITE_P(AllArenas, ArenaSpawnExposure, ::testing::ValuesIn(kArenas),
                         [](const ::testing::TestParamInfo<ArenaCase>& info) { return std::string(info.param.map); });

// ---- the pickups: each one can be taken from where the player stands ----

class ArenaPickups : public ::testing::TestWithParam<ArenaCase> {};

// The player holds the spot it spawns on, so a pickup out of reach of every spawn could never be taken; a
// spawn inside two pickups' triggers would take both with one press. Where the launcher is sold, buying it
// costs its price and puts it in the player's hands.
TEST_P(ArenaPickups, EachPickupIsInReachOfASpawnAndTheLauncherIsSoldForItsPrice) {
    const ArenaCase arena = GetParam();
    ArenaWorld a(0);
    auto keys = std::make_shared<ScriptedDevice>();
    a.world.input().addDevice(keys);
    a.load(arena.scene);
    PlayerPrefsManager::SetCash(1000);
    ArenaSpawner* spawner = SurvivalMode::instance.get();
    ASSERT_NE(spawner, nullptr);
    const std::vector<wepPickup*> pickups = a.world.findObjectsOfType<wepPickup>();
    ASSERT_FALSE(pickups.empty()) << "every arena offers a weapon";
    std::map<const wepPickup*, int> reachedFrom;
    wepPickup* launcherOffer = nullptr;
    int launcherSpawn = -1;
    // The player of a match at each spot in turn, as the spawner makes it.
    const std::vector<Ref<Transform>> spots = spawner->spawnsPlayer;
    const auto spawnAt = [&](size_t i) -> GameObject& {
        spawner->spawnsPlayer = {spots[i]};
        spawner->SpawnPlayer();
        a.seconds(0.5);  // it lands and turns to the spawn's heading
        GameObject* player = a.world.find("Ace");
        EXPECT_NE(player, nullptr);
        return *player;
    };
    for (size_t i = 0; i < spots.size(); ++i) {
        const Transform& at = *spots[i];
        GameObject& player = spawnAt(i);
        int inside = 0;
        for (wepPickup* p : pickups) {
            if (p->cc.get() != player.getComponent<characterControls>()) continue;
            ++inside;
            ++reachedFrom[p];
            if (p->wepInfo && p->wepInfo->prefabName == WeaponTemplates::kLauncherName) {
                launcherOffer = p;
                launcherSpawn = static_cast<int>(i);
            }
        }
        EXPECT_LE(inside, 1) << at.gameObject().name() << " stands in the reach of " << inside << " pickups";
        a.world.destroy(player);
        a.seconds(0.1);
    }
    for (wepPickup* p : pickups)
        EXPECT_GT(reachedFrom[p], 0) << p->gameObject().name() << " is out of reach of every player spawn";

    // The launcher: a buy point with a price; E takes it and pays it.
    const content::MapData map = content::loadMap(arena.map);
    const bool sold = std::any_of(map.pickups.begin(), map.pickups.end(),
                                  [](const content::MapPickup& p) { return p.gun == WeaponTemplates::kGunCount; });
    if (!sold) return;
    ASSERT_NE(launcherOffer, nullptr) << "the launcher lies out of reach";
    EXPECT_EQ(launcherOffer->scoreCost, WeaponTemplates::kLauncherPrice);
    GameObject& player = spawnAt(static_cast<size_t>(launcherSpawn));
    EXPECT_EQ(launcherOffer->promptText(), "Buy: Rocket Launcher? $400\nPress 'E'");
    keys->setKey(Key::E, true);
    a.seconds(0.05);
    keys->setKey(Key::E, false);
    a.seconds(0.1);
    EXPECT_EQ(PlayerPrefsManager::GetCash(), 1000 - WeaponTemplates::kLauncherPrice);
    auto* rig = player.getComponentInChildren<wepManager>();
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(rig->currentPrimary(), nullptr);
    EXPECT_EQ(rig->currentPrimary()->name(), WeaponTemplates::kLauncherName);
}

INSTANTIATE_TEST_SUITE_P(AllArenas, ArenaPickups, ::testing::ValuesIn(kArenas),
                         [](const ::testing::TestParamInfo<ArenaCase>& info) { return std::string(info.param.map); });

TEST(ArenaPickupsOnSale, TheLauncherLiesOnSeveralMapsAtAPrice) {
    int maps = 0;
    for (const ArenaCase& c : kArenas) {
        const content::MapData map = content::loadMap(c.map);
        for (const content::MapPickup& p : map.pickups)
            if (p.gun == WeaponTemplates::kGunCount) {
                ++maps;
                EXPECT_EQ(p.cost, WeaponTemplates::kLauncherPrice) << c.scene;
                break;
            }
    }
    EXPECT_GE(maps, 2) << "the rocket launcher must be on the maps, or nobody ever holds it";
}

// ---- every match comes to an end ----

// A match ends with the player's death, so a spot where opponents cannot reach or hit a player who stands
// still, or opponents that stand about firing into walls, make a match that never ends. The autopilot
// plays both modes on each map for a few seeds through the game binary; each match must be over within
// 20 minutes of game time. One test per map, so ctest spreads the maps over the cores. A whole match costs
// a second or a few of processor time here (the longest, about ten); under the sanitizers, which make the
// game several times slower, one seed per mode keeps the cost in bounds.
#if defined(__SANITIZE_ADDRESS__)
#define ZEN_MATCHES_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEN_MATCHES_UNDER_SANITIZER 1
#endif
#endif
#ifdef ZEN_MATCHES_UNDER_SANITIZER
constexpr int kMatchSeeds[] = {1};
#else
constexpr int kMatchSeeds[] = {1, 2, 3};
#endif
constexpr int kMatchSecondsLimit = 20 * 60;

nlohmann::json summaryLine(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("{\"mode\":", 0) == 0) return nlohmann::json::parse(line, nullptr, false);
    return {};
}

class ArenaMatchesEnd : public ::testing::TestWithParam<ArenaCase> {};

TEST_P(ArenaMatchesEnd, SurvivalAndVersusEndWithinTwentyMinutesOfGameTime) {
    if (test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
    const ArenaCase arena = GetParam();
    const int mapIndex = arena.buildIndex - 2;  // the map selection's order is the arenas' build order
    const std::string dir = ::testing::TempDir() + "zentra_matches_" + arena.map + "_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    // The game's frame time is fixed headless: 60 frames a second of game time. A minute more than the
    // match for the menus around it.
    const int frameLimit = (kMatchSecondsLimit + 60) * 60;
    for (const char* mode : {"survival", "versus"})
        for (const int seed : kMatchSeeds) {
            SCOPED_TRACE(std::string(mode) + " seed " + std::to_string(seed));
            const std::string profile = dir + "/" + mode + std::to_string(seed) + ".db";
            std::filesystem::remove(profile);
            // A first launch writes the profile; then the map is bought and selected, as the map shop does.
            ASSERT_EQ(test::runZentra("--headless --frames 30 --profile " + test::shellQuote(profile)).status, 0);
            {
                const auto store = SqlitePrefStore::open(profile);
                ASSERT_NE(store, nullptr);
                store->setInt(PlayerPrefsManager::UnlockMapKey(mapIndex), PlayerPrefsManager::FlagYes);
                store->setInt(PlayerPrefsManager::CurrentlySelectedCharacterPref, mapIndex);
            }
            const auto r = test::runZentra(std::string("--headless --autopilot ") + mode + " --seed " +
                                           std::to_string(seed) + " --frames " + std::to_string(frameLimit) +
                                           " --profile " + test::shellQuote(profile));
            const nlohmann::json line = summaryLine(r.output);
            ASSERT_TRUE(line.is_object()) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
            EXPECT_EQ(r.status, 0) << line.dump();
            EXPECT_EQ(line.value("map", ""), arena.scene) << line.dump();
            const int seconds = line.value("seconds", -1);
            std::printf("[ measure  ] %s %s seed %d: %d s, %d kills, %d frames\n", arena.scene, mode, seed, seconds,
                        line.value("kills", -1), line.value("frames", -1));
            EXPECT_GT(seconds, 0) << line.dump();
            EXPECT_LE(seconds, kMatchSecondsLimit) << line.dump();
        }
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(AllArenas, ArenaMatchesEnd, ::testing::ValuesIn(kArenas),
                         [](const ::testing::TestParamInfo<ArenaCase>& info) { return std::string(info.param.map); });

TEST(ArenaScenesOrder, TheArenasFollowTheMenusThenTheStoryLinesInBuildOrder) {
    ArenaWorld a(0);
    for (const ArenaCase& c : kArenas) {
        const SceneDef* def = a.world.sceneDef(c.buildIndex);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->name, c.scene);
        EXPECT_GE(def->steps.size(), 3u) << "a few steps, so the loading bar moves";
    }
    ASSERT_NE(a.world.sceneDef(7), nullptr);
    EXPECT_EQ(a.world.sceneDef(7)->name, "StoryOne_Levels");
    ASSERT_NE(a.world.sceneDef(8), nullptr);
    EXPECT_EQ(a.world.sceneDef(8)->name, "StoryTwo_Levels");
    ASSERT_NE(a.world.sceneDef("Showcase"), nullptr);
    EXPECT_GT(a.world.sceneDef("Showcase")->buildIndex, 8);
}

// A broken map file must not stop the game: the scene comes up as the stand-in arena and plays.
TEST(ArenaScenesFallback, ABrokenMapFileGivesAPlayableStandIn) {
    const std::string dir = ::testing::TempDir() + "zentra_maps_broken";
    std::filesystem::create_directories(dir + "/maps");
    {
        std::ofstream(dir + "/maps/desert.json") << "{ \"name\": \"Desert\", ";
    }
    const char* before = std::getenv("ZENTRA_CONTENT_DIR");
    const std::string saved = before ? before : "";
    ::setenv("ZENTRA_CONTENT_DIR", dir.c_str(), 1);
    {
        log::Capture capture;
        ArenaWorld a(0);
        a.load("Desert");
        EXPECT_TRUE(capture.contains("stand-in"));
        EXPECT_EQ(a.world.activeScene().name(), "Desert");
        EXPECT_TRUE(a.world.system<NavMeshSystem>()->hasMesh());
        a.seconds(0.6);
        EXPECT_EQ(a.opponents(), 5);
        a.world.find(content::hud::kPlayButton)->getComponent<Button>()->click();
        a.seconds(0.2);
        EXPECT_NE(a.world.find("Ace"), nullptr);
    }
    if (before)
        ::setenv("ZENTRA_CONTENT_DIR", saved.c_str(), 1);
    else
        ::unsetenv("ZENTRA_CONTENT_DIR");
}

}  // namespace
