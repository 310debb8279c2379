// The story scenes' shared builder: the level file, the choice of level, and the set-up of one level on
// top of the line's world.
#include "content/scenes/story_levels.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/scenes/arena_builder.hpp"
#include "content/scenes/gameplay_hud.hpp"
#include "content/scenes/map_props.hpp"
#include "content/scenes/menu_scenes.hpp"
#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/render/renderers.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/LeveFailWaitRadial.hpp"
#include "game/gameplay/LevelManager.hpp"
#include "game/gameplay/LevelObjective.hpp"
#include "game/gameplay/SCLevel01.hpp"
#include "game/gameplay/SlowMotionAbility.hpp"
#include "game/gameplay/StoryMission.hpp"
#include "game/opponents/CoverTexture.hpp"
#include "game/opponents/EnemyShoot.hpp"
#include "content/templates/OpponentTemplates.hpp"
#include "game/misc/Humanoid.hpp"
#include "game/opponents/RandomBody.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/zombieAi.hpp"
#include "content/templates/PlayerTemplate.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen::content::story {

namespace {

using json = nlohmann::json;

// ---- reading ----

struct Refusal {
    // The place of the bad value followed by the reason, as refuse() joins them. parseLine()
    // copies this text into LoadResult::error, so a Refusal does not leave the reader.
    std::string what;
};

// Ends the reading at the first bad value by throwing. Because it is marked noreturn, a final else
// branch that calls it needs no return or fallback value, and the code after such a chain can rely
// on one of the accepted cases having been taken.
[[noreturn]] void refuse(const std::string& path, const std::string& why) { throw Refusal{path + ": " + why}; }

// Builds the dotted path that error messages show. At the root the path is empty and the key
// stands alone; below it, "levels[0]" and "title" give "levels[0].title".
std::string member(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }
std::string element(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Refuses anything that is not an object and any key outside the given list. Without it a misspelt
// optional key would pass unnoticed and the default would be used in its place. The readers call
// it before require() and optional(), so those two look keys up in a real object. A new key in the
// file format has to be added to the matching list here as well as to the code that reads it.
void onlyKeys(const json& obj, const std::string& path, std::initializer_list<const char*> keys) {
    if (!obj.is_object()) refuse(path.empty() ? "story line" : path, "must be an object");
    for (const auto& [key, value] : obj.items()) {
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) refuse(member(path, key.c_str()), "unknown key");
    }
}

// Returns a reference into the parsed tree, not a copy. It stays valid as long as the root object
// in parseLine() does, so nothing read through it may outlive that call unless it is copied.
const json& require(const json& obj, const std::string& path, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end()) refuse(member(path, key), "missing");
    return *it;
}

// Null means the key is absent and the caller keeps its default. A key that is present with the
// JSON value null still gives a pointer, and the type check of the reader that follows then
// refuses it.
const json* optional(const json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

float number(const json& v, const std::string& path) {
    if (!v.is_number()) refuse(path, "must be a number");
    // The limits are tested on the double, before the narrowing to float. The bound itself is
    // accepted: 1000000 and -1000000 pass, 1000001 is refused.
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > 1e6) refuse(path, "out of range");
    return static_cast<float>(d);
}

float positive(const json& v, const std::string& path) {
    const float f = number(v, path);
    // The test runs on the float, so a tiny value such as 1e-60, which is above zero as a double
    // but rounds to 0 as a float, is refused too.
    if (!(f > 0)) refuse(path, "must be > 0");
    return f;
}

float notNegative(const json& v, const std::string& path) {
    const float f = number(v, path);
    if (f < 0) refuse(path, "must be >= 0");
    return f;
}

int integer(const json& v, const std::string& path, int lo, int hi) {
    // This looks at how the number was written: the parser stores 5.0 as a floating-point value,
    // so it is refused here although it equals 5. Both lo and hi are accepted values.
    if (!v.is_number_integer()) refuse(path, "must be a whole number");
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) refuse(path, "must be within " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int>(i);
}

// The returned reference points at the string inside the JSON tree. Callers either copy it into
// the level or compare it while the tree is still alive.
const std::string& text(const json& v, const std::string& path) {
    if (!v.is_string()) refuse(path, "must be a string");
    const std::string& s = v.get_ref<const std::string&>();
    if (s.empty()) refuse(path, "must not be empty");
    return s;
}

vec3 point(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 3) refuse(path, "must be [x, y, z]");
    // A braced list is evaluated from left to right, so with several bad coordinates the first one
    // is the one reported.
    return {number(v[0], path + "[0]"), number(v[1], path + "[1]"), number(v[2], path + "[2]")};
}

// Hands back the same array it was given, so the check can wrap a require() call in one
// expression. An atLeast of 0 checks just the type and lets an empty list through.
const json& list(const json& v, const std::string& path, size_t atLeast) {
    if (!v.is_array()) refuse(path, "must be a list");
    if (v.size() < atLeast) refuse(path, "needs at least " + std::to_string(atLeast) + " entries");
    return v;
}

Tuning readTuning(const json& v, const std::string& path) {
    onlyKeys(v, path, {"health", "damage", "inaccuracy", "speed", "reach", "policeDamage"});
    // Starts from the defaults of Tuning and overwrites what the file names, so a level may tune a
    // single value and leave the rest alone.
    Tuning t;
    if (const json* h = optional(v, "health")) t.health = integer(*h, member(path, "health"), 1, 100000);
    if (const json* d = optional(v, "damage")) {
        const std::string p = member(path, "damage");
        if (!d->is_array() || d->size() != 2) refuse(p, "must be [low, high]");
        // The two limits differ because the high end is exclusive: [0, 1] is the smallest range
        // that passes, and it rolls 0. A range of [5, 6] rolls 5.
        t.lowDamage = integer((*d)[0], p + "[0]", 0, 10000);
        t.maxDamage = integer((*d)[1], p + "[1]", 1, 10000);
        // The high end is exclusive: a range like [5, 5] would roll nothing.
        if (t.maxDamage <= t.lowDamage) refuse(p, "high must be above low");
    }
    if (const json* i = optional(v, "inaccuracy")) t.inaccuracy = notNegative(*i, member(path, "inaccuracy"));
    if (const json* s = optional(v, "speed")) t.speed = positive(*s, member(path, "speed"));
    if (const json* r = optional(v, "reach")) t.reach = positive(*r, member(path, "reach"));
    if (const json* p = optional(v, "policeDamage")) {
        // The value is a share of the ally's bar per hit: it must be above 0 and at most 1. With
        // 0.25, four hits would empty a full bar.
        t.policeDamage = positive(*p, member(path, "policeDamage"));
        if (t.policeDamage > 1) refuse(member(path, "policeDamage"), "must be at most 1 (a whole bar)");
    }
    return t;
}

