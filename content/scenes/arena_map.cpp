/*
 * Reads a map's JSON text strictly into a MapData, or into a message naming the first field that
 * breaks a rule. A file passes from loadMap through mapPath and loadMapFile to parseMap, which
 * parses the text and hands the tree to readMap; that calls the section readers, which in turn use
 * the small require, optional and as... helpers. The helpers carry the path of the value they look
 * at, so that refuse can throw it in a MapError, which parseMap turns into the error text.
 * Materials have to be read before shapes, because shapes name their material and store its index.
 * When loading fails, loadMap logs the reason and returns the map that fallbackMap builds in code.
 */
#include "content/scenes/arena_map.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/platform/log.hpp"

namespace zen::content {
namespace {

using json = nlohmann::json;

// A refusal: the path of the field in the file and what is wrong with it.
struct MapError {
    std::string field;
    std::string message;
};

// Throwing ends the read at the first problem, so a result reports one error at a time. MapError
// does not derive from std::exception; parseMap is where it is caught. The noreturn mark lets
// functions such as asProp end in a refusal without a return value.
[[noreturn]] void refuse(const std::string& field, std::string message) { throw MapError{field, std::move(message)}; }

// The root has an empty path, so its fields read "fog" and not ".fog"; deeper ones chain up, as in
// "shapes[3].size[1]".
std::string member(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }
std::string element(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// An object's keys must all be known: a misspelt optional key would otherwise be silently ignored.
void onlyKeys(const json& obj, const std::string& path, std::initializer_list<const char*> known) {
    // The value must already be known to be an object, since key() throws on an array's iterator;
    // callers run asObject first or pass on a value that went through it. The readers call this
    // before require, so a misspelt required key is reported under its wrong spelling as unknown,
    // not as a missing field.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) refuse(member(path, it.key().c_str()), "unknown field");
    }
}

// The reference points into the parsed tree, which parseMap keeps alive until readMap has
// returned. Anything that goes into MapData is copied out of it.
const json& require(const json& obj, const std::string& path, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) refuse(member(path, key), "missing");
    return *it;
}

// Null means the key is absent. A key written with the JSON value null still gives a pointer, and
// the type check that follows refuses it, so null cannot be used to ask for the default.
const json* optional(const json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

const json& asObject(const json& v, const std::string& path) {
    if (!v.is_object()) refuse(path, "must be an object");
    return v;
}

const json& asArray(const json& v, const std::string& path) {
    if (!v.is_array()) refuse(path, "must be an array");
    return v;
}

// JSON has no NaN or infinity, but a number too large for a float (1e39) turns into one on the way in.
float asNumber(const json& v, const std::string& path) {
    // Whole numbers pass too, so a designer may write 4 for 4.0.
    if (!v.is_number()) refuse(path, "must be a number");
    const double d = v.get<double>();
    const float f = static_cast<float>(d);
    if (!std::isfinite(d) || !std::isfinite(f)) refuse(path, "must be a finite number");
    return f;
}

float asPositive(const json& v, const std::string& path) {
    const float f = asNumber(v, path);
    // Tested after the conversion to float, so a positive number too small for a float, such as
    // 1e-60, has become 0 and is refused as well.
    if (!(f > 0)) refuse(path, "must be > 0");
    return f;
}

int asInt(const json& v, const std::string& path) {
    // Goes by how the number is written: 2 is accepted, but 2.0 is stored as floating point and
    // refused.
    if (!v.is_number_integer()) refuse(path, "must be a whole number");
    const auto i = v.get<int64_t>();
    // The limit also makes the narrowing to int below lossless.
    if (i < -1'000'000 || i > 1'000'000) refuse(path, "is out of range");
    return static_cast<int>(i);
}

bool asBool(const json& v, const std::string& path) {
    if (!v.is_boolean()) refuse(path, "must be true or false");
    return v.get<bool>();
}

// Returns a reference to the string inside the JSON tree, not a copy, so it must not outlive the
// tree.
const std::string& asString(const json& v, const std::string& path) {
    if (!v.is_string()) refuse(path, "must be a string");
    return v.get_ref<const std::string&>();
}

vec3 asVec3(const json& v, const std::string& path) {
    // The array test comes first so that the indexing below only meets three existing elements. A
    // bad component is then reported by its own index, as in "position[1]".
    if (!v.is_array() || v.size() != 3) refuse(path, "must be an array of 3 numbers");
    return {asNumber(v[0], element(path, 0)), asNumber(v[1], element(path, 1)), asNumber(v[2], element(path, 2))};
}

// All three components are checked whatever the shape, so a cylinder needs a positive z as well,
// although only its x sets the diameter.
vec3 asSize(const json& v, const std::string& path) {
    const vec3 s = asVec3(v, path);
    for (int i = 0; i < 3; ++i)
        if (!(s[i] > 0)) refuse(element(path, static_cast<size_t>(i)), "must be > 0");
    return s;
}

Color asColor(const json& v, const std::string& path) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) refuse(path, "must be a colour of 3 or 4 numbers");
    // Alpha starts at 1 and is overwritten only by a fourth number, so [0.2, 0.4, 0.6] gives an
    // opaque colour.
    Color c{1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        c[static_cast<int>(i)] = asNumber(v[i], element(path, i));
        if (c[static_cast<int>(i)] < 0 || c[static_cast<int>(i)] > 1) refuse(element(path, i), "must be within 0..1");
    }
    return c;
}

