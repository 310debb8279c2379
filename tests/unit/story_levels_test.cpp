// Story levels: the shipped level files match the game data and hold playable set-ups, the reader refuses
// broken files by field, the stored level number picks a level, and the mission's rules (win, hold, the
// ally's bar and its countdown, the dropped cash) on a small scene.
#include <gtest/gtest.h>

#include <cctype>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/scenes/story_levels.hpp"
#include "game/gameplay/LeveFailWaitRadial.hpp"
#include "game/gameplay/StoryMission.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/profile/GameData.hpp"
#include "scenario/gameplay_fixture.hpp"

using namespace zen;
using namespace zen::content;
using json = nlohmann::json;

namespace {

// One story line under test: its level file and its number. The number chooses which of the two
// objective lists in GameData the file is held against.
struct ShippedLine {
    const char* file;
    int number;
};
// Keep these in number order starting at 1. The objectives test finds a line's entry as
// kLines[number - 1], so a swapped or skipped entry would pair one line's words with the other
// line's levels.
constexpr ShippedLine kLines[] = {{"story_one", 1}, {"story_two", 2}};

// Is a character standing at p (floor position) inside one of the world's solid boxes or posts (a post
// counts as its bounding box)?
const MapShape* blocked(const MapData& map, vec3 p, float radius) {
    // The result points into map.shapes, so it is good only while that map lives and its shape
    // list is left alone. Callers use it for the shape's name in the failure message, and null
    // means nothing is in the way.
    for (const MapShape& s : map.shapes) {
        if (s.type == MapShapeType::Ramp || !s.collider || s.rotation != vec3{0}) continue;
        // A shape's position is the middle of its base, so y runs from position.y up by size.y.
        // Only x and z grow by the radius, which turns the standing circle into a point test: a
        // box 2 m wide at x = 0 with radius 0.4 blocks x between -1.4 and 1.4.
        const vec3 lo = s.position - vec3{s.size.x * 0.5f + radius, 0, s.size.z * 0.5f + radius};
        const vec3 hi = s.position + vec3{s.size.x * 0.5f + radius, s.size.y, s.size.z * 0.5f + radius};
        // The probe sits half a metre above the feet. A floor box whose top is at p.y therefore
        // does not count as blocking, and neither does a step up to half a metre high, since the
        // comparisons below are strict.
        const vec3 q = p + vec3{0, 0.5f, 0};
        if (q.x > lo.x && q.x < hi.x && q.y > lo.y && q.y < hi.y && q.z > lo.z && q.z < hi.z) return &s;
    }
    return nullptr;
}

// Does the segment from a to b pass through one of the world's solid boxes (as seen from above and
// between their base and top)? Cylinders are thin posts and left out.
const MapShape* obstructed(const MapData& map, vec3 a, vec3 b) {
    for (const MapShape& s : map.shapes) {
        if (s.type != MapShapeType::Box || !s.collider) continue;
        const vec3 lo = s.position - vec3{s.size.x * 0.5f, 0, s.size.z * 0.5f};
        const vec3 hi = s.position + vec3{s.size.x * 0.5f, s.size.y, s.size.z * 0.5f};
        // t0 and t1 bound the part of the segment that lies inside the box on the axes looked at
        // so far. Starting from 0 and 1 keeps a box behind a or beyond b from counting as a hit.
        float t0 = 0, t1 = 1;
        bool miss = false;
        for (int k = 0; k < 3 && !miss; ++k) {
            const float d = b[k] - a[k];
            // A segment that runs level along this axis would divide by nearly zero. It can only
            // miss by lying wholly outside the box's range here, and otherwise the axis puts no
            // limit on t.
            if (std::abs(d) < 1e-6f) {
                miss = a[k] < lo[k] || a[k] > hi[k];
                continue;
            }
            // Where the segment enters and leaves the box on this axis, as fractions of its
            // length. From a = 0 to b = 10 a box spanning 4 to 6 gives 0.4 and 0.6. Running the
            // other way d is negative and the two come out reversed, hence the swap.
            float u = (lo[k] - a[k]) / d, v = (hi[k] - a[k]) / d;
            if (u > v) std::swap(u, v);
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
            // The box is hit only if all three ranges share some t. Entering one axis at 0.7 after
            // leaving another at 0.6 is a miss, while t0 equal to t1, a mere touch, still counts
            // as a hit.
            miss = t0 > t1;
        }
        if (!miss) return &s;
    }
    return nullptr;
}

// Loads each shipped line and checks it level by level with blocked and obstructed, on a copy of
// the world that has the level's cover added. A file that fails to load ends the whole test
// through ASSERT, because r.line must not be read then.
TEST(StoryLevels, ShippedLinesMatchTheGameDataAndPlaceEveryoneInTheOpen) {
    const GameData& data = GameData::shared();
    for (const ShippedLine& l : kLines) {
        SCOPED_TRACE(l.file);
        const story::LoadResult r = story::loadLineFile(mapPath(l.file));
        ASSERT_TRUE(r) << r.error;
        const story::Line& line = *r.line;
        const size_t expected = (l.number == 1 ? data.levelObjectives_StoryOne : data.levelObjectives_StoryTwo).size();
        EXPECT_EQ(line.levels.size(), expected);

        // Gathered over all levels of one line and checked after the loop, so it does not matter
        // which level brings the hold, the cash or the ally, as long as each turns up somewhere in
        // that line.
        bool anyHold = false, anyCash = false, anyAlly = false;
        for (size_t i = 0; i < line.levels.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(i + 1));
            const story::Level& level = line.levels[i];
            // The level's cover props are solid boxes too.
            MapData world = line.world;
            // The copy is made anew for each level, so one level's cover never blocks spots in the
            // next. Only name, position and size are filled in; type, collider and rotation stay
            // at MapShape's defaults, and those are what blocked and obstructed read.
            for (const story::CoverProp& c : level.cover) {
                MapShape prop;
                prop.name = "cover";
                prop.position = c.position;
                prop.size = c.size;
                world.shapes.push_back(prop);
            }
            EXPECT_EQ(blocked(world, level.player.position, 0.4f), nullptr);
            for (const story::EnemySpot& e : level.enemies) {
                const MapShape* in = blocked(world, e.position, 0.4f);
                EXPECT_EQ(in, nullptr) << "enemy at " << e.position.x << "," << e.position.z << " inside "
                                       << (in ? in->name : "");
                // Close enough to be seen and shot, far enough not to start in the player's face.
                const float d = glm::distance(vec2{e.position.x, e.position.z}, vec2{level.player.position.x, level.player.position.z});
                // The distance is measured on the ground plane, leaving out height, so an enemy on
                // a roof is judged by how far off it stands and not by how high.
                EXPECT_GT(d, 8.0f);
                EXPECT_LT(d, 60.0f);
                // A gunman never leaves its post, so the player has to be able to see it from the start.
                if (e.kind == story::EnemyKind::Gunman) {
                    // The sight line runs from 1.7 m above the player's spot to 1.2 m above the
                    // gunman's. Cover lower than the line where it crosses is allowed: halfway
                    // along on level ground the line is at 1.45 m, so a crate 1 m high there does
                    // not hide the gunman.
                    const MapShape* wall = obstructed(world, level.player.position + vec3{0, 1.7f, 0}, e.position + vec3{0, 1.2f, 0});
                    EXPECT_EQ(wall, nullptr) << "gunman at " << e.position.x << "," << e.position.z << " hidden by "
                                             << (wall ? wall->name : "");
                }
            }
            if (level.ally) {
                EXPECT_EQ(blocked(world, level.ally->position, 0.3f), nullptr);
            }
            anyHold = anyHold || level.goal == story::GoalKind::Hold;
            anyAlly = anyAlly || level.ally.has_value();
            for (const story::EnemySpot& e : level.enemies) anyCash = anyCash || e.cash > 0;
            // Harder along the line: enemies never get weaker or softer-hitting.
            if (i > 0) {
                // Each level is compared with the one just before it, and equal values pass. The
                // number of enemies is held to less: only the last level must have more than the
                // first, so it may dip in between.
                const story::Tuning& before = line.levels[i - 1].tuning;
                EXPECT_GE(level.tuning.health, before.health);
                EXPECT_GE(level.tuning.maxDamage, before.maxDamage);
            }
        }
        EXPECT_TRUE(anyHold && anyCash && anyAlly);
        EXPECT_GT(line.levels.back().enemies.size(), line.levels.front().enemies.size());
    }
}