Level readLevel(const json& v, const std::string& path) {
    onlyKeys(v, path, {"title", "player", "intro", "goal", "tuning", "ally", "enemies", "cover"});
    // The sections are read in a fixed order, and one step depends on it: the ally has to be known
    // before the enemies, because a gunman is refused in a level that has no ally.
    Level level;
    level.title = text(require(v, path, "title"), member(path, "title"));

    const std::string playerPath = member(path, "player");
    const json& player = require(v, path, "player");
    onlyKeys(player, playerPath, {"position", "yaw"});
    level.player.position = point(require(player, playerPath, "position"), member(playerPath, "position"));
    if (const json* yaw = optional(player, "yaw")) level.player.yaw = number(*yaw, member(playerPath, "yaw"));

    const std::string introPath = member(path, "intro");
    const json& intro = require(v, path, "intro");
    onlyKeys(intro, introPath, {"camera", "points"});
    level.introCamera = point(require(intro, introPath, "camera"), member(introPath, "camera"));
    const std::string pointsPath = member(introPath, "points");
    // The minimum of one entry matters later: buildLevel() aims the intro camera at the first
    // point without testing for an empty list.
    const json& points = list(require(intro, introPath, "points"), pointsPath, 1);
    for (size_t i = 0; i < points.size(); ++i) level.pointsOfInterest.push_back(point(points[i], element(pointsPath, i)));

    const std::string goalPath = member(path, "goal");
    const json& goal = require(v, path, "goal");
    onlyKeys(goal, goalPath, {"kind", "seconds", "respawn"});
    const std::string& kind = text(require(goal, goalPath, "kind"), member(goalPath, "kind"));
    if (kind == "eliminate") {
        level.goal = GoalKind::Eliminate;
        // The two hold settings are refused here rather than ignored, so a level whose kind was
        // changed to eliminate does not keep values that have no effect.
        if (optional(goal, "seconds") || optional(goal, "respawn"))
            refuse(goalPath, "an eliminate goal takes no seconds or respawn");
    } else if (kind == "hold") {
        level.goal = GoalKind::Hold;
        // A hold goal has to say how long it lasts, while the respawn time may be left out and
        // then keeps the default of Level. Zero is accepted for the respawn time but not for the
        // seconds.
        level.holdSeconds = positive(require(goal, goalPath, "seconds"), member(goalPath, "seconds"));
        if (const json* r = optional(goal, "respawn")) level.respawnSeconds = notNegative(*r, member(goalPath, "respawn"));
    } else {
        refuse(member(goalPath, "kind"), "must be \"eliminate\" or \"hold\"");
    }

    if (const json* t = optional(v, "tuning")) level.tuning = readTuning(*t, member(path, "tuning"));

    if (const json* a = optional(v, "ally")) {
        const std::string allyPath = member(path, "ally");
        onlyKeys(*a, allyPath, {"label", "position", "yaw", "pose"});
        Ally ally;
        ally.label = text(require(*a, allyPath, "label"), member(allyPath, "label"));
        ally.position = point(require(*a, allyPath, "position"), member(allyPath, "position"));
        if (const json* yaw = optional(*a, "yaw")) ally.yaw = number(*yaw, member(allyPath, "yaw"));
        if (const json* pose = optional(*a, "pose")) {
            const std::string& p = text(*pose, member(allyPath, "pose"));
            if (p == "kneel") ally.pose = AllyPose::Kneel;
            else if (p == "stand") ally.pose = AllyPose::Stand;
            else refuse(member(allyPath, "pose"), "must be \"kneel\" or \"stand\"");
        }
        level.ally = std::move(ally);
    }

    const std::string enemiesPath = member(path, "enemies");
    const json& enemies = list(require(v, path, "enemies"), enemiesPath, 1);
    for (size_t i = 0; i < enemies.size(); ++i) {
        const std::string p = element(enemiesPath, i);
        onlyKeys(enemies[i], p, {"kind", "position", "yaw", "cash"});
        EnemySpot e;
        const std::string& k = text(require(enemies[i], p, "kind"), member(p, "kind"));
        if (k == "soldier") e.kind = EnemyKind::Soldier;
        else if (k == "zombie") e.kind = EnemyKind::Zombie;
        else if (k == "gunman") e.kind = EnemyKind::Gunman;
        else refuse(member(p, "kind"), "must be \"soldier\", \"zombie\" or \"gunman\"");
        // Relies on the ally section having been read above. Each gunman is later turned towards
        // the ally and given the ally's bar to lower, and neither exists in a level without one.
        if (e.kind == EnemyKind::Gunman && !level.ally) refuse(member(p, "kind"), "a gunman needs an ally to shoot at");
        e.position = point(require(enemies[i], p, "position"), member(p, "position"));
        if (const json* yaw = optional(enemies[i], "yaw")) e.yaw = number(*yaw, member(p, "yaw"));
        if (const json* c = optional(enemies[i], "cash")) e.cash = integer(*c, member(p, "cash"), 0, 100000);
        level.enemies.push_back(e);
    }

    if (const json* c = optional(v, "cover")) {
        const std::string coverPath = member(path, "cover");
        // Called for its type check alone, so the result is dropped. An empty cover list is
        // allowed and builds nothing.
        list(*c, coverPath, 0);
        for (size_t i = 0; i < c->size(); ++i) {
            const std::string p = element(coverPath, i);
            onlyKeys((*c)[i], p, {"position", "size", "yaw"});
            CoverProp prop;
            // The position is the middle of the prop's base and the size is its full extent;
            // buildCover() works out the centre from both.
            prop.position = point(require((*c)[i], p, "position"), member(p, "position"));
            prop.size = point(require((*c)[i], p, "size"), member(p, "size"));
            // point() accepts zero and negative numbers because positions need them, so a size has
            // to be tested separately on each axis.
            if (!(prop.size.x > 0 && prop.size.y > 0 && prop.size.z > 0)) refuse(member(p, "size"), "must be > 0");
            if (const json* yaw = optional((*c)[i], "yaw")) prop.yaw = number(*yaw, member(p, "yaw"));
            level.cover.push_back(prop);
        }
    }
    return level;
}