MapTexture asTexture(const json& v, const std::string& path) {
    // Built on the first call and kept for later ones. The match is exact and case-sensitive, so
    // "Bricks" is refused. A new MapTexture value needs an entry here before a map file can use
    // it.
    static const std::unordered_map<std::string, MapTexture> names = {
        {"none", MapTexture::None},   {"checker", MapTexture::Checker}, {"noise", MapTexture::Noise},
        {"bricks", MapTexture::Bricks}, {"sand", MapTexture::Sand},     {"grass", MapTexture::Grass},
        {"metal", MapTexture::Metal}, {"paint", MapTexture::Paint},     {"corrugated", MapTexture::Corrugated},
        {"planks", MapTexture::Planks}, {"concrete", MapTexture::Concrete}, {"asphalt", MapTexture::Asphalt},
        {"tiles", MapTexture::Tiles},   {"rock", MapTexture::Rock}};
    const auto it = names.find(asString(v, path));
    if (it == names.end()) refuse(path, "unknown texture \"" + v.get<std::string>() + "\"");
    return it->second;
}

float asWithin(const json& v, const std::string& path, float lo, float hi) {
    const float f = asNumber(v, path);
    // Both ends are allowed: with 0..4, a bump of 0 or 4 passes and 4.1 is refused.
    if (f < lo || f > hi) refuse(path, "must be within " + fmt::format("{}..{}", lo, hi));
    return f;
}

struct PropName {
    const char* name;
    MapProp prop;
    bool cylinder;  // drawn over a cylinder, else over a box
};
// MapProp::Shape has no entry on purpose of the format: it is what a shape keeps when "prop" is
// left out, and no name in a file selects it.
constexpr PropName kProps[] = {
    {"plain", MapProp::Plain, false},       {"crate", MapProp::Crate, false},   {"container", MapProp::Container, false},
    {"barrier", MapProp::Barrier, false},   {"wall", MapProp::Wall, false},     {"sandbags", MapProp::Sandbags, false},
    {"fence", MapProp::Fence, false},       {"rubble", MapProp::Rubble, false}, {"truck", MapProp::Truck, false},
    {"car", MapProp::Car, false},           {"pad", MapProp::Pad, false},       {"barrel", MapProp::Barrel, true},
    {"tank", MapProp::Tank, true},          {"pillar", MapProp::Pillar, true},  {"lamp", MapProp::Lamp, true},
};