// What each line's words may and may not speak of: its own world, never the other line's, and nothing a
// player who holds one spot cannot do there.
struct LineWords {
    // Counts from 1, as in ShippedLine, and is used both to index kLines and to choose the
    // objective list.
    int number;
    std::vector<std::string> ownWorld;    // one of these in every objective
    std::vector<std::string> otherWorld;  // none of these anywhere in the line
};
// Write these words in lower case, since they are looked for in text that has been through
// lower(). They match as plain substrings, so "raider" is also found in "raiders" and "bank" would
// be found in "embankment".
const LineWords kWords[] = {
    {1, {"terrorist", "gunmen", "snipers", "harbour", "leader's men"}, {"infected", "desert", "outpost", "raider"}},
    {2, {"infected", "raider", "outpost"}, {"terrorist", "harbour", "embassy", "bank"}},
};
// Unlike the world words, these are matched as whole words through says(). That matters for
// "raid": as a substring it would refuse every objective of the second line that speaks of
// raiders, one of that line's own words.
const char* const kUndoable[] = {"escort", "rooftops", "reach the", "search", "storm the", "raid", "deep under",
                                 "across", "get him out", "rescue every"};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for bytes outside ASCII.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// `phrase` as whole words of `text` ("raid" is not in "raiders", nor "search" in "research").
