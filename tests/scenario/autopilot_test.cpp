// The autopilot, which plays from the splash through its own input device only: the menu part in process
// (consent, main menu, the mode's scene), and whole matches through the game binary on a fresh profile,
// checked against the reward rules and the profile file.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fmt/format.h>

#include "app/autopilot.hpp"
#include "content/scenes/menu_scenes.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "support/process.hpp"
#include "unit/menus_fixture.hpp"

namespace fs = std::filesystem;
using namespace zen;
using app::Autopilot;
using app::AutopilotMode;
using P = PlayerPrefsManager;

namespace {

// Runs the world with the pilot at the wheel until it is done or `frames` have passed.
void fly(World& world, Autopilot& pilot, int frames) {
    for (int i = 0; i < frames && !pilot.finished(); ++i) {
        pilot.beforeFrame();
        world.step(1.0f / 60.0f);
    }
}

// The summary line among the output: the one line that is a JSON object starting with "mode".
nlohmann::json summaryIn(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    nlohmann::json found;
    int count = 0;
    while (std::getline(lines, line))
        if (line.rfind("{\"mode\":", 0) == 0) {
            found = nlohmann::json::parse(line);
            ++count;
        }
    EXPECT_EQ(count, 1) << output;
    return found;
}

}  // namespace

TEST(AutopilotMenus, TapsConsentThenTheModeButtonAndReachesTheSelectedMapsScene) {
    struct Case {
        AutopilotMode mode;
        int gameMode;
    };
    for (const Case c : {Case{AutopilotMode::Survival, 0}, Case{AutopilotMode::Versus, 1}}) {
        SCOPED_TRACE(std::string(app::autopilotModeName(c.mode)));
        test::MenusWorld m;
        m.world.ensureSystem<UiSystem>();
        registerSplashScene(m.world);
        registerMenusScene(m.world);
        m.standIn("Arena", 2);
        m.world.loadScene(0);
        Autopilot::Settings s;
        s.mode = c.mode;
        s.frameLimit = 60 * 12;  // the stand-in has no objective screen: the run ends at the limit
        Autopilot pilot(m.world, s);
        fly(m.world, pilot, 60 * 13);

        EXPECT_EQ(P::GetIsGDPRSet(), 3);  // the consent panel was answered by a tap
        EXPECT_TRUE(m.sceneIs("Arena"));
        EXPECT_EQ(P::GetGameMode(), c.gameMode);
        ASSERT_TRUE(pilot.failed());
        EXPECT_EQ(pilot.exitStatus(), 1);
        const auto line = nlohmann::json::parse(pilot.summary().json());
        EXPECT_EQ(line["mode"], app::autopilotModeName(c.mode));
        EXPECT_EQ(line["map"], "Arena");
        EXPECT_EQ(line["cash_before"], 100);
        EXPECT_EQ(line["frames"], 60 * 12 + 1);
        EXPECT_NE(line["error"].get<std::string>().find("720 frames"), std::string::npos) << line;
    }
}

class AutopilotRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::zentraBinary().empty()) GTEST_SKIP() << "ZENTRA_BINARY is not set (run through ctest)";
    }
    static fs::path freshProfile(const std::string& name) {
        const fs::path dir = fs::temp_directory_path() / ("zentra-autopilot-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir / "profile.db";
    }
};