// A story world places its own characters: it needs no spawn points and one camera at most.
MapRules storyRules() {
    MapRules rules;
    rules.minPlayerSpawns = 0;
    rules.minOpponentSpawns = 0;
    rules.minCameras = 1;
    return rules;
}

// ---- building ----

// Characters' roots sit at the middle of their capsules; the file's positions stand on the floor.
constexpr float kClearance = 0.05f;
// Added to the player's start in buildLevel(): half the capsule puts its lower end on the floor,
// and the clearance keeps it from starting in contact with it. The ally gets no such lift, since
// its mesh has its floor at height 0.
constexpr float kPlayerLift = PlayerTemplate::kCapsuleHeight * 0.5f + kClearance;
constexpr float kOpponentLift = OpponentTemplates::kBaseOffset + kClearance;

constexpr float kIntroTurnSpeed = 2.5f;
constexpr float kSlowMotionDrain = 0.5f;     // a burst lasts 2 s of game time, 5 s of real time
constexpr float kSlowMotionRecharge = 12.0f;

// Names the line in log messages. As in the rest of the code here, 2 selects story two and any
// other number falls to story one.
const char* lineName(int number) { return number == 2 ? "story two" : "story one"; }

// Yaw in degrees that turns +z towards the target; height is ignored. From the origin, a target at
// (3, 0, 3) gives atan2(3, 3), which is 45, one along +x gives 90 and one along -z gives 180.
float yawTowards(const vec3& from, const vec3& to) {
    const vec3 d = to - from;
    // Two points at the same place, or straight above each other, have no horizontal direction.
    // The yaw is then 0 instead of whatever a rounding remainder would give.
    if (std::abs(d.x) + std::abs(d.z) < 1e-4f) return 0;
    return glm::degrees(std::atan2(d.x, d.z));
}

GameObject& child(GameObject& parent, const char* name, const vec3& local) {
    GameObject& g = parent.addChild(name);
    g.transform().setLocalPosition(local);
    return g;
}

// Returns the new renderer so that a caller can go on in the same expression, to turn the object
// or to switch off its shadow.
MeshRenderer& draw(GameObject& g, MeshRef mesh, const MaterialRef& m) {
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setMaterial(m);
    return r;
}

// Turns the soldier or zombie template into this level's enemy: its toughness, its aim, and no trigger
// that would make it pick fights among its own side.
PrefabRef tunedEnemy(EnemyKind kind, const Tuning& t, Ref<Slider> bar) {
    // A gunman starts from the soldier template and is changed below. The template itself stays
    // untouched: the new prefab runs its build and then adjusts the object that came out, so other
    // scenes that use the template see no difference. The lambda captures by value because it
    // outlives this call.
    const PrefabRef base = kind == EnemyKind::Zombie ? OpponentTemplates::zombie() : OpponentTemplates::soldierBot();
    const char* name = kind == EnemyKind::Gunman ? "Gunman" : base->name.c_str();
    return makePrefab(name, [base, kind, t, bar](GameObject& root) {
        // This has to come first, since the lines below look up components and children that the
        // template's build creates. A part that the lookup does not find is skipped.
        base->build(root);
        if (auto* health = root.getComponent<dummyAi>()) health->health = t.health;
        if (Transform* sense = root.transform().find("Sense")) sense->gameObject().setActive(false);
        auto* agent = root.getComponent<NavMeshAgent>();
        if (kind == EnemyKind::Zombie) {
            if (auto* ai = root.getComponent<zombieAi>()) {
                ai->lowDamage = t.lowDamage;
                ai->maxDamage = t.maxDamage;
            }
            // The speed in the tuning is given for a soldier, and the ratio carries it over to
            // zombies. A tuning speed equal to kSoldierSpeed gives kZombieSpeed, and half of it
            // gives half of that, so zombies keep their pace relative to soldiers.
            if (agent) agent->setSpeed(t.speed * (OpponentTemplates::kZombieSpeed / OpponentTemplates::kSoldierSpeed));
            // Zombies stop here: inaccuracy, reach and policeDamage have no effect on them.
            return;
        }
        if (kind == EnemyKind::Gunman) OpponentTemplates::dressAsGunman(root);
        if (auto* ai = root.getComponent<botAi>()) {
            ai->lowDamage = t.lowDamage;
            ai->maxDamage = t.maxDamage;
            ai->innaccuracy = t.inaccuracy;
            // The soldier's own AI is switched off for a gunman because the EnemyShoot component
            // added below does the firing. Leaving both on would have two components driving one
            // figure.
            if (kind == EnemyKind::Gunman) ai->setEnabled(false);
        }
        if (agent) {
            agent->setSpeed(t.speed);
            // The reach from the level file becomes the distance at which the agent stops short of
            // its target.
            agent->setStoppingDistance(t.reach);
        }
        if (kind != EnemyKind::Gunman) return;
        // A police shooter: it stands at its post and fires at the ally on its own rhythm.
        auto& shooter = root.addComponent<EnemyShoot>();
        shooter.isPolice = true;
        // The ally's bar on the HUD, which this shooter lowers. buildStoryHud() has to run before
        // the prefab is made, or there would be no bar to capture.
        shooter.opponent = bar;
        shooter.damageToPolice = t.policeDamage;
        shooter.SoundShoot = synth::clip(synth::SoundId::RifleShot);
        shooter.Audio = root.getComponent<AudioSource>();
        // Takes the muzzle and the flash from the effect component of the template, so they stay
        // in step with the weapon the figure holds.
        if (const auto* effects = root.getComponent<tpEffect>()) {
            shooter.MuzzlePoint = effects->muzzle;
            shooter.ShootFX = effects->muzzleFlash;
        }
    });
}