bool says(const std::string& text, const std::string& phrase) {
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    // A hit inside a longer word does not end the search; it goes on one character further. In
    // "raiders raid the camp" the hit at 0 is followed by "e" and is passed over, and the one at 8
    // stands between spaces and counts.
    for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + 1)) {
        const size_t end = at + phrase.size();
        // Only letters join up with a word, so digits, punctuation and both ends of the text act
        // as boundaries. The end checks come first and keep text[at - 1] and text[end] from being
        // read out of range.
        if ((at == 0 || !letter(text[at - 1])) && (end == text.size() || !letter(text[end]))) return true;
    }
    return false;
}

TEST(StoryLevels, ObjectivesSayWhatTheirLevelHoldsInTheirOwnLinesWorld) {
    const GameData& data = GameData::shared();
    for (const LineWords& w : kWords) {
        const ShippedLine& l = kLines[w.number - 1];
        SCOPED_TRACE(l.file);
        const story::LoadResult r = story::loadLineFile(mapPath(l.file));
        ASSERT_TRUE(r) << r.error;
        const auto& objectives = w.number == 1 ? data.levelObjectives_StoryOne : data.levelObjectives_StoryTwo;
        // Objective i belongs to level i, and the loop below indexes both lists with the same i,
        // so a difference in length has to stop the test here.
        ASSERT_EQ(objectives.size(), r.line->levels.size());
        for (size_t i = 0; i < objectives.size(); ++i) {
            const story::Level& level = r.line->levels[i];
            const std::string text = lower(objectives[i]);
            SCOPED_TRACE("level " + std::to_string(i + 1) + " \"" + level.title + "\": " + objectives[i]);
            bool own = false;
            for (const std::string& word : w.ownWorld) own = own || text.find(word) != std::string::npos;
            EXPECT_TRUE(own) << "says nothing of its own line's enemies or world";
            for (const std::string& word : w.otherWorld) {
                EXPECT_EQ(text.find(word), std::string::npos) << word;
                EXPECT_EQ(lower(level.title).find(word), std::string::npos) << word;
            }
            for (const char* deed : kUndoable) EXPECT_FALSE(says(text, deed)) << deed;
            // A hold says how long; a level with an ally under fire names who must be kept alive.
            const std::string seconds = fmt::format("{} seconds", static_cast<int>(level.holdSeconds));
            // Comparing the two truths checks both directions: a hold must state its time, and a
            // level of another kind must not state its holdSeconds value. The fraction is dropped
            // first, so 90.5 is looked for as "90 seconds".
            EXPECT_EQ(text.find(seconds) != std::string::npos, level.goal == story::GoalKind::Hold) << seconds;
            if (level.ally) EXPECT_NE(text.find(lower(level.ally->label)), std::string::npos) << level.ally->label;
        }
    }
}