TEST_F(AutopilotRun, SurvivalAndVersusOnAFreshProfilePayWhatTheirLineReports) {
    const char* modes[] = {"survival", "versus"};
    // The two matches are independent processes: run them side by side.
    std::vector<std::future<test::ProcessResult>> runs;
    std::vector<fs::path> profiles;
    for (const char* mode : modes) {
        profiles.push_back(freshProfile(mode));
        runs.push_back(std::async(std::launch::async, [mode, path = profiles.back()] {
            return test::runZentra(std::string("--headless --autopilot ") + mode + " --profile " +
                                   test::shellQuote(path.string()));
        }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string mode = modes[i];
        SCOPED_TRACE(mode);
        const test::ProcessResult r = runs[i].get();
        EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0);
        const nlohmann::json line = summaryIn(r.output);
        ASSERT_TRUE(line.is_object());
        std::set<std::string> keys;
        for (const auto& [k, v] : line.items()) keys.insert(k);
        EXPECT_EQ(keys, (std::set<std::string>{"mode", "map", "seconds", "kills", "cash_before", "cash_after", "frames"}));
        EXPECT_EQ(line["mode"], mode);
        EXPECT_EQ(line["map"], "Arena");  // a fresh profile has map 0 selected
        EXPECT_EQ(line["cash_before"], 100);
        EXPECT_GT(line["frames"].get<int>(), 0);
        const int seconds = line["seconds"], kills = line["kills"];
        EXPECT_GT(seconds, 0);
        // Survival pays the whole seconds and 20 a kill; versus 30 for each of the player's kills.
        const int reward = mode == "survival" ? seconds + 20 * kills : 30 * kills;
        EXPECT_EQ(line["cash_after"].get<int>() - line["cash_before"].get<int>(), reward) << line;
        const auto store = SqlitePrefStore::open(profiles[i].string());
        EXPECT_EQ(store->getInt(P::CashPref), line["cash_after"].get<int>());
        EXPECT_EQ(store->getInt(P::GameModePref), mode == "survival" ? 0 : 1);
    }
}

TEST_F(AutopilotRun, ARunCutShortPrintsItsLineWithAnErrorAndFails) {
    const fs::path profile = freshProfile("short");
    const auto r = test::runZentra("--headless --autopilot versus --frames 30 --profile " + test::shellQuote(profile.string()));
    EXPECT_EQ(r.status, 1) << r.output;
    const nlohmann::json line = summaryIn(r.output);
    EXPECT_EQ(line["mode"], "versus");
    EXPECT_EQ(line["frames"], 30);
    EXPECT_NE(line["error"].get<std::string>().find("--frames"), std::string::npos) << line;
}

TEST_F(AutopilotRun, StoryPlaysTheHighestOpenLevelOfLineOneAndAWinOpensTheNext) {
    const fs::path profile = freshProfile("story");
    int expectedLevel = 1;  // a fresh profile has only the first level open
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const auto r = test::runZentra("--headless --autopilot story --profile " + test::shellQuote(profile.string()));
        EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0);
        const nlohmann::json line = summaryIn(r.output);
        ASSERT_TRUE(line.is_object());
        std::set<std::string> keys;
        for (const auto& [k, v] : line.items()) keys.insert(k);
        EXPECT_EQ(keys, (std::set<std::string>{"mode", "result", "level", "kills", "cash_before", "cash_after", "frames"}));
        EXPECT_EQ(line["mode"], "story");
        EXPECT_EQ(line["level"], expectedLevel);
        const bool won = line["result"] == "won";
        EXPECT_TRUE(won || line["result"] == "lost") << line;
        const auto store = SqlitePrefStore::open(profile.string());
        EXPECT_EQ(store->getInt(P::CashPref), line["cash_after"].get<int>());
        EXPECT_EQ(store->getInt(P::CurrentLevelOfStoryOnePref), expectedLevel);
        if (won) {
            // A won level pays 100 and whatever its fallen enemies dropped, and opens the next one.
            EXPECT_GE(line["cash_after"].get<int>() - line["cash_before"].get<int>(), 100) << line;
            ++expectedLevel;
        }
        EXPECT_EQ(store->getInt(P::LevelsOfStory_OnePref), expectedLevel);
    }
}

TEST_F(AutopilotRun, StoryWinsEmbassySiegeOnLineOneAndTheMedicOnLineTwo) {
    // The levels up to the one to play are open, as a player who got there has them; the pilot plays the
    // highest open level of its line. Fixed seeds that win: a level that can no longer be won fails here.
    struct Run {
        const char* mode;
        int line;
        int level;
        int seed;
    };
    const Run runs[] = {{"story", 1, 9, 2}, {"story2", 2, 9, 1}};
    std::vector<std::future<test::ProcessResult>> results;
    std::vector<fs::path> profiles;
    for (const Run& run : runs) {
        profiles.push_back(freshProfile(run.mode + std::string("-won")));
        {
            std::shared_ptr<PrefStore> store = SqlitePrefStore::open(profiles.back().string());
            ASSERT_NE(store, nullptr);
            PlayerPrefs::setStore(store);
            P::WriteFirstRunValues(100, test::kLaunchTicks);
            if (run.line == 1)
                P::SetLevelsOfStory_One(run.level);
            else
                P::SetLevelsOfStory_Two(run.level);
            PlayerPrefs::setStore(nullptr);
        }
        results.push_back(std::async(std::launch::async, [run, path = profiles.back()] {
            return test::runZentra(fmt::format("--headless --autopilot {} --seed {} --profile {}", run.mode, run.seed,
                                               test::shellQuote(path.string())));
        }));
    }
    for (size_t i = 0; i < results.size(); ++i) {
        const Run& run = runs[i];
        SCOPED_TRACE(run.mode);
        const test::ProcessResult r = results[i].get();
        EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 4000 ? r.output.size() - 4000 : 0);
        const nlohmann::json line = summaryIn(r.output);
        ASSERT_TRUE(line.is_object());
        EXPECT_EQ(line["mode"], run.mode);
        EXPECT_EQ(line["level"], run.level);
        EXPECT_EQ(line["result"], "won") << line;
        const auto store = SqlitePrefStore::open(profiles[i].string());
        EXPECT_EQ(store->getInt(P::MapPref), run.line);
        EXPECT_EQ(store->getInt(run.line == 1 ? P::CurrentLevelOfStoryOnePref : P::CurrentLevelOfStoryTwoPref), run.level);
        EXPECT_EQ(store->getInt(run.line == 1 ? P::LevelsOfStory_OnePref : P::LevelsOfStory_TwoPref), run.level + 1);
        EXPECT_EQ(store->getInt(run.line == 1 ? P::LevelsOfStory_TwoPref : P::LevelsOfStory_OnePref), 1);
        EXPECT_GT(line["cash_after"].get<int>(), line["cash_before"].get<int>());
        EXPECT_EQ(store->getInt(P::CashPref), line["cash_after"].get<int>());
    }
}