struct AllyLook {
    // The index is the face number that allyHead() and buildAlly() use. The number of entries has
    // to match their loops, which run from 0 to 2.
    Color skin[3] = {{0.93f, 0.78f, 0.66f, 1}, {0.76f, 0.56f, 0.40f, 1}, {0.45f, 0.31f, 0.22f, 1}};
    // Colours are painted into the meshes; these draw them as they are.
    MaterialRef body = [] {
        auto m = Material::make("AllyBody", colors::white);
        m->roughness = 0.8f;
        return m;
    }();
    // Same colour as the top of the officer's body in allyBodyMesh(). The cap is drawn with this
    // material while the coat's colour is painted into its mesh, so a change has to be made in
    // both places to keep them alike.
    MaterialRef uniform = Material::make("AllyUniform", {0.16f, 0.24f, 0.46f, 1});
    MaterialRef badge = Material::make("AllyBadge", {0.85f, 0.68f, 0.25f, 1});
    // The first entry colours more than hair: the moustache, the band of the officer's cap and its
    // peak use it too.
    MaterialRef hair[3] = {Material::make("HairBlack", {0.08f, 0.07f, 0.06f, 1}),
                           Material::make("HairBrown", {0.36f, 0.22f, 0.12f, 1}),
                           Material::make("HairGrey", {0.62f, 0.62f, 0.64f, 1})};
    // Drawn on the spectacles of the third face, both the lenses and the bridge between them.
    MaterialRef eyes = Material::make("AllyEyes", {0.05f, 0.05f, 0.06f, 1});
};

const AllyLook& allyLook() {
    // Made on the first call and shared by every ally after that. Being local to the function, the
    // materials are not created during program start-up.
    static const AllyLook look;
    return look;
}

// The hostage kneels in shirt and jeans with the hands tied behind the back; the officer stands in a long
// coat. Neither moves, so each body is one plain mesh; the heads are apart, for RandomBody to pick.
const MeshRef& allyBodyMesh(bool kneel) {
    // Both bodies are built on the first call, whichever one is asked for, and then kept for the
    // rest of the run. The returned reference therefore stays valid.
    static const MeshRef hostage = [] {
        humanoid::Joints j;
        // Has to agree with the hip height that buildAlly() uses for a kneeling figure, because
        // the separate head is placed from that one.
        const float hip = 0.5f;
        j.floorY = 0;
        j.pelvis = {0, hip, -0.02f};
        j.neck = {0, hip + 0.55f, -0.02f};
        j.head = {0, hip + 0.83f, 0};
        for (int s = 0; s < 2; ++s) {
            // Side 0 lies at negative x and side 1 mirrors it. The wrists end 0.05 either side of
            // the middle and 0.21 behind it, which brings the hands together at the back. The
            // knees are 0.3 in front and the ankles 0.14 behind, both close to the floor, so the
            // shins lie flat.
            const float x = s == 0 ? -1.0f : 1.0f;
            j.shoulder[s] = {x * 0.2f, hip + 0.5f, -0.03f};
            j.elbow[s] = {x * 0.25f, hip + 0.26f, -0.13f};
            j.wrist[s] = {x * 0.05f, hip + 0.1f, -0.21f};
            j.hip[s] = {x * 0.11f, hip, 0};
            j.knee[s] = {x * 0.12f, 0.09f, 0.3f};
            j.ankle[s] = {x * 0.12f, 0.08f, -0.14f};
            // The toes point backwards, as the feet of a kneeling figure do.
            j.toes[s] = {0, 0, -1};
        }
        humanoid::Look look;
        look.outfit = humanoid::Outfit::Civilian;
        look.skin = allyLook().skin[0];
        look.top = {0.85f, 0.86f, 0.90f, 1};
        look.legs = {0.24f, 0.32f, 0.48f, 1};
        look.patternedTop = look.patternedLegs = false;
        look.withHead = false;
        MeshRef m = humanoid::build(j, humanoid::Binding{{vec3{0}}}, look, "HostageBody");
        // Without skin weights and bind poses the mesh no longer refers to bones, so a plain
        // MeshRenderer can draw it. The one-entry binding passed to the build call serves no
        // purpose after this.
        m->skin.clear();
        m->bindPoses.clear();
        return m;
    }();
    static const MeshRef officer = [] {
        humanoid::Joints j = humanoid::standing(0, 0.95f, 1.78f, 0.3f, 0.62f);
        humanoid::Look look;
        look.outfit = humanoid::Outfit::Officer;
        look.skin = allyLook().skin[0];
        look.top = {0.16f, 0.24f, 0.46f, 1};
        look.legs = {0.14f, 0.16f, 0.24f, 1};
        look.patternedTop = look.patternedLegs = false;
        look.withHead = false;
        MeshRef m = humanoid::build(j, humanoid::Binding{{vec3{0}}}, look, "OfficerBody");
        m->skin.clear();
        m->bindPoses.clear();
        return m;
    }();
    return kneel ? hostage : officer;
}

// The face must be 0, 1 or 2, as the index is used as it comes. The three meshes are made together
// on the first call.
const MeshRef& allyHead(int face) {
    static const std::vector<MeshRef> heads = [] {
        std::vector<MeshRef> out;
        for (int i = 0; i < 3; ++i) {
            humanoid::Look look;
            look.outfit = humanoid::Outfit::Civilian;
            look.skin = allyLook().skin[i];
            // The heads are bald because the hair is a set of separate objects in buildAlly(),
            // which lets any hair go with any face.
            look.withHair = false;
            out.push_back(humanoid::head(look, fmt::format("AllyHead{}", i)));
        }
        return out;
    }();
    return heads[static_cast<size_t>(face)];
}