MapProp asProp(const json& v, const std::string& path, MapShapeType type) {
    const std::string& name = asString(v, path);
    for (const PropName& p : kProps) {
        if (name != p.name) continue;
        const MapShapeType wanted = p.cylinder ? MapShapeType::Cylinder : MapShapeType::Box;
        // A ramp equals neither wanted type, so each known prop is refused on it: "crate" on a
        // ramp fails with the message that it is drawn over a box.
        if (type != wanted) refuse(path, "\"" + name + "\" is drawn over a " + (p.cylinder ? "cylinder" : "box"));
        return p.prop;
    }
    refuse(path, "unknown prop \"" + name + "\"");
}

MapPoint readPoint(const json& v, const std::string& path) {
    asObject(v, path);
    onlyKeys(v, path, {"position", "yaw"});
    MapPoint p;
    p.position = asVec3(require(v, path, "position"), member(path, "position"));
    if (const json* yaw = optional(v, "yaw")) p.yaw = asNumber(*yaw, member(path, "yaw"));
    return p;
}

// The key itself is required even when the minimum is 0; an empty array is then accepted. Used for
// lists at the root, hence the empty parent path.
std::vector<MapPoint> readPoints(const json& root, const char* key, int minimum) {
    const std::string path = key;
    const json& arr = asArray(require(root, "", key), path);
    std::vector<MapPoint> out;
    for (size_t i = 0; i < arr.size(); ++i) out.push_back(readPoint(arr[i], element(path, i)));
    // Counted after reading, so a malformed entry is reported ahead of a list that is too short.
    if (static_cast<int>(out.size()) < minimum)
        refuse(path, "needs at least " + std::to_string(minimum) + " entries, has " + std::to_string(out.size()));
    return out;
}

// Fills map.materials and, beside it, the name-to-index table that readShapes looks materials up
// in.
void readMaterials(const json& root, MapData& map, std::unordered_map<std::string, int>& index) {
    const json& mats = asObject(require(root, "", "materials"), "materials");
    if (mats.empty()) refuse("materials", "needs at least one material");
    // nlohmann::json keeps object keys sorted, so the indices follow the names and not the order
    // in the file: "Brick" written before "Asphalt" still gives Asphalt 0 and Brick 1. Refer to
    // materials by name, not by an assumed index.
    for (auto it = mats.begin(); it != mats.end(); ++it) {
        const std::string path = "materials." + it.key();
        const json& m = asObject(it.value(), path);
        onlyKeys(m, path, {"texture", "color", "tile", "accent", "seed", "unlit", "roughness", "metallic", "bump", "glow"});
        MapMaterial mat;
        mat.name = it.key();
        mat.texture = asTexture(require(m, path, "texture"), member(path, "texture"));
        mat.color = asColor(require(m, path, "color"), member(path, "color"));
        if (const json* t = optional(m, "tile")) mat.tile = asPositive(*t, member(path, "tile"));
        if (const json* a = optional(m, "accent")) mat.accent = asColor(*a, member(path, "accent"));
        if (const json* s = optional(m, "seed")) {
            const int seed = asInt(*s, member(path, "seed"));
            // Has to come before the cast to unsigned, where -1 would turn into 4294967295.
            if (seed < 0) refuse(member(path, "seed"), "must be >= 0");
            mat.seed = static_cast<uint32_t>(seed);
        }
        if (const json* u = optional(m, "unlit")) mat.unlit = asBool(*u, member(path, "unlit"));
        if (const json* r = optional(m, "roughness")) mat.roughness = asWithin(*r, member(path, "roughness"), 0, 1);
        if (const json* r = optional(m, "metallic")) mat.metallic = asWithin(*r, member(path, "metallic"), 0, 1);
        if (const json* b = optional(m, "bump")) mat.bump = asWithin(*b, member(path, "bump"), 0, 4);
        if (const json* g = optional(m, "glow")) mat.glow = asColor(*g, member(path, "glow"));
        // The size before the push is the index the material is about to get. This must stay ahead
        // of the push_back, which moves mat and its name away.
        index[mat.name] = static_cast<int>(map.materials.size());
        map.materials.push_back(std::move(mat));
    }
}

