// The game data asset: the shipped tables and the checks that keep broken data out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/log.hpp"
#include "game/profile/GameData.hpp"

namespace {

using json = nlohmann::json;

std::string shippedText() {
    std::ifstream in(ZENTRA_SOURCE_DIR "/content/data/gamedata.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool strictlyIncreasing(const std::vector<int>& v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (v[i] <= v[i - 1]) return false;
    }
    return true;
}

TEST(GameData, TheShippedAssetIsConsistentAndMatchesTheBuiltInCopy) {
    std::string error;
    const std::optional<GameData> data = GameData::load(ZENTRA_SOURCE_DIR "/content/data/gamedata.json", &error);
    ASSERT_TRUE(data) << error;

    const std::vector<std::vector<int>> storyOne = {data->levelCash_StoryOne, data->levelExperience_StoryOne,
                                                    data->energyCostOfLevel_StoryOne};
    const std::vector<std::vector<int>> storyTwo = {data->levelCash_StoryTwo, data->levelExperience_StoryTwo,
                                                    data->energyCostOfLevel_StoryTwo};
    for (const auto& [objectives, tables] :
         {std::pair{data->levelObjectives_StoryOne, storyOne}, std::pair{data->levelObjectives_StoryTwo, storyTwo}}) {
        EXPECT_EQ(objectives.size(), 10u);
        for (const std::string& text : objectives) EXPECT_FALSE(text.empty());
        for (const auto& table : tables) EXPECT_EQ(table.size(), objectives.size());
        EXPECT_TRUE(strictlyIncreasing(tables[0])) << "cash rewards grow along the line";
        for (const int cost : tables[2]) {
            EXPECT_GE(cost, 1);
            EXPECT_LE(cost, 3);
        }
    }
    for (const std::vector<int>* prices : {&data->gunPrice, &data->characterPrices}) {
        ASSERT_EQ(prices->size(), 5u);
        EXPECT_EQ(prices->front(), 0) << "the first gun and map are free";
        EXPECT_TRUE(strictlyIncreasing(*prices));
    }

    EXPECT_EQ(*data, GameData::builtIn()) << "the compiled-in fallback drifted from the JSON";
    EXPECT_EQ(GameData::shared(), *data);
}

struct Refusal {
    const char* what;
    std::function<void(json&)> spoil;
    const char* named;  // fragment the error must contain
};

TEST(GameData, InconsistentDataIsRefusedNamingTheField) {
    const json shipped = json::parse(shippedText());
    const Refusal cases[] = {
        {"missing field", [](json& j) { j.erase("gunPrice"); }, "'gunPrice'"},
        {"not an array", [](json& j) { j["characterPrices"] = 300; }, "'characterPrices'"},
        {"text in a number table", [](json& j) { j["levelCash_StoryOne"][2] = "200"; },
         "'levelCash_StoryOne' element 2"},
        {"fractional number", [](json& j) { j["gunPrice"][1] = 299.5; }, "'gunPrice' element 1"},
        {"number as objective", [](json& j) { j["levelObjectives_StoryTwo"][0] = 1; },
         "'levelObjectives_StoryTwo' element 0"},
        {"negative price", [](json& j) { j["characterPrices"][3] = -1; }, "'characterPrices' element 3"},
        {"negative cash", [](json& j) { j["levelCash_StoryTwo"][9] = -800; }, "'levelCash_StoryTwo' element 9"},
        {"negative energy", [](json& j) { j["energyCostOfLevel_StoryOne"][0] = -1; }, "'energyCostOfLevel_StoryOne'"},
        {"beyond 32 bits", [](json& j) { j["gunPrice"][4] = 5000000000LL; }, "'gunPrice' element 4"},
        {"short story table", [](json& j) { j["levelExperience_StoryTwo"].erase(9); },
         "'levelExperience_StoryTwo' has 9"},
        {"long story table", [](json& j) { j["energyCostOfLevel_StoryOne"].push_back(1); },
         "'energyCostOfLevel_StoryOne' has 11"},
        {"empty story line", [](json& j) { j["levelObjectives_StoryOne"] = json::array(); },
         "'levelObjectives_StoryOne' is empty"},
        {"not an object", [](json& j) { j = json::array(); }, "JSON object"},
    };
    for (const Refusal& c : cases) {
        json spoiled = shipped;
        c.spoil(spoiled);
        std::string error;
        EXPECT_FALSE(GameData::fromJson(spoiled.dump(), &error)) << c.what;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
    }

    std::string error;
    EXPECT_FALSE(GameData::fromJson(R"({"gunPrice": [0, 300,)", &error));
    EXPECT_NE(error.find("malformed JSON"), std::string::npos) << error;
}

TEST(GameData, AFileThatCannotBeUsedIsLoggedWithItsPath) {
    zen::log::Capture capture;
    std::string error;
    EXPECT_FALSE(GameData::load("/nonexistent/gamedata.json", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(capture.contains("/nonexistent/gamedata.json"));
}

TEST(GameData, TheContentFolderCanBeMovedByTheEnvironment) {
    ::setenv("ZENTRA_CONTENT_DIR", "/opt/zentra/content", 1);
    EXPECT_EQ(GameData::assetPath(), "/opt/zentra/content/data/gamedata.json");
    ::unsetenv("ZENTRA_CONTENT_DIR");
    EXPECT_EQ(GameData::assetPath(), ZENTRA_SOURCE_DIR "/content/data/gamedata.json");
}

}  // namespace