// The hostage or ally: a figure whose hair and face RandomBody picks, kneeling with the hands tied behind
// the back or standing as an officer in coat and peaked cap.
GameObject& buildAlly(Scene& scene, const Ally& ally, const vec3& facing) {
    const AllyLook& look = allyLook();
    GameObject& root = scene.createObject("Ally");
    // No lift is added: both body meshes have their floor at height 0, so the file's position is
    // where the figure stands or kneels.
    root.transform().setPosition(ally.position);
    root.transform().setRotation(math::euler(0, yawTowards(ally.position, facing), 0));
    const bool kneel = ally.pose == AllyPose::Kneel;
    // The head belongs 0.83 above the hip in both poses. Kneeling gives 0.5 + 0.83 = 1.33, the
    // head joint of the hostage's body; standing gives 0.95 + 0.83 = 1.78, the head height passed
    // for the officer's. A change to one of these numbers without the other parts head and neck.
    const float hip = kneel ? 0.5f : 0.95f;

    draw(child(root, "Body", {0, 0, 0}), allyBodyMesh(kneel), look.body);
    GameObject& head = child(root, "Head", {0, hip + 0.83f, 0});
    // The face's skin is part of the face, so the three faces are three people.
    auto& body = root.addComponent<RandomBody>();
    for (int i = 0; i < 3; ++i) {
        GameObject& face = child(head, fmt::format("Face{}", i).c_str(), {0, 0, 0});
        draw(face, allyHead(i), look.body);
        // The faces differ by more than skin: the first is plain, the second has a moustache and
        // the third wears spectacles. These parts are children of their face, so they show and
        // hide with it.
        if (i == 1) draw(child(face, "Moustache", {0, -0.048f, 0.148f}), Mesh::box({0.1f, 0.022f, 0.025f}), look.hair[0]);
        if (i == 2) {
            for (float x : {-0.054f, 0.054f})
                draw(child(face, x < 0 ? "LeftLens" : "RightLens", {x, 0.024f, 0.158f}), Mesh::cylinder(0.032f, 0.01f, 12),
                     look.eyes)
                    .transform()
                    .setLocalEulerAngles({90, 0, 0});
            draw(child(face, "Bridge", {0, 0.03f, 0.162f}), Mesh::box({0.05f, 0.01f, 0.01f}), look.eyes);
        }
        body.faces.emplace_back(&face);
    }
    if (!kneel) {
        // The officer's peaked cap, over whichever hair RandomBody picks.
        GameObject& peaked = child(head, "OfficerCap", {0, 0.11f, 0});
        draw(peaked, Mesh::cylinder(0.166f, 0.075f, 16), look.uniform);
        draw(child(peaked, "Top", {0, 0.06f, -0.01f}), Mesh::cylinder(0.19f, 0.04f, 16), look.uniform);
        draw(child(peaked, "Band", {0, -0.025f, 0}), Mesh::cylinder(0.169f, 0.03f, 16), look.hair[0]);
        draw(child(peaked, "Badge", {0, 0.02f, 0.168f}), Mesh::box({0.045f, 0.045f, 0.015f}), look.badge);
        GameObject& peak = child(peaked, "Peak", {0, -0.035f, 0.165f});
        draw(peak, Mesh::box({0.22f, 0.016f, 0.1f}), look.hair[0]);
        peak.transform().setLocalEulerAngles({-14, 0, 0});
    }
    // Short hair, a crop and a bun: domes over the skull that leave the face clear.
    GameObject& cap = child(head, "Cap", {0, 0.035f, -0.022f});
    draw(cap, Mesh::sphere(0.152f, 14, 8), look.hair[0]);
    GameObject& crop = child(head, "Crop", {0, 0.04f, -0.025f});
    draw(crop, Mesh::sphere(0.156f, 14, 8), look.hair[1]);
    GameObject& bun = child(head, "Bun", {0, 0.04f, -0.03f});
    draw(bun, Mesh::sphere(0.156f, 14, 8), look.hair[2]);
    draw(child(bun, "Knot", {0, 0.05f, -0.15f}), Mesh::sphere(0.065f, 10, 6), look.hair[2]);
    // Each entry is the top object of one hair style. The knot hangs under the bun and follows it,
    // so it is not listed.
    body.hairs = {&cap, &crop, &bun};
    return root;
}

// Crates and barriers of the level, each dressed by CoverTexture in one of a few materials.
void buildCover(Scene& scene, const std::vector<CoverProp>& props) {
    // Leaves before the group object is made, so a level without cover has no empty "Cover" object
    // in its scene.
    if (props.empty()) return;
    // Drawn as the maps' own materials are, so cover sits in the world like the rest of it.
    static const std::vector<MaterialRef> mats = [] {
        auto look = [](const char* name, MapTexture texture, Color color, uint32_t seed) {
            MapMaterial m;
            m.name = name;
            m.texture = texture;
            m.color = color;
            m.tile = 1.2f;
            m.seed = seed;
            return mapMaterial(m, 64);
        };
        return std::vector<MaterialRef>{
            look("CoverWood", MapTexture::Planks, {0.58f, 0.42f, 0.24f, 1}, 41),
            look("CoverOlive", MapTexture::Paint, {0.36f, 0.42f, 0.27f, 1}, 42),
            look("CoverConcrete", MapTexture::Concrete, {0.66f, 0.65f, 0.62f, 1}, 43),
        };
    }();
    GameObject& group = scene.createObject("Cover");
    for (size_t i = 0; i < props.size(); ++i) {
        const CoverProp& p = props[i];
        GameObject& g = scene.createObject(fmt::format("Cover{}", i), &group.transform());
        // The file gives the middle of the base, while the object sits at the middle of the box. A
        // prop 1.2 high with its base at height 0 is placed at 0.6.
        g.transform().setPosition(p.position + vec3{0, p.size.y * 0.5f, 0});
        g.transform().setRotation(math::euler(0, p.yaw, 0));
        auto& r = g.addComponent<MeshRenderer>();
        // A crate with its frame and braces; the prop's base is at its origin, the object at its middle.
        MapShape crate;
        crate.prop = MapProp::Crate;
        crate.size = p.size;
        // The crate's mesh has its base at its origin, so it is moved down by half the height to
        // fit around the object. For the prop of 1.2 it then runs from -0.6 to 0.6, the same space
        // the collider takes up.
        r.mesh = Mesh::merge({{shapeMesh(crate), glm::translate(mat4(1), vec3{0, -p.size.y * 0.5f, 0})}}, "Cover");
        // A starting material, so the renderer has one from the beginning. CoverTexture gets the
        // whole list and the renderer just below.
        r.setMaterial(mats[0]);
        g.addComponent<BoxCollider>().setSize(p.size);
        auto& dress = g.addComponent<CoverTexture>();
        dress.mats = mats;
        dress.renderer = &r;
    }
}

PrefabRef cashDrop() {
    static const PrefabRef prefab = makePrefab("CashDrop", [](GameObject& root) {
        auto gold = Material::make("Cash", {1.0f, 0.80f, 0.18f, 1});
        gold->emission = Color{0.45f, 0.32f, 0.02f, 1};
        GameObject& coin = root.addChild("Coin");
        // Turns the flat disc by a quarter so that it stands on its edge. The turn is on the
        // child, which leaves the root with the pickup component upright.
        coin.transform().setLocalRotation(math::euler(90, 0, 0));
        draw(coin, Mesh::cylinder(0.22f, 0.05f, 18), gold).shadowCastingMode = ShadowCasting::Off;
        root.addComponent<StoryCashPickup>();
    });
    return prefab;
}