void readShapes(const json& root, MapData& map, const std::unordered_map<std::string, int>& materials) {
    const json& shapes = asArray(require(root, "", "shapes"), "shapes");
    if (shapes.empty()) refuse("shapes", "needs at least one shape");
    for (size_t i = 0; i < shapes.size(); ++i) {
        const std::string path = element("shapes", i);
        const json& s = asObject(shapes[i], path);
        onlyKeys(s, path, {"type", "material", "position", "size", "rotation", "name", "collider", "shadows", "prop"});
        MapShape shape;
        // The type is read early because two later steps depend on it: the default name uses the
        // text, and asProp checks the prop against shape.type.
        const std::string& type = asString(require(s, path, "type"), member(path, "type"));
        if (type == "box") shape.type = MapShapeType::Box;
        else if (type == "ramp") shape.type = MapShapeType::Ramp;
        else if (type == "cylinder") shape.type = MapShapeType::Cylinder;
        else refuse(member(path, "type"), "unknown shape \"" + type + "\"");
        const std::string& mat = asString(require(s, path, "material"), member(path, "material"));
        const auto m = materials.find(mat);
        if (m == materials.end()) refuse(member(path, "material"), "unknown material \"" + mat + "\"");
        // Only indices handed out by readMaterials get here, so a shape read from a file refers to
        // an existing entry of map.materials.
        shape.material = m->second;
        shape.position = asVec3(require(s, path, "position"), member(path, "position"));
        shape.size = asSize(require(s, path, "size"), member(path, "size"));
        if (const json* r = optional(s, "rotation")) shape.rotation = asVec3(*r, member(path, "rotation"));
        if (const json* n = optional(s, "name")) shape.name = asString(*n, member(path, "name"));
        // A missing name and an empty one are treated alike. The number is the position in the
        // whole shapes array, not a count per type: a box at index 3 becomes "box3" even if it is
        // the only box.
        if (shape.name.empty()) shape.name = type + std::to_string(i);
        if (const json* c = optional(s, "collider")) shape.collider = asBool(*c, member(path, "collider"));
        if (const json* c = optional(s, "shadows")) shape.castShadows = asBool(*c, member(path, "shadows"));
        if (const json* p = optional(s, "prop")) shape.prop = asProp(*p, member(path, "prop"), shape.type);
        map.shapes.push_back(std::move(shape));
    }
}

void readLook(const json& root, MapData& map) {
    {
        const json& sun = asObject(require(root, "", "sun"), "sun");
        onlyKeys(sun, "sun", {"direction", "intensity", "color"});
        const vec3 d = asVec3(require(sun, "sun", "direction"), "sun.direction");
        // Normalising a zero vector would divide by zero and put NaN into the light's direction.
        // Longer vectors need not be unit length: [0, -2, 0] is stored as (0, -1, 0).
        if (glm::length(d) < 1e-4f) refuse("sun.direction", "must not be zero");
        map.sun.direction = glm::normalize(d);
        const float intensity = asNumber(require(sun, "sun", "intensity"), "sun.intensity");
        if (intensity < 0 || intensity > 8) refuse("sun.intensity", "must be within 0..8");
        map.sun.intensity = intensity;
        map.sun.color = asColor(require(sun, "sun", "color"), "sun.color");
    }
    map.ambient = asColor(require(root, "", "ambient"), "ambient");
    {
        // Colour and density are required even when "enabled" is false.
        const json& fog = asObject(require(root, "", "fog"), "fog");
        onlyKeys(fog, "fog", {"enabled", "color", "density"});
        map.fog.enabled = asBool(require(fog, "fog", "enabled"), "fog.enabled");
        map.fog.color = asColor(require(fog, "fog", "color"), "fog.color");
        const float density = asNumber(require(fog, "fog", "density"), "fog.density");
        if (density < 0 || density > 1) refuse("fog.density", "must be within 0..1");
        map.fog.density = density;
    }
    {
        const json& sky = asObject(require(root, "", "sky"), "sky");
        onlyKeys(sky, "sky", {"top", "horizon", "ground", "sunSize", "sunGlow", "haze", "hazeColor", "clouds", "cloudColor",
                              "cloudScale", "exposure"});
        map.sky.top = asColor(require(sky, "sky", "top"), "sky.top");
        map.sky.horizon = asColor(require(sky, "sky", "horizon"), "sky.horizon");
        map.sky.ground = asColor(require(sky, "sky", "ground"), "sky.ground");
        // From here on the fields are optional; an absent one leaves the default that MapSky
        // declares.
        if (const json* v = optional(sky, "sunSize")) map.sky.sunSize = asWithin(*v, "sky.sunSize", 0, 20);
        if (const json* v = optional(sky, "sunGlow")) map.sky.sunGlow = asWithin(*v, "sky.sunGlow", 0, 1);
        if (const json* v = optional(sky, "haze")) map.sky.haze = asWithin(*v, "sky.haze", 0, 1);
        if (const json* v = optional(sky, "hazeColor")) map.sky.hazeColor = asColor(*v, "sky.hazeColor");
        if (const json* v = optional(sky, "clouds")) map.sky.clouds = asWithin(*v, "sky.clouds", 0, 1);
        if (const json* v = optional(sky, "cloudColor")) map.sky.cloudColor = asColor(*v, "sky.cloudColor");
        if (const json* v = optional(sky, "cloudScale")) map.sky.cloudScale = asPositive(*v, "sky.cloudScale");
        if (const json* v = optional(sky, "exposure")) map.sky.exposure = asWithin(*v, "sky.exposure", 0.05f, 8);
    }
}