// The smallest accepted line; each refusal case below breaks one thing in it.
json minimalLine() {
    // Parsed anew on each call, so a case can damage its copy without touching the next one's. The
    // floor box has its base at -0.5 and is 0.5 high, which puts its top at y = 0, where the
    // player and the enemy stand. There is no tuning block, so the acceptance check can see the
    // defaults.
    return json::parse(R"({
      "world": {"name": "Test", "opponents": "soldier",
                "materials": {"Floor": {"texture": "none", "color": [0.5, 0.5, 0.5]}},
                "shapes": [{"type": "box", "material": "Floor", "position": [0, -0.5, 0], "size": [40, 0.5, 40]}],
                "playerSpawns": [], "survivalSpawns": [], "versusSpawns": [],
                "cameras": [{"position": [0, 5, -10], "euler": [10, 0, 0]}],
                "sun": {"direction": [0, -1, 0.3], "intensity": 1, "color": [1, 1, 1]},
                "ambient": [0.4, 0.4, 0.4],
                "fog": {"enabled": false, "color": [0.5, 0.5, 0.5], "density": 0.01},
                "sky": {"top": [0.3, 0.5, 0.8], "horizon": [0.8, 0.8, 0.9], "ground": [0.4, 0.4, 0.4]}},
      "levels": [{"title": "One", "player": {"position": [0, 0, -10]},
                  "intro": {"camera": [0, 5, -15], "points": [[0, 1, 10]]},
                  "goal": {"kind": "eliminate"},
                  "enemies": [{"kind": "soldier", "position": [0, 0, 10]}]}]
    })");
}

TEST(StoryLevels, ReaderAcceptsTheMinimalLineAndRefusesEachBreakByField) {
    const story::LoadResult ok = story::parseLine(minimalLine().dump());
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(ok.line->levels.at(0).goal, story::GoalKind::Eliminate);
    EXPECT_EQ(ok.line->levels.at(0).tuning.maxDamage, story::Tuning{}.maxDamage);

    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        // The path the error message has to begin with, written as the reader names it, with level
        // and enemy indices from 0.
        const char* field;
    };
    // The brace lists rely on how nlohmann::json reads them: a list made up of pairs that start
    // with a string becomes an object, as in {{"kind", "hold"}}, while {5, 5} and {1, 2} become
    // arrays.
    const Case cases[] = {
        {"unknown key", [](json& j) { j["levels"][0]["enemy"] = json::array(); }, "levels[0].enemy"},
        {"no title", [](json& j) { j["levels"][0].erase("title"); }, "levels[0].title"},
        {"no enemies", [](json& j) { j["levels"][0]["enemies"] = json::array(); }, "levels[0].enemies"},
        {"no levels", [](json& j) { j["levels"] = json::array(); }, "levels"},
        {"bad kind", [](json& j) { j["levels"][0]["enemies"][0]["kind"] = "tank"; }, "levels[0].enemies[0].kind"},
        {"gunman without ally",
         [](json& j) { j["levels"][0]["enemies"][0]["kind"] = "gunman"; }, "levels[0].enemies[0].kind"},
        {"hold without seconds", [](json& j) { j["levels"][0]["goal"] = {{"kind", "hold"}}; }, "levels[0].goal.seconds"},
        {"eliminate with seconds", [](json& j) { j["levels"][0]["goal"]["seconds"] = 5; }, "levels[0].goal"},
        {"empty damage range", [](json& j) { j["levels"][0]["tuning"] = {{"damage", {5, 5}}}; }, "levels[0].tuning.damage"},
        {"bar beyond whole", [](json& j) { j["levels"][0]["tuning"] = {{"policeDamage", 2}}; }, "levels[0].tuning.policeDamage"},
        {"negative cash", [](json& j) { j["levels"][0]["enemies"][0]["cash"] = -1; }, "levels[0].enemies[0].cash"},
        {"no intro point", [](json& j) { j["levels"][0]["intro"]["points"] = json::array(); }, "levels[0].intro.points"},
        {"broken world", [](json& j) { j["world"]["shapes"] = json::array(); }, "world"},
        {"short position", [](json& j) { j["levels"][0]["player"]["position"] = {1, 2}; }, "levels[0].player.position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json j = minimalLine();
        c.breakIt(j);
        const story::LoadResult r = story::parseLine(j.dump());
        EXPECT_FALSE(r);
        // rfind with position 0 can match only at the very start, so this is a "begins with" test
        // and the wording after the field is free. A short field such as "levels" also accepts an
        // error on a longer path below it.
        EXPECT_EQ(r.error.rfind(c.field, 0), 0u) << r.error;
    }
    // Text that is not JSON and a file that cannot be opened must also come back as a failed
    // result. An exception escaping from either call would fail the test.
    EXPECT_FALSE(story::parseLine("{ not json"));
    EXPECT_FALSE(story::loadLineFile("/nonexistent/story.json"));
}

