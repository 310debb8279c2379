#pragma once
// The story scenes: one scene per story line, each level a set-up of that scene's world, chosen by the
// level number the level selection stored.
//
// A story line lives in content/maps/NAME.json, read strictly (keys not listed are refused):
//
// {
//   "world": { ... },                 the static world, in the map format of arena_map.hpp
//   "levels": [ {
//     "title": "Harbour Checkpoint",  shown on the objective screen after the mission number
//     "player": { "position": [x,y,z], "yaw": deg },            where the player stands (on the floor)
//     "intro": { "camera": [x,y,z], "points": [[x,y,z], ...] }, the intro camera and what it looks at
//     "goal": { "kind": "eliminate" }                           every enemy down wins
//           | { "kind": "hold", "seconds": 45, "respawn": 5 },  last that long; fallen enemies come back
//     "tuning": { "health": 100, "damage": [2, 6], "inaccuracy": 1.2, "speed": 3.5, "reach": 15,
//                 "policeDamage": 0.05 },                       how hard the enemies are (all optional)
//     "ally": { "label": "HOSTAGE", "position": [x,y,z], "yaw": deg, "pose": "kneel" | "stand" },
//                                                               optional; the bar the police shooters lower
//     "enemies": [ { "kind": "soldier" | "zombie" | "gunman", "position": [x,y,z], "yaw": deg,
//                    "cash": 25 } ],                            cash is optional; a gunman needs an ally
//     "cover": [ { "position": [x,y,z], "size": [x,y,z], "yaw": deg } ]   optional props
//   } ]
// }
//
// Positions stand on the floor; characters are lifted by their own half height when placed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/scenes/arena_map.hpp"
#include "engine/core/engine.hpp"

namespace zen {
class GameStateManager;
class LevelManager;
class SlowMotionAbility;
class StoryMission;
class StoryIntro;
}  // namespace zen

namespace zen::content {

// Build indexes 7 and 8.
SceneDef storyOneScene();
SceneDef storyTwoScene();

namespace story {

enum class EnemyKind { Soldier, Zombie, Gunman };
enum class GoalKind { Eliminate, Hold };
enum class AllyPose { Kneel, Stand };

struct EnemySpot {
    EnemyKind kind = EnemyKind::Soldier;
    vec3 position{0};
    float yaw = 0;
    int cash = 0;
};

struct CoverProp {
    vec3 position{0};
    vec3 size{1};
    float yaw = 0;
};

struct Tuning {
    int health = 100;
    int lowDamage = 5;
    int maxDamage = 15;          // exclusive, as the opponents roll it
    float inaccuracy = 0.2f;
    float speed = 3.5f;
    float reach = 15;            // soldiers stop and fire within this distance
    float policeDamage = 0.2f;   // bar lost per police shot
};

struct Ally {
    std::string label;
    vec3 position{0};
    float yaw = 0;
    AllyPose pose = AllyPose::Kneel;
};

struct Level {
    std::string title;
    MapPoint player;
    vec3 introCamera{0};
    std::vector<vec3> pointsOfInterest;
    GoalKind goal = GoalKind::Eliminate;
    float holdSeconds = 0;
    float respawnSeconds = 0;
    Tuning tuning;
    std::optional<Ally> ally;
    std::vector<EnemySpot> enemies;
    std::vector<CoverProp> cover;
};

struct Line {
    MapData world;
    std::vector<Level> levels;
};

// Either a story line or the reason it was refused, naming the field, e.g. "levels[2].enemies[0].kind".
struct LoadResult {
    std::optional<Line> line;
    std::string error;
    explicit operator bool() const { return line.has_value(); }
};

LoadResult parseLine(std::string_view json);
LoadResult loadLineFile(const std::string& path);

// A small line that stands in for a file that cannot be used: the fallback arena and one level.
Line fallbackLine(std::string_view name);

// The 0-based level that a stored level number selects: numbers outside 1..levelCount are clamped, and
// the log says so. With no levels at all, 0.
int levelIndexFor(int storedNumber, int levelCount, std::string_view lineName);

// What the scene needs besides its data: which story line (1 or 2) and the scene's title.
struct LineInfo {
    int number = 1;
    std::string sceneName;
};

// The objects of a built level, for tests and tools.
struct BuiltLevel {
    int index = 0;
    GameStateManager* controller = nullptr;
    LevelManager* level = nullptr;
    StoryMission* mission = nullptr;
    StoryIntro* intro = nullptr;
    GameObject* introCamera = nullptr;
    GameObject* canvas = nullptr;
    SlowMotionAbility* slowMotion = nullptr;
    GameObject* allyBody = nullptr;
};

// The level's set-up on top of an already built world: intro, enemies, ally, cover, HUD pieces, mission.
BuiltLevel buildLevel(Scene& scene, const Line& line, int index, const LineInfo& info);

// The scene of a story line: reads the file, builds the world, then the level the profile asks for.
SceneDef sceneDef(std::string fileName, LineInfo info, int buildIndex);

// HUD pieces the story adds, by name (the autopilot and tests look them up).
inline constexpr const char* kSlowMotionButton = "StorySlowMotionButton";
inline constexpr const char* kAllyBar = "StoryAllyBar";
inline constexpr const char* kFailCountdown = "StoryFailCountdown";
inline constexpr const char* kGoalText = "StoryGoalText";

}  // namespace story
}  // namespace zen::content