// The desktop key for the slow-motion button (a phone taps the button itself).
class SlowMotionKey : public Component {
public:
    Ref<SlowMotionAbility> ability;
    Ref<GameObject> shownWith;  // the HUD screen the button belongs to

protected:
    void update() override {
        if (!world().input().getKeyDown(Key::Q)) return;
        // Keeps the key from working while the in-play screen is hidden and the button could not
        // be tapped either. With no screen set, the key works at any time.
        if (shownWith && !shownWith->activeInHierarchy()) return;
        // Goes through the same call as the button's click, so the rules of the ability hold for
        // both. If the ability is gone, the key does nothing.
        if (SlowMotionAbility* a = ability.get()) a->SlowMotion();
    }
    unsigned frameHooks() const override { return kUpdate; }
};

// Pointers to pieces that belong to the scene; the struct owns none of them. The bar and the
// countdown stay null in a level without an ally, and all four are null when buildLevel() finds no
// screen to build on.
struct StoryHud {
    Text* goal = nullptr;
    Slider* allyBar = nullptr;
    GameObject* countdown = nullptr;
    SlowMotionAbility* slowMotion = nullptr;
};

// The pieces a story level adds to the shared HUD: the goal line, the ally's bar with its fail countdown,
// and the slow-motion button. They sit on the in-play screen, so they show and hide with it.
StoryHud buildStoryHud(GameObject& screen, const Level& level) {
    using namespace menu_ui;
    StoryHud out;
    // Inside the safe area like the rest of the in-play read-outs; the screen itself runs under the edges.
    GameObject& safe = safeFrame(screen, "StorySafe");
    // Top middle, under the ad banner and the state line: what is left to do stays in view all level.
    out.goal = &label(safe, kGoalText, "", 28, {0.5f, 0}, {0, 184}, {640, 40}, TextAnchor::MiddleCenter, kAccent, true);

    if (level.ally) {
        GameObject& holder = node(safe, "StoryAlly");
        rectAt(holder, {0, 0}, {200, 150}, {320, 70});
        label(holder, "Label", level.ally->label, 22, {0, 0}, {160, 14}, {320, 28}, TextAnchor::MiddleLeft, kText, true);
        GameObject& barObj = box(holder, kAllyBar, {0, 0}, {160, 48}, {320, 26}, Color{0.05f, 0.06f, 0.08f, 0.85f});
        Slider& bar = barObj.addComponent<Slider>();
        bar.interactable = false;  // the enemies lower it; a finger must not raise it
        GameObject& fillArea = node(barObj, "FillArea");
        fillArea.addComponent<UiRect>().stretch(3, 3, 3, 3);
        GameObject& fill = node(fillArea, "Fill");
        UiRect& fillRect = fill.addComponent<UiRect>();
        fillRect.stretch();
        fill.addComponent<Image>().color = kGood;
        bar.fillRect = &fillRect;
        // Fills the bar without telling listeners, since nothing has happened to the ally yet. The
        // visuals are then updated by hand, which needs fillRect to be set first.
        bar.setValueWithoutNotify(1);
        bar.updateVisuals();
        out.allyBar = &bar;

        GameObject& countdown = node(safe, kFailCountdown);
        rectAt(countdown, {0.5f, 0.5f}, {0, -150}, {520, 200});
        auto& radialTimer = countdown.addComponent<LeveFailWaitRadial>();
        GameObject& ring = box(countdown, "Radial", {0.5f, 0}, {0, 60}, {110, 110}, Color{0.86f, 0.16f, 0.12f, 0.9f});
        Image& ringImage = *ring.getComponent<Image>();
        ringImage.type = Image::Type::Filled;
        ringImage.fillMethod = Image::FillMethod::Radial360;
        ringImage.fillOrigin = Image::RadialTop;
        radialTimer.radial = &ringImage;
        label(countdown, "Caption", level.ally->label + " DOWN - FINISH THEM", 28, {0.5f, 0}, {0, 150}, {520, 40},
              TextAnchor::MiddleCenter, kText, true);
        // Hidden once its children are in place. buildLevel() passes it to the StoryMission, which
        // holds it as the fail countdown.
        countdown.setActive(false);
        out.countdown = &countdown;
    }

    // Left, under the clock and the ally's bar: the right side belongs to the kill feed and the touch
    // controls' cluster, the bottom left to the move stick and the health.
    GameObject& slow = box(safe, kSlowMotionButton, {0, 0}, {90, 270}, {100, 100}, Color{0.18f, 0.25f, 0.36f, 0.85f});
    Button& slowButton = slow.addComponent<Button>();
    GameObject& charge = box(slow, "Charge", {0.5f, 0.5f}, {0, 0}, {100, 100}, Color{0.45f, 0.75f, 1.0f, 0.55f});
    Image& chargeImage = *charge.getComponent<Image>();
    chargeImage.type = Image::Type::Filled;
    chargeImage.fillMethod = Image::FillMethod::Radial360;
    chargeImage.fillOrigin = Image::RadialTop;
    // The charge image covers the whole button and lies on top of it. If it took part in raycasts,
    // it would catch the taps meant for the button underneath.
    chargeImage.raycastTarget = false;
    charge.setActive(false);
    label(slow, "Caption", "SLOW", 22, {0.5f, 0.5f}, {0, 0}, {96, 36}, TextAnchor::MiddleCenter, kText, true);
    auto& ability = slow.addComponent<SlowMotionAbility>();
    ability.abilityFB = &chargeImage;
    ability.speed = kSlowMotionDrain;
    ability.timeForWait = kSlowMotionRecharge;
    Ref<SlowMotionAbility> abilityRef = ability;
    // The listener holds a Ref instead of a plain reference, so a click that comes after the
    // ability is gone is ignored.
    slowButton.onClick.addListener([abilityRef] {
        if (abilityRef) abilityRef->SlowMotion();
    });
    auto& key = slow.addComponent<SlowMotionKey>();
    key.ability = ability;
    // The whole in-play screen, not the safe frame inside it: hiding the screen is what has to
    // silence the key.
    key.shownWith = screen;
    out.slowMotion = &ability;
    return out;
}

}  // namespace