TEST(StoryLevels, StoredLevelNumberPicksTheLevelAndIsClampedIntoRange) {
    struct Case {
        int stored, count, index;
    };
    // Stored numbers count from 1 and indices from 0, so 4 of 10 gives 3. Values of 0 and below
    // give the first level and 11 of 10 gives the last. With no levels at all the answer is still
    // 0, which is then no valid index, so a caller has to rule out an empty line itself.
    for (const Case& c : {Case{1, 10, 0}, Case{10, 10, 9}, Case{4, 10, 3}, Case{0, 10, 0}, Case{11, 10, 9},
                          Case{-7, 10, 0}, Case{3, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.stored) + " of " + std::to_string(c.count));
        EXPECT_EQ(story::levelIndexFor(c.stored, c.count, "test line"), c.index);
    }
}

// ---- the mission on a small scene ----

struct MissionScene : test::GameplayScene {
    StoryMission* mission = nullptr;
    // The bar and the countdown stay null unless the scene is built with an ally, so only tests
    // that pass ally = true may use them.
    Slider* bar = nullptr;
    GameObject* countdown = nullptr;
    // The prefabs are member initialisers, so both exist before the constructor body hands them to
    // the mission and its posts.
    PrefabRef enemy = makePrefab("Enemy", [](GameObject& root) { root.addComponent<dummyAi>(); });
    PrefabRef coin = makePrefab("Coin", [](GameObject& root) { root.addComponent<StoryCashPickup>(); });