// Builds the map in a local value and returns it only when all sections have passed, so a refusal
// never leaves a half-filled map behind.
MapData readMap(const json& root, const MapRules& rules) {
    // The root has no key to name it, so "map" stands as its path in the message.
    asObject(root, "map");
    onlyKeys(root, "", {"name", "opponents", "materials", "shapes", "playerSpawns", "survivalSpawns", "versusSpawns",
                        "cameras", "sun", "ambient", "fog", "sky", "pickups", "markers"});
    MapData map;
    map.name = asString(require(root, "", "name"), "name");
    if (map.name.empty()) refuse("name", "must not be empty");
    const std::string& opp = asString(require(root, "", "opponents"), "opponents");
    if (opp == "soldier") map.opponents = MapOpponents::Soldier;
    else if (opp == "zombie") map.opponents = MapOpponents::Zombie;
    else refuse("opponents", "must be \"soldier\" or \"zombie\"");

    // Needed only while reading; afterwards the shapes carry plain indices.
    std::unordered_map<std::string, int> materials;
    readMaterials(root, map, materials);
    readShapes(root, map, materials);

    map.playerSpawns = readPoints(root, "playerSpawns", rules.minPlayerSpawns);
    map.survivalSpawns = readPoints(root, "survivalSpawns", rules.minOpponentSpawns);
    map.versusSpawns = readPoints(root, "versusSpawns", rules.minOpponentSpawns);

    const json& cams = asArray(require(root, "", "cameras"), "cameras");
    for (size_t i = 0; i < cams.size(); ++i) {
        const std::string path = element("cameras", i);
        const json& c = asObject(cams[i], path);
        onlyKeys(c, path, {"position", "euler"});
        map.cameras.push_back({asVec3(require(c, path, "position"), member(path, "position")),
                               asVec3(require(c, path, "euler"), member(path, "euler"))});
    }
    // At least one camera is demanded even if the rules ask for 0, unlike the spawn lists, whose
    // minimum is taken as given.
    if (static_cast<int>(map.cameras.size()) < std::max(rules.minCameras, 1))
        refuse("cameras", "needs at least " + std::to_string(std::max(rules.minCameras, 1)) + " entries, has " +
                              std::to_string(map.cameras.size()));

    readLook(root, map);

    // Without this key the list stays empty, which is a valid map.
    if (const json* picks = optional(root, "pickups")) {
        asArray(*picks, "pickups");
        for (size_t i = 0; i < picks->size(); ++i) {
            const std::string path = element("pickups", i);
            const json& p = asObject((*picks)[i], path);
            onlyKeys(p, path, {"gun", "position", "cost"});
            MapPickup pick;
            pick.gun = asInt(require(p, path, "gun"), member(path, "gun"));
            // The five shop guns and the launcher after them.
            if (pick.gun < 0 || pick.gun > 5) refuse(member(path, "gun"), "must be within 0..5");
            pick.position = asVec3(require(p, path, "position"), member(path, "position"));
            if (const json* c = optional(p, "cost")) {
                // Together with the limit in asInt this keeps a cost within 0..1000000.
                pick.cost = asInt(*c, member(path, "cost"));
                if (pick.cost < 0) refuse(member(path, "cost"), "must be >= 0");
            }
            map.pickups.push_back(pick);
        }
    }
    if (const json* marks = optional(root, "markers")) {
        asArray(*marks, "markers");
        for (size_t i = 0; i < marks->size(); ++i) {
            const std::string path = element("markers", i);
            const json& m = asObject((*marks)[i], path);
            onlyKeys(m, path, {"name", "position", "yaw"});
            MapMarker mark;
            mark.name = asString(require(m, path, "name"), member(path, "name"));
            // An empty name is refused, but a repeated one is not; MapData::marker then finds the
            // earlier entry.
            if (mark.name.empty()) refuse(member(path, "name"), "must not be empty");
            mark.position = asVec3(require(m, path, "position"), member(path, "position"));
            if (const json* yaw = optional(m, "yaw")) mark.yaw = asNumber(*yaw, member(path, "yaw"));
            map.markers.push_back(std::move(mark));
        }
    }
    return map;
}

}  // namespace