// ---- data ----

LoadResult parseLine(std::string_view text) {
    // Errors are returned, not thrown. The first try block handles text that is not JSON; the
    // second turns a Refusal, or an exception of the JSON library while the values are read, into
    // the error text. The first problem found is the one reported.
    LoadResult out;
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        out.error = std::string("not JSON: ") + e.what();
        return out;
    }
    try {
        onlyKeys(root, "", {"world", "levels"});
        const json& world = require(root, "", "world");
        // parseMap() takes text, so the world object is written out again for it. Its rules are
        // loosened by storyRules(), and its error gets the prefix "world" so it reads like the
        // other messages.
        MapLoadResult map = parseMap(world.dump(), storyRules());
        if (!map) refuse("world", map.error);
        Line line;
        line.world = std::move(*map.map);
        const json& levels = list(require(root, "", "levels"), "levels", 1);
        for (size_t i = 0; i < levels.size(); ++i) line.levels.push_back(readLevel(levels[i], element("levels", i)));
        // Set as the last step, after every level has been read. A file with one bad level
        // therefore gives an error and no line, not a line with some levels missing.
        out.line = std::move(line);
    } catch (const Refusal& r) {
        out.error = r.what;
    } catch (const json::exception& e) {
        out.error = std::string("malformed: ") + e.what();
    }
    return out;
}

LoadResult loadLineFile(const std::string& path) {
    // Binary mode passes the bytes to the parser as they are in the file, without any translation
    // of line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LoadResult out;
        out.error = "cannot open " + path;
        return out;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    LoadResult out = parseLine(buffer.str());
    // Puts the file in front of the place inside it. A level without a title in a file called
    // story.json would read "story.json: levels[0].title: missing".
    if (!out) out.error = path + ": " + out.error;
    return out;
}

Line fallbackLine(std::string_view name) {
    Line line;
    line.world = fallbackMap(name);
    Level level;
    level.title = "Stand-in";
    // Uses the first spawn point of the fallback world, or the origin if it has none. The camera,
    // the point of interest and the enemies are all placed relative to this position.
    level.player.position = line.world.playerSpawns.empty() ? vec3{0} : line.world.playerSpawns.front().position;
    level.introCamera = level.player.position + vec3{0, 6, -8};
    level.pointsOfInterest = {level.player.position + vec3{0, 0, 12}};
    // Three soldiers side by side, 18 in front of the player along z: x is offset by -6, 0 and 6.
    // The yaw of 180 turns them back towards the player.
    for (int i = 0; i < 3; ++i)
        level.enemies.push_back({EnemyKind::Soldier, level.player.position + vec3{-6.0f + 6.0f * static_cast<float>(i), 0, 18}, 180, 0});
    line.levels.push_back(std::move(level));
    return line;
}

// Turns the stored number, which counts from 1, into an index from 0. With five levels, 3 gives
// index 2; 0 is taken as level 1 and gives index 0; 9 is taken as level 5 and gives index 4. An
// out-of-range number is logged, and the stored value is left as it is.
int levelIndexFor(int storedNumber, int levelCount, std::string_view lineName) {
    // Without levels there is no valid index. The 0 returned is a placeholder, and buildLevel()
    // stops on an empty line before using it.
    if (levelCount <= 0) return 0;
    if (storedNumber < 1 || storedNumber > levelCount) {
        const int used = storedNumber < 1 ? 1 : levelCount;
        log::warn("{}: level {} does not exist (1..{}); playing level {}", lineName, storedNumber, levelCount, used);
        return used - 1;
    }
    return storedNumber - 1;
}

// ---- scene ----