    explicit MissionScene(StoryMission::Goal goal, int enemies, int bounty = 0, bool ally = false)
        : GameplayScene(0, false, 1) {
        // Level 1 is being played and level 1 is the furthest one open. From this start a win that
        // opens the next level shows as 2, and a loss leaves 1.
        PlayerPrefsManager::SetCurrentLevelOfStoryOne(1);
        PlayerPrefsManager::SetLevelsOfStory_One(1);
        // Declared ahead of all the objects made in this body, so it is in force for every one of
        // them, and it ends when the constructor returns.
        World::ConstructionScope scope(world);
        // Announces the level, as in every gameplay scene; its camera list stays empty here.
        world.createObject("LevelManager").addComponent<LevelManager>();
        GameObject& start = world.createObject("Start");
        start.transform().setPosition({0, 1, 0});
        GameObject& m = world.createObject("Mission");
        mission = &m.addComponent<StoryMission>();
        mission->goal = goal;
        mission->holdSeconds = 10;
        mission->player = playerPrefab;
        mission->playerStart = &start.transform();
        mission->cashPickup = coin;
        if (ally) {
            bar = &world.createObject("Bar").addComponent<Slider>();
            // The bar has to start whole, because an empty one sets off the countdown that loses
            // the level.
            bar->setValue(1);
            countdown = &world.createObject("Countdown");
            countdown->addComponent<LeveFailWaitRadial>();
            mission->allyBar = bar;
            mission->failCountdown = countdown;
        }
        for (int i = 0; i < enemies; ++i) {
            StoryMission::Post post;
            post.enemy = enemy;
            post.position = {static_cast<float>(i) * 3, 1, 20};
            post.bounty = bounty;
            mission->posts.push_back(post);
        }
        // A second pass, once the list is complete: fillPost gets the post stored in the mission
        // and not the local copy above, and no later push_back can move the elements while they
        // are being filled.
        for (auto& post : mission->posts) mission->fillPost(post);
    }
    // Brings the mission into play, which does not happen by just letting time pass. Tests that
    // time something must count the 0.1 s that runs after the button.
    void play() {
        seconds(0.2);
        gsm->OkButton();
        seconds(0.1);
    }
    // Strikes the enemies in the world at this moment. Those that take a post again later are
    // untouched and need another call.
    void killAll() {
        for (auto* e : world.findObjectsOfType<dummyAi>()) e->ApplyDamage(1000, "Ace", "Body");
    }
    // Reads the result screen and not the mission, so it turns true some time after isWon(), once
    // the delay has run out.
    bool completed() const { return gsm->levelCompletedScreen->activeSelf(); }
    bool lost() const { return gsm->survivalResultScreen->activeSelf(); }
};

TEST(StoryMission, EveryEnemyDownCompletesTheLevelOnceAfterTheDelay) {
    MissionScene s(StoryMission::Goal::Eliminate, 3);
    s.seconds(1);
    EXPECT_FALSE(s.mission->isPlaying());
    EXPECT_EQ(s.mission->playerObject(), nullptr);  // the player comes in with play
    s.play();
    ASSERT_TRUE(s.mission->isPlaying());
    ASSERT_NE(s.mission->playerObject(), nullptr);
    EXPECT_EQ(s.mission->enemiesLeft(), 3);

    auto enemies = s.world.findObjectsOfType<dummyAi>();
    enemies[0]->ApplyDamage(1000, "Ace", "Body");
    s.seconds(0.5);
    EXPECT_EQ(s.mission->enemiesLeft(), 2);
    EXPECT_FALSE(s.mission->isOver());
    s.killAll();
    // One second after the last kill the level is won but the screen is not up, and at 2.5 s it
    // must be, so the delay has to lie between the two.
    s.seconds(1.0);
    EXPECT_TRUE(s.mission->isWon());
    EXPECT_FALSE(s.completed());  // LevelCompleted waits its delay
    s.seconds(1.5);
    EXPECT_TRUE(s.completed());
    // An exact sum, so a level completed twice and paid twice would show here.
    EXPECT_EQ(PlayerPrefsManager::GetCash(), 100);
}

TEST(StoryMission, DroppedCashIsPaidWhenItReachesThePlayerBeforeTheLevelEnds) {
    MissionScene s(StoryMission::Goal::Eliminate, 2, 25);
    s.play();
    s.killAll();
    s.seconds(0.1);
    // Two enemies with a bounty of 25 each drop 50 in two pickups. Dropping alone pays nothing;
    // the sum reaches cashForCurrentLevel only when the pickups arrive.
    EXPECT_EQ(s.mission->cashDropped(), 50);
    EXPECT_EQ(s.world.countObjectsOfType<StoryCashPickup>(), 2u);
    EXPECT_EQ(s.gsm->cashForCurrentLevel, 0);  // still on its way
    s.seconds(6);
    EXPECT_EQ(s.gsm->cashForCurrentLevel, 50);
    ASSERT_TRUE(s.completed());
    // The 100 for completing the level plus the 50 picked up. Cash that arrived after the level
    // was settled would leave this at 100.
    EXPECT_EQ(PlayerPrefsManager::GetCash(), 150);
}