// The pointer leads into the markers vector, so it holds only while this MapData lives and its
// markers are not changed. Names are compared exactly, one after another.
const MapMarker* MapData::marker(std::string_view wanted) const {
    for (const MapMarker& m : markers)
        if (m.name == wanted) return &m;
    return nullptr;
}

MapLoadResult parseMap(std::string_view text, const MapRules& rules) {
    MapLoadResult result;
    json root;
    // Syntax and content are handled apart: this block covers only the parser, whose messages get
    // the "not valid JSON" prefix.
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for a double (1e999) is refused by the parser with an
        // out_of_range error, which must not take the game down either.
        result.error = std::string("not valid JSON: ") + e.what();
        return result;
    }
    // Only MapError is caught here. A json exception from a reader would pass through, which is
    // why the helpers test a value's type before they get it; new readers must do the same. On a
    // refusal result.map stays empty and error holds, for instance, "sun.intensity: must be within
    // 0..8".
    try {
        result.map = readMap(root, rules);
    } catch (const MapError& e) {
        result.error = (e.field.empty() ? std::string("map") : e.field) + ": " + e.message;
    }
    return result;
}

MapLoadResult loadMapFile(const std::string& path, const MapRules& rules) {
    // Binary mode hands the bytes to the parser without newline translation. An empty file opens
    // normally and is then refused by parseMap as invalid JSON.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "cannot open " + path};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return {std::nullopt, "cannot read " + path};
    return parseMap(text.str(), rules);
}

std::string mapPath(std::string_view fileName) {
    const std::string file = std::string(fileName) + ".json";
    // The variable is looked up on each call, and one that is set but empty counts as unset. The
    // fallback below joins string literals, so ZENTRA_SOURCE_DIR has to be defined as a quoted
    // literal.
    if (const char* dir = std::getenv("ZENTRA_CONTENT_DIR"); dir && *dir) return std::string(dir) + "/maps/" + file;
    return ZENTRA_SOURCE_DIR "/content/maps/" + file;
}

MapData loadMap(std::string_view fileName, const MapRules& rules) {
    const std::string path = mapPath(fileName);
    MapLoadResult r = loadMapFile(path, rules);
    // The map is moved out of the result, which is not used again.
    if (r.map) return std::move(*r.map);
    log::error("Map \"{}\" cannot be used: {}. Playing a plain stand-in arena instead.", fileName, r.error);
    return fallbackMap(fileName.empty() ? std::string_view("Arena") : fileName);
}