BuiltLevel buildLevel(Scene& scene, const Line& line, int index, const LineInfo& info) {
    // The order of the parts below matters. The HUD comes first because the mission and the gunmen
    // need its bar, the camera comes before the level manager and the intro that refer to it, and
    // the mission has all its fields before its posts are filled.
    BuiltLevel out;
    if (line.levels.empty()) {
        log::error("{}: the story line has no levels", info.sceneName);
        return out;
    }
    // Needs the test for an empty line above: with no levels the upper bound would be -1, below
    // the lower one, which std::clamp does not allow.
    index = std::clamp(index, 0, static_cast<int>(line.levels.size()) - 1);
    out.index = index;
    const Level& level = line.levels[static_cast<size_t>(index)];

    const GameData& data = GameData::shared();
    const auto& objectives = info.number == 2 ? data.levelObjectives_StoryTwo : data.levelObjectives_StoryOne;
    // The game data may list fewer objectives than the file has levels. Such a level uses its own
    // title as the briefing.
    const std::string objective =
        static_cast<size_t>(index) < objectives.size() ? objectives[static_cast<size_t>(index)] : level.title;
    // The HUD types the briefing of the stored level itself; it is handed the text only when the stored
    // number was out of range and the level played is another one.
    const int stored = info.number == 2 ? PlayerPrefsManager::GetCurrentLevelOfStoryTwo()
                                        : PlayerPrefsManager::GetCurrentLevelOfStoryOne();
    // True when the HUD's own choice would be this very level, so the stored map must be this line
    // as well. For index 2 the stored number has to be 3. A stored 9 in a line of five levels
    // plays index 4, and since 9 is not 5, the text is handed over.
    const bool storedIsPlayed = stored == index + 1 && PlayerPrefsManager::GetMap() == info.number;
    hud::Built hudBuilt = hud::build(scene, {level.title, storedIsPlayed ? std::string() : objective, true});
    out.controller = hudBuilt.controller;
    out.canvas = hudBuilt.canvas;
    // Falls back to the canvas when there is no controller or it has no gameplay screen. If the
    // canvas is missing too, the story's HUD pieces are left out and their pointers stay null.
    GameObject* screen = out.controller && out.controller->gameplayScreen ? out.controller->gameplayScreen.get() : out.canvas;
    StoryHud storyHud;
    if (screen) storyHud = buildStoryHud(*screen, level);
    out.slowMotion = storyHud.slowMotion;

    // Intro: a camera above the scene that turns over the points of interest.
    GameObject& points = scene.createObject("IntroPoints");
    std::vector<Ref<Transform>> poi;
    // SCLevel01 turns towards transforms, not bare positions, so each point becomes an object.
    // They are grouped under one parent to keep them together in the scene.
    for (size_t i = 0; i < level.pointsOfInterest.size(); ++i) {
        GameObject& p = scene.createObject(fmt::format("IntroPoint{}", i), &points.transform());
        p.transform().setPosition(level.pointsOfInterest[i]);
        poi.emplace_back(&p.transform());
    }
    GameObject& cam = addPreviewCamera(scene, nullptr, MapCamera{level.introCamera, vec3{0}}, line.world.sky, "IntroCamera");
    // Aims the camera before the first frame, so the intro opens on the first point instead of
    // swinging towards it from the neutral rotation given above.
    const vec3 firstLook = level.pointsOfInterest.front() - level.introCamera;
    // A point that coincides with the camera gives no direction to look in, so the rotation is
    // left as it was.
    if (glm::length(firstLook) > 1e-4f) cam.transform().setRotation(math::lookRotation(firstLook, math::up));
    auto& scripted = cam.addComponent<SCLevel01>();
    scripted.lookAtObjects = poi;
    scripted.speed = kIntroTurnSpeed;
    out.introCamera = &cam;

    // The player's shots and the soldiers' draw their effects from a pool here as in the arenas.
    addShotEffectPool(scene, true);

    GameObject& levelObj = scene.createObject("LevelManager");
    auto& manager = levelObj.addComponent<LevelManager>();
    manager.cameras = {&cam};
    out.level = &manager;

    // The player's place and the ally.
    GameObject& start = scene.createObject("PlayerStart");
    start.transform().setPosition(level.player.position + vec3{0, kPlayerLift, 0});
    start.transform().setRotation(math::euler(0, level.player.yaw, 0));
    if (level.ally) out.allyBody = &buildAlly(scene, *level.ally, level.player.position);
    buildCover(scene, level.cover);

    GameObject& missionObj = scene.createObject("StoryMission");
    auto& mission = missionObj.addComponent<StoryMission>();
    mission.goal = level.goal == GoalKind::Hold ? StoryMission::Goal::Hold : StoryMission::Goal::Eliminate;
    mission.holdSeconds = level.holdSeconds;
    mission.respawnSeconds = level.respawnSeconds;
    mission.player = playerForMap(line.world);
    mission.playerStart = &start.transform();
    mission.allyBar = storyHud.allyBar;
    mission.failCountdown = storyHud.countdown;
    mission.goalText = storyHud.goal;
    mission.cashPickup = cashDrop();
    out.mission = &mission;

    const Ref<Slider> bar = storyHud.allyBar;
    // The order has to follow the values of EnemyKind, because the loop below uses the kind as the
    // index. In a level without an ally the bar is null, but readLevel() lets no gunman into such
    // a level, so that entry is not picked.
    const PrefabRef kinds[3] = {tunedEnemy(EnemyKind::Soldier, level.tuning, bar),
                                tunedEnemy(EnemyKind::Zombie, level.tuning, bar),
                                tunedEnemy(EnemyKind::Gunman, level.tuning, bar)};
    for (const EnemySpot& e : level.enemies) {
        StoryMission::Post post;
        post.enemy = kinds[static_cast<int>(e.kind)];
        // The file gives the spot on the floor; the lift puts the root of the figure at the height
        // the templates expect.
        post.position = e.position + vec3{0, kOpponentLift, 0};
        // A gunman faces the one it shoots at; the others face where the file says.
        post.yaw = e.kind == EnemyKind::Gunman && level.ally ? yawTowards(e.position, level.ally->position) : e.yaw;
        post.bounty = e.cash;
        mission.posts.push_back(std::move(post));
    }
    // Done in a second loop, once the list has its final length. While posts are still being
    // added, the vector may move its elements, and a reference to an earlier post would no longer
    // be valid.
    for (StoryMission::Post& post : mission.posts) mission.fillPost(post);

    auto& intro = missionObj.addComponent<StoryIntro>();
    intro.camera = scripted;
    // The intro is tied to the HUD's briefing just when the HUD picks the text itself. Otherwise
    // the briefing fields keep their defaults, as the text was already given to hud::build().
    if (storedIsPlayed && out.controller && out.controller->gameObjectiveScreen) {
        intro.briefing = out.controller->gameObjectiveScreen->getComponentInChildren<LevelObjective>(true);
        intro.briefingIndex = index;
    }
    out.intro = &intro;
    return out;
}

// Describes the scene without reading anything yet. The lambdas take the file name and line info
// by value and share ownership of the line, so they can run long after this function has returned.
// They must stay in this order: reading, world, level.
SceneDef sceneDef(std::string fileName, LineInfo info, int buildIndex) {
    // The steps share the line: the first reads it, the others build from it. Each visit reads the file
    // afresh, so an edited level shows on the next load.
    auto line = std::make_shared<Line>();
    SceneDef def;
    def.name = info.sceneName;
    def.buildIndex = buildIndex;
    def.steps = {
        [line, fileName, info](Scene&) {
            LoadResult r = loadLineFile(mapPath(fileName));
            if (r.line) {
                *line = std::move(*r.line);
            } else {
                log::error("Story line \"{}\" cannot be used: {}. Playing a stand-in level instead.", fileName, r.error);
                *line = fallbackLine(info.sceneName);
            }
            const GameData& data = GameData::shared();
            // A mismatch is logged and the scene goes on with the levels of the file. An extra
            // level still plays, with its title as the briefing.
            const size_t expected = (info.number == 2 ? data.levelObjectives_StoryTwo : data.levelObjectives_StoryOne).size();
            if (line->levels.size() != expected)
                log::warn("{}: {} levels in \"{}\", the game data lists {}", lineName(info.number), line->levels.size(),
                          fileName, expected);
        },
        [line](Scene& scene) { buildWorld(scene, line->world); },
        [line, info](Scene& scene) {
            // Read when the step runs, not when the scene is registered, so a level reached in the
            // meantime is the one built on the next visit.
            const int stored = info.number == 2 ? PlayerPrefsManager::GetCurrentLevelOfStoryTwo()
                                                : PlayerPrefsManager::GetCurrentLevelOfStoryOne();
            const int index = levelIndexFor(stored, static_cast<int>(line->levels.size()), lineName(info.number));
            buildLevel(scene, *line, index, info);
        },
    };
    return def;
}

}  // namespace zen::content::story
