// Map data: the shipped maps hold what a match needs, and the loader refuses broken files by field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "content/scenes/arena_map.hpp"
#include "engine/platform/log.hpp"

using namespace zen;
using namespace zen::content;

namespace {

using json = nlohmann::json;

// What a shipped map file has to declare: its scene name and the kind of opponents.
struct Shipped {
    const char* file;
    const char* scene;
    MapOpponents opponents;
};
constexpr Shipped kShipped[] = {
    {"arena", "Arena", MapOpponents::Soldier},         {"crossmaze", "Crossmaze", MapOpponents::Soldier},
    {"zombie_land", "Zombie Land", MapOpponents::Zombie}, {"desert", "Desert", MapOpponents::Soldier},
    {"dirt", "Dirt", MapOpponents::Soldier},
};

// The footprint of the map's solid shapes on the ground (rotation ignored: walls and floors are not turned).
struct Extent {
    // Both vectors hold ground coordinates, so their y is the world's z. The corners start inside
    // out at 1e9 and -1e9, which lets the first solid shape replace them; with no solid shape,
    // contains() stays false for ordinary points.
    vec2 min{1e9f}, max{-1e9f};
    // A positive margin shrinks the area and a negative one widens it. For walls from -20 to 20, a
    // margin of 1.5 accepts x from -18.5 to 18.5 and a margin of -10 accepts -30 to 30, ends
    // excluded.
    bool contains(vec3 p, float margin) const {
        return p.x > min.x + margin && p.x < max.x - margin && p.z > min.y + margin && p.z < max.y - margin;
    }
};
Extent footprint(const MapData& map) {
    Extent e;
    for (const MapShape& s : map.shapes) {
        if (!s.collider) continue;  // scenery beyond the walls is not the play space
        const vec2 c{s.position.x, s.position.z}, h{s.size.x * 0.5f, s.size.z * 0.5f};
        e.min = glm::min(e.min, c - h);
        e.max = glm::max(e.max, c + h);
    }
    return e;
}

// Is p inside one of the map's unrotated solid boxes (above its base and below its top)?
const MapShape* insideBox(const MapData& map, vec3 p) {
    // Returns the first box that contains the point, as a pointer into map.shapes that is good
    // while the map lives, or null.
    for (const MapShape& s : map.shapes) {
        // Ramps, cylinders, turned boxes and scenery are skipped, so a null result says nothing
        // about those.
        if (s.type != MapShapeType::Box || !s.collider || s.rotation != vec3{0}) continue;
        const vec3 lo = s.position - vec3{s.size.x, 0, s.size.z} * 0.5f;
        // A shape's y is its base and not its centre. A floor at -0.5 with height 0.5 therefore
        // tops out at 0, and a spawn at y = 0 is tested at 0.5, clear of it; a box 1 high standing
        // on that floor would contain the same point.
        const vec3 hi = s.position + vec3{s.size.x * 0.5f, s.size.y, s.size.z * 0.5f};
        const vec3 q = p + vec3{0, 0.5f, 0};  // half a metre up: standing on a box is fine, being in it is not
        if (q.x > lo.x && q.x < hi.x && q.y > lo.y && q.y < hi.y && q.z > lo.z && q.z < hi.z) return &s;
    }
    return nullptr;
}

TEST(ArenaMap, EveryShippedMapLoadsAndHoldsWhatAMatchNeeds) {
    for (const Shipped& sh : kShipped) {
        SCOPED_TRACE(sh.file);
        const MapLoadResult r = loadMapFile(mapPath(sh.file));
        ASSERT_TRUE(r) << r.error;
        const MapData& map = *r.map;
        EXPECT_EQ(map.name, sh.scene);
        EXPECT_EQ(map.opponents, sh.opponents);
        // The equality checks both directions: a zombie map needs fog of at least 0.03, and a
        // soldier map must have it off or thinner.
        EXPECT_EQ(map.fog.enabled && map.fog.density >= 0.03f, sh.opponents == MapOpponents::Zombie)
            << "Zombie Land alone is fought in thick fog";
        EXPECT_GE(map.cameras.size(), 2u);
        EXPECT_GE(map.playerSpawns.size(), 2u);
        // Stricter than the loader, which by default accepts four of these spawns.
        EXPECT_GE(map.survivalSpawns.size(), 5u);
        EXPECT_GE(map.versusSpawns.size(), 5u);

        const Extent e = footprint(map);
        const vec2 across = e.max - e.min;
        EXPECT_GE(std::min(across.x, across.y), 40.0f);
        EXPECT_LE(std::max(across.x, across.y), 72.0f);
        for (const auto* set : {&map.playerSpawns, &map.survivalSpawns, &map.versusSpawns})
            for (const MapPoint& p : *set) {
                EXPECT_TRUE(e.contains(p.position, 1.5f)) << "spawn outside the walls at " << p.position.x << ","
                                                           << p.position.z;
                const MapShape* in = insideBox(map, p.position);
                EXPECT_EQ(in, nullptr) << "spawn at " << p.position.x << "," << p.position.y << "," << p.position.z
                                       << " is inside " << (in ? in->name : "");
            }
        // The margin is negative, so a camera may hang up to 10 beyond the walls, while the spawns
        // above must keep 1.5 inside them.
        for (const MapCamera& c : map.cameras) EXPECT_TRUE(e.contains(c.position, -10.0f));
    }
}

// The smallest map the loader accepts; each case below breaks one thing in it.
json validMap() {
    // Spawns here lie on the ground, y = 0. Two player spawns, four of the other kinds and two
    // cameras are the loader's default minimum, so removing one of them is enough to get the map
    // refused.
    auto point = [](float x, float z) { return json{{"position", {x, 0, z}}, {"yaw", 0}}; };
    // nlohmann reads a brace list as an object when every element is a pair starting with a
    // string, and as an array otherwise. That is why an array holding one object, such as shapes,
    // needs an extra pair of braces.
    return json{
        {"name", "Test"},
        {"opponents", "soldier"},
        {"materials", {{"Floor", {{"texture", "checker"}, {"color", {0.5, 0.5, 0.5}}, {"tile", 2}}}}},
        {"shapes", {{{"type", "box"}, {"material", "Floor"}, {"position", {0, -0.5, 0}}, {"size", {40, 0.5, 40}}}}},
        {"playerSpawns", {point(0, 0), point(1, 1)}},
        {"survivalSpawns", {point(5, 5), point(-5, 5), point(5, -5), point(-5, -5)}},
        {"versusSpawns", {point(6, 6), point(-6, 6), point(6, -6), point(-6, -6)}},
        {"cameras", {{{"position", {0, 10, -10}}, {"euler", {30, 0, 0}}}, {{"position", {0, 10, 10}}, {"euler", {30, 180, 0}}}}},
        {"sun", {{"direction", {0, -1, 0.3}}, {"intensity", 1}, {"color", {1, 1, 1}}}},
        {"ambient", {0.4, 0.4, 0.4}},
        {"fog", {{"enabled", false}, {"color", {0.5, 0.5, 0.5}}, {"density", 0.01}}},
        {"sky", {{"top", {0.2, 0.4, 0.8}}, {"horizon", {0.8, 0.8, 0.9}}, {"ground", {0.4, 0.4, 0.4}}}},
    };
}

TEST(ArenaMap, TheSmallestValidMapLoadsWithItsValues) {
    json j = validMap();
    j["shapes"].push_back({{"type", "ramp"}, {"material", "Floor"}, {"position", {3, 0, 4}}, {"size", {2, 1, 3}},
                           {"rotation", {0, 90, 0}}, {"collider", false}, {"shadows", false}});
    j["pickups"] = {{{"gun", 5}, {"position", {1, 0.2, 2}}, {"cost", 400}}, {{"gun", 1}, {"position", {4, 0.2, 2}}}};
    j["markers"] = {{{"name", "Gate"}, {"position", {0, 0, 9}}, {"yaw", 90}}};
    const MapLoadResult r = parseMap(j.dump());
    ASSERT_TRUE(r) << r.error;
    const MapData& m = *r.map;
    ASSERT_EQ(m.shapes.size(), 2u);
    EXPECT_EQ(m.shapes[1].type, MapShapeType::Ramp);
    EXPECT_EQ(m.shapes[1].rotation, vec3(0, 90, 0));
    EXPECT_FALSE(m.shapes[1].collider);
    EXPECT_FALSE(m.shapes[1].castShadows);
    EXPECT_EQ(m.materials[0].texture, MapTexture::Checker);
    EXPECT_FLOAT_EQ(m.materials[0].tile, 2.0f);
    // The file gives (0, -1, 0.3), which is about 1.044 long, so a length of 1 shows that the
    // loader normalises it.
    EXPECT_NEAR(glm::length(m.sun.direction), 1.0f, 1e-5f);
    ASSERT_EQ(m.pickups.size(), 2u);
    EXPECT_EQ(m.pickups[0].gun, 5);
    EXPECT_EQ(m.pickups[0].cost, 400);
    EXPECT_EQ(m.pickups[1].cost, 0) << "free unless it says";
    ASSERT_NE(m.marker("Gate"), nullptr);
    EXPECT_EQ(m.marker("Gate")->yaw, 90);
    EXPECT_EQ(m.marker("Nowhere"), nullptr);
}

TEST(ArenaMap, TheLookKeysAreReadAndLeftOutTheyChangeNothing) {
    json j = validMap();
    j["materials"]["Crate"] = {{"texture", "planks"}, {"color", {0.6, 0.45, 0.3}}, {"roughness", 0.7}, {"metallic", 0.1},
                               {"bump", 1.5},        {"glow", {0.1, 0.2, 0.3}}};
    // Props must match the shape they are drawn over: crate goes on a box and barrel on a
    // cylinder, or the loader refuses the map, as the malformed cases show.
    j["shapes"].push_back({{"type", "box"}, {"material", "Crate"}, {"position", {3, 0, 4}}, {"size", {1, 1, 1}}, {"prop", "crate"}});
    j["shapes"].push_back({{"type", "cylinder"}, {"material", "Crate"}, {"position", {5, 0, 4}}, {"size", {0.6, 0.9, 0.6}},
                           {"prop", "barrel"}});
    j["sky"].update({{"sunSize", 1.5}, {"sunGlow", 0.4}, {"haze", 0.3}, {"hazeColor", {0.9, 0.8, 0.7}}, {"clouds", 0.5},
                     {"cloudColor", {1, 0.95, 0.9}}, {"cloudScale", 2}, {"exposure", 1.1}});
    const MapLoadResult r = parseMap(j.dump());
    ASSERT_TRUE(r) << r.error;
    const MapData& m = *r.map;
    EXPECT_EQ(m.shapes[0].prop, MapProp::Shape) << "a shape without a prop is drawn as itself";
    EXPECT_EQ(m.shapes[1].prop, MapProp::Crate);
    EXPECT_EQ(m.shapes[2].prop, MapProp::Barrel);
    // Looks materials up by name because nlohmann's default object type sorts its keys: in the
    // dumped text Crate comes before Floor although it was added later. A miss records a failure
    // and hands back a default material, since ASSERT macros cannot be used in a function that
    // returns a value.
    auto material = [&m](const char* name) {
        for (const MapMaterial& mat : m.materials)
            if (mat.name == name) return mat;
        ADD_FAILURE() << "no material " << name;
        return MapMaterial{};
    };
    const MapMaterial floor = material("Floor");
    // Roughness and metallic are optionals, and this tests whether they are set, so a stored 0
    // would fail it too.
    EXPECT_FALSE(floor.roughness || floor.metallic);
    EXPECT_FLOAT_EQ(floor.bump, 1.0f);
    const MapMaterial crate = material("Crate");
    EXPECT_EQ(crate.texture, MapTexture::Planks);
    EXPECT_FLOAT_EQ(crate.roughness.value_or(-1), 0.7f);
    EXPECT_FLOAT_EQ(crate.metallic.value_or(-1), 0.1f);
    EXPECT_FLOAT_EQ(crate.bump, 1.5f);
    EXPECT_FLOAT_EQ(crate.glow.b, 0.3f);
    EXPECT_FLOAT_EQ(m.sky.sunSize, 1.5f);
    EXPECT_FLOAT_EQ(m.sky.haze, 0.3f);
    EXPECT_FLOAT_EQ(m.sky.hazeColor.r, 0.9f);
    EXPECT_FLOAT_EQ(m.sky.clouds, 0.5f);
    EXPECT_FLOAT_EQ(m.sky.cloudScale, 2.0f);
    EXPECT_FLOAT_EQ(m.sky.exposure, 1.1f);
    const MapLoadResult plain = parseMap(validMap().dump());
    ASSERT_TRUE(plain) << plain.error;
    EXPECT_EQ(plain.map->sky.clouds, 0.0f);
    EXPECT_EQ(plain.map->sky.exposure, 1.0f);
}

// One way to spoil the valid map: breakIt edits the JSON in place, and error is matched as a
// prefix, so a message may go on after it.
struct BadCase {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* error;  // the start of the refusal, naming the field
};

TEST(ArenaMap, MalformedMapsAreRefusedNamingTheField) {
    // Errors name the field by its path with indices from 0, so shapes[0].size[1] is the height of
    // the first shape. Among the less obvious rows, 1e39 is a valid JSON number that fits a double
    // but exceeds the float maximum of about 3.4e38. Unknown keys are refused so that a misspelt
    // optional one does not quietly leave its default in place.
    const BadCase cases[] = {
        {"root not an object", [](json& j) { j = json::array(); }, "map: must be an object"},
        {"missing name", [](json& j) { j.erase("name"); }, "name: missing"},
        {"name of the wrong type", [](json& j) { j["name"] = 7; }, "name: must be a string"},
        {"unknown top-level key", [](json& j) { j["colour"] = 1; }, "colour: unknown field"},
        {"unknown opponents", [](json& j) { j["opponents"] = "dragon"; }, "opponents:"},
        {"no materials", [](json& j) { j["materials"] = json::object(); }, "materials: needs at least one"},
        {"unknown texture", [](json& j) { j["materials"]["Floor"]["texture"] = "marble"; }, "materials.Floor.texture:"},
        {"tile of zero", [](json& j) { j["materials"]["Floor"]["tile"] = 0; }, "materials.Floor.tile: must be > 0"},
        {"colour out of range", [](json& j) { j["ambient"] = {2, 0, 0}; }, "ambient[0]: must be within 0..1"},
        {"colour too short", [](json& j) { j["sky"]["top"] = {1, 1}; }, "sky.top: must be a colour"},
        {"shapes not an array", [](json& j) { j["shapes"] = "box"; }, "shapes: must be an array"},
        {"unknown shape type", [](json& j) { j["shapes"][0]["type"] = "sphere"; }, "shapes[0].type:"},
        {"unknown material", [](json& j) { j["shapes"][0]["material"] = "Gold"; }, "shapes[0].material:"},
        {"size of zero", [](json& j) { j["shapes"][0]["size"][1] = 0; }, "shapes[0].size[1]: must be > 0"},
        {"negative size", [](json& j) { j["shapes"][0]["size"][2] = -3; }, "shapes[0].size[2]: must be > 0"},
        {"size of two numbers", [](json& j) { j["shapes"][0]["size"] = {1, 2}; }, "shapes[0].size: must be an array of 3"},
        {"position too large for a float", [](json& j) { j["shapes"][0]["position"][0] = 1e39; },
         "shapes[0].position[0]: must be a finite number"},
        {"position as text", [](json& j) { j["shapes"][0]["position"][1] = "0"; }, "shapes[0].position[1]: must be a number"},
        {"misspelt optional key", [](json& j) { j["shapes"][0]["colider"] = false; }, "shapes[0].colider: unknown field"},
        {"unlit not a bool", [](json& j) { j["materials"]["Floor"]["unlit"] = "yes"; }, "materials.Floor.unlit: must be true or false"},
        {"collider not a bool", [](json& j) { j["shapes"][0]["collider"] = 1; }, "shapes[0].collider: must be true or false"},
        {"one player spawn", [](json& j) { j["playerSpawns"].erase(1); }, "playerSpawns: needs at least 2"},
        {"three survival spawns", [](json& j) { j["survivalSpawns"].erase(0); }, "survivalSpawns: needs at least 4"},
        {"spawn without a position", [](json& j) { j["versusSpawns"][2].erase("position"); }, "versusSpawns[2].position: missing"},
        {"one camera", [](json& j) { j["cameras"].erase(0); }, "cameras: needs at least 2"},
        {"camera without euler", [](json& j) { j["cameras"][1].erase("euler"); }, "cameras[1].euler: missing"},
        {"sun shining nowhere", [](json& j) { j["sun"]["direction"] = {0, 0, 0}; }, "sun.direction: must not be zero"},
        {"missing fog", [](json& j) { j.erase("fog"); }, "fog: missing"},
        {"fog density as text", [](json& j) { j["fog"]["density"] = "thick"; }, "fog.density: must be a number"},
        {"pickup of no gun", [](json& j) { j["pickups"] = {{{"gun", 9}, {"position", {0, 0, 0}}}}; }, "pickups[0].gun:"},
        {"pickup gun not whole", [](json& j) { j["pickups"] = {{{"gun", 1.5}, {"position", {0, 0, 0}}}}; },
         "pickups[0].gun: must be a whole number"},
        {"pickup that pays the player", [](json& j) { j["pickups"] = {{{"gun", 5}, {"position", {0, 0, 0}}, {"cost", -50}}}; },
         "pickups[0].cost: must be >= 0"},
        {"unknown prop", [](json& j) { j["shapes"][0]["prop"] = "piano"; }, "shapes[0].prop: unknown prop"},
        {"box prop on a cylinder", [](json& j) { j["shapes"][0]["type"] = "cylinder"; j["shapes"][0]["prop"] = "crate"; },
         "shapes[0].prop: \"crate\" is drawn over a box"},
        {"cylinder prop on a ramp", [](json& j) { j["shapes"][0]["type"] = "ramp"; j["shapes"][0]["prop"] = "barrel"; },
         "shapes[0].prop: \"barrel\" is drawn over a cylinder"},
        {"roughness above one", [](json& j) { j["materials"]["Floor"]["roughness"] = 1.5; }, "materials.Floor.roughness: must be within"},
        {"negative bump", [](json& j) { j["materials"]["Floor"]["bump"] = -1; }, "materials.Floor.bump: must be within"},
        {"glow too bright", [](json& j) { j["materials"]["Floor"]["glow"] = {3, 0, 0}; }, "materials.Floor.glow[0]: must be within"},
        {"misspelt sky key", [](json& j) { j["sky"]["cloud"] = 0.5; }, "sky.cloud: unknown field"},
        {"haze as text", [](json& j) { j["sky"]["haze"] = "thin"; }, "sky.haze: must be a number"},
        {"exposure of zero", [](json& j) { j["sky"]["exposure"] = 0; }, "sky.exposure: must be within"},
        {"marker without a name", [](json& j) { j["markers"] = {{{"name", ""}, {"position", {0, 0, 0}}}}; }, "markers[0].name:"},
    };
    for (const BadCase& c : cases) {
        // A fresh map per case keeps one breakage from leaking into the next, and dumping it sends
        // the case through parseMap as text.
        json j = validMap();
        c.breakIt(j);
        const MapLoadResult r = parseMap(j.dump());
        EXPECT_FALSE(r) << c.what;
        // rfind with position 0 can match only at the very start, so this is a starts-with test.
        // Naming the wrong field fails it even when the map is refused.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.what << ": got \"" << r.error << "\"";
    }
    // Empty text, an unclosed brace, a trailing comma, a cut-off array and a cut-off null: each
    // must come back as an error result, not as a parser exception.
    for (const char* text : {"", "{", "{\"name\": \"x\",}", "[1, 2", "nul"}) {
        const MapLoadResult r = parseMap(text);
        EXPECT_FALSE(r) << text;
        EXPECT_EQ(r.error.rfind("not valid JSON", 0), 0u) << r.error;
    }
}

TEST(ArenaMap, RulesSetHowMuchAMapMustHold) {
    json j = validMap();
    // Without survival and versus spawns and with one camera left, the map fails the default rules
    // but passes {1, 0, 1}.
    j["survivalSpawns"] = json::array();
    j["versusSpawns"] = json::array();
    j["cameras"].erase(1);
    EXPECT_FALSE(parseMap(j.dump()));
    const MapRules scripted{1, 0, 1};
    EXPECT_TRUE(parseMap(j.dump(), scripted));
    j["cameras"] = json::array();
    const MapRules none{1, 0, 0};
    EXPECT_FALSE(parseMap(j.dump(), none)) << "a scene needs a camera, whatever the rules say";
}

TEST(ArenaMap, AMapThatCannotBeLoadedIsReplacedByAPlayableStandInAndLogged) {
    for (const char* name : {"no_such_map", ""}) {
        log::Capture capture;
        // loadMap returns a map and no error, so for both names the caller gets something playable
        // and the cause goes to the log.
        const MapData m = loadMap(name);
        EXPECT_TRUE(capture.contains("cannot be used")) << name;
        EXPECT_FALSE(m.name.empty());
        EXPECT_GE(m.cameras.size(), 2u);
        EXPECT_GE(m.playerSpawns.size(), 2u);
        EXPECT_GE(m.survivalSpawns.size(), 4u);
        EXPECT_GE(m.versusSpawns.size(), 4u);
        // material is an index into the map's materials. The cast turns a negative index into a
        // huge number, so one comparison covers both ends of the range.
        for (const MapShape& s : m.shapes) EXPECT_LT(static_cast<size_t>(s.material), m.materials.size());
        for (const MapPoint& p : m.playerSpawns) EXPECT_EQ(insideBox(m, p.position), nullptr);
        for (const MapPoint& p : m.survivalSpawns) EXPECT_EQ(insideBox(m, p.position), nullptr);
    }
    EXPECT_EQ(fallbackMap("Desert").name, "Desert");
}

TEST(ArenaMap, MapsAreFoundInTheContentFolderTheEnvironmentNames) {
    const char* before = std::getenv("ZENTRA_CONTENT_DIR");
    // The value is copied at once because setenv and unsetenv may invalidate the pointer getenv
    // returned.
    const std::string saved = before ? before : "";
    ::setenv("ZENTRA_CONTENT_DIR", "/opt/zentra/content", 1);
    EXPECT_EQ(mapPath("dirt"), "/opt/zentra/content/maps/dirt.json");
    ::unsetenv("ZENTRA_CONTENT_DIR");
    // With the variable gone the path falls back to the source tree. The answer changes between
    // two calls in one process, so mapPath must read the environment anew and not keep the first
    // result.
    EXPECT_EQ(mapPath("dirt"), std::string(ZENTRA_SOURCE_DIR) + "/content/maps/dirt.json");
    // Restored only if it was set before; otherwise unsetenv has already put things back. The
    // checks above use EXPECT, so a failed one still reaches this line.
    if (before) ::setenv("ZENTRA_CONTENT_DIR", saved.c_str(), 1);
}

}  // namespace