// Built directly, without passing through readMap, so nothing checks these values: edits must keep
// to the rules by hand, including the default minimum of 2 player spawns, 4 opponent spawns per
// mode and 2 cameras. Ambient light, fog and sky keep their declared defaults.
MapData fallbackMap(std::string_view name) {
    MapData map;
    map.name = std::string(name);
    // The values are positional and follow the field order of MapMaterial, so a field added in its
    // middle has to be added here too. The order of the entries matters as well: the box calls
    // below use 0, 1 and 2 as indices.
    map.materials = {
        {"Floor", MapTexture::Checker, Color{0.75f, 0.76f, 0.74f, 1}, 4.0f, Color{0.55f, 0.57f, 0.58f, 1}, 1, false, std::nullopt, std::nullopt, 1.0f, Color{0, 0, 0, 1}},
        {"Wall", MapTexture::Noise, Color{0.62f, 0.64f, 0.66f, 1}, 3.0f, std::nullopt, 7, false, std::nullopt, std::nullopt, 1.0f, Color{0, 0, 0, 1}},
        {"Crate", MapTexture::Metal, Color{0.80f, 0.62f, 0.36f, 1}, 1.5f, std::nullopt, 4, false, std::nullopt, std::nullopt, 1.0f, Color{0, 0, 0, 1}},
    };
    // half is the distance from the centre to the inner face of a wall, which leaves 40 by 40
    // metres of open floor.
    const float half = 20, wall = 4, thick = 1;
    auto box = [&](std::string n, int mat, vec3 pos, vec3 size) {
        MapShape s;
        s.name = std::move(n);
        s.material = mat;
        s.position = pos;
        s.size = size;
        map.shapes.push_back(std::move(s));
    };
    // Positions give the centre of the base, so a base at -0.5 with a height of 0.5 puts the
    // floor's top at y = 0. It is 42 metres wide to reach under the walls.
    box("Floor", 0, {0, -0.5f, 0}, {2 * half + 2 * thick, 0.5f, 2 * half + 2 * thick});
    // The centre lies half a thickness outside the open floor: at z = 20.5 the wall spans 20 to
    // 21. This pair is 42 long and closes the corners; the east and west walls are 40 long and fit
    // between them.
    box("WallN", 1, {0, 0, half + thick / 2}, {2 * half + 2 * thick, wall, thick});
    box("WallS", 1, {0, 0, -half - thick / 2}, {2 * half + 2 * thick, wall, thick});
    box("WallE", 1, {half + thick / 2, 0, 0}, {thick, wall, 2 * half});
    box("WallW", 1, {-half - thick / 2, 0, 0}, {thick, wall, 2 * half});
    for (int i = 0; i < 4; ++i) {
        // The low bit of i picks the side in x and the next one the side in z, which gives (-7,
        // -7), (7, -7), (-7, 7) and (7, 7).
        const float x = (i % 2 ? 1.0f : -1.0f) * 7, z = (i / 2 ? 1.0f : -1.0f) * 7;
        box("Crate" + std::to_string(i), 2, {x, 0, z}, {2, 1.5f, 2});
    }
    map.playerSpawns = {{{0, 0.1f, -14}, 0}, {{0, 0.1f, 14}, 180}};
    for (int i = 0; i < 6; ++i) {
        // Six points, 60 degrees apart, on a circle of radius 15: i = 0 gives (0, 15) and i = 1
        // about (13, 7.5) in x and z. The radius keeps them inside the walls at 20 and outside the
        // crates, whose far corners are about 11.3 from the centre.
        const float a = static_cast<float>(i) * (2 * math::pi / 6);
        const MapPoint p{{15 * std::sin(a), 0.1f, 15 * std::cos(a)}, 0};
        map.survivalSpawns.push_back(p);
        map.versusSpawns.push_back(p);
    }
    map.cameras = {{{-18, 9, -18}, {25, 45, 0}}, {{18, 9, 18}, {25, 225, 0}}};
    // Normalised here because this map skips readLook, which does it for maps from a file; the
    // result is about (-0.34, -0.84, 0.42).
    map.sun.direction = glm::normalize(vec3{-0.4f, -1.0f, 0.5f});
    return map;
}

}  // namespace zen::content