TEST(StoryMission, HoldEndsWithSurvivalCompletePayingForTheKillsAndOpensTheNextLevel) {
    MissionScene s(StoryMission::Goal::Hold, 2);
    // Set after the posts were first filled, so it governs only how soon they are taken again. The
    // kills come 0.1 s into play and the count is checked 2.5 s later, past the 2 s wait.
    s.mission->respawnSeconds = 2;
    s.play();
    s.killAll();
    s.seconds(0.5);
    EXPECT_EQ(s.mission->enemiesDown(), 2);
    s.seconds(2);
    EXPECT_EQ(s.world.findObjectsOfType<dummyAi>().size(), 2u);  // the posts are taken again
    // Brings play to 0.1 + 0.5 + 2 + 7.6 = 10.2 s, just past the 10 s hold set by the scene.
    // Shortening an earlier wait would make the check below come too soon.
    s.seconds(7.6);
    EXPECT_TRUE(s.mission->isWon());
    s.seconds(1.2);
    EXPECT_TRUE(s.completed());
    // Two kills at 30 each. The enemies that came back are alive and add nothing, and the 100 seen
    // in the eliminate tests is not paid here.
    EXPECT_EQ(PlayerPrefsManager::GetCash(), 60);  // 30 per kill
    EXPECT_EQ(PlayerPrefsManager::GetLevelsOfStory_One(), 2);
}

TEST(StoryMission, HoldingAnEarlierLevelAgainOpensNothing) {
    MissionScene s(StoryMission::Goal::Hold, 1);
    // Level 1 is still the one being played, but three are open now. The win must neither pull the
    // count back to 2 nor push it on to 4.
    PlayerPrefsManager::SetLevelsOfStory_One(3);
    s.play();
    s.seconds(11);
    ASSERT_TRUE(s.mission->isWon());
    EXPECT_EQ(PlayerPrefsManager::GetLevelsOfStory_One(), 3);
    EXPECT_EQ(PlayerPrefsManager::GetLevelsOfStory_Two(), 0);
}

TEST(StoryMission, EmptyAllyBarStartsTheCountdownThatLosesTheLevel) {
    MissionScene s(StoryMission::Goal::Eliminate, 2, 0, true);
    s.play();
    s.bar->setValue(0);
    s.seconds(0.1);
    EXPECT_TRUE(s.mission->isCountingDown());
    EXPECT_TRUE(s.countdown->activeSelf());
    // The bar has been empty for 4.6 s here and for 5.6 s after the next wait, so the countdown
    // must run out between those two moments.
    s.seconds(4.5);
    EXPECT_FALSE(s.lost());
    s.seconds(1);
    EXPECT_TRUE(s.lost());
    EXPECT_TRUE(s.mission->isOver());
    EXPECT_FALSE(s.mission->isWon());
    EXPECT_EQ(PlayerPrefsManager::GetLevelsOfStory_One(), 1);
}

TEST(StoryMission, WinningDuringTheCountdownStopsIt) {
    MissionScene s(StoryMission::Goal::Eliminate, 2, 0, true);
    s.play();
    s.bar->setValue(0);
    s.seconds(2);
    s.killAll();
    // Seven seconds after the bar emptied, well past the point where the countdown loses the level
    // in the test above. One that was merely hidden and still running would show up as a loss.
    s.seconds(5);
    EXPECT_FALSE(s.countdown->activeSelf());
    EXPECT_FALSE(s.lost());
    EXPECT_TRUE(s.completed());
}

TEST(StoryMission, ThePlayersDeathEndsTheMissionWithoutAWin) {
    MissionScene s(StoryMission::Goal::Eliminate, 1);
    s.play();
    s.mission->playerObject()->getComponent<characterControls>()->ApplyDamage(1000, "Enemy", "Body");
    s.seconds(0.1);
    EXPECT_TRUE(s.mission->isOver());
    s.killAll();  // the last enemy falling after the player must not complete the level too
    // Long enough for a completion to show itself, since the eliminate test has its screen up
    // within 2.5 s of the last kill.
    s.seconds(4);
    EXPECT_TRUE(s.lost());
    EXPECT_FALSE(s.completed());
}

}  // namespace
