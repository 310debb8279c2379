#include "game/profile/GameData.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/log.hpp"

namespace {

using json = nlohmann::json;

struct IntField {
    const char* name;
    std::vector<int> GameData::*member;
};

constexpr IntField kIntFields[] = {
    {"levelCash_StoryOne", &GameData::levelCash_StoryOne},
    {"levelCash_StoryTwo", &GameData::levelCash_StoryTwo},
    {"levelExperience_StoryOne", &GameData::levelExperience_StoryOne},
    {"levelExperience_StoryTwo", &GameData::levelExperience_StoryTwo},
    {"energyCostOfLevel_StoryOne", &GameData::energyCostOfLevel_StoryOne},
    {"energyCostOfLevel_StoryTwo", &GameData::energyCostOfLevel_StoryTwo},
    {"characterPrices", &GameData::characterPrices},
    {"gunPrice", &GameData::gunPrice},
};

constexpr const char* kStoryOneObjectives = "levelObjectives_StoryOne";
constexpr const char* kStoryTwoObjectives = "levelObjectives_StoryTwo";

// The arrays read with one level index, the objectives first: their length is the line's level count.
constexpr const char* kStoryLines[2][4] = {
    {kStoryOneObjectives, "levelCash_StoryOne", "levelExperience_StoryOne", "energyCostOfLevel_StoryOne"},
    {kStoryTwoObjectives, "levelCash_StoryTwo", "levelExperience_StoryTwo", "energyCostOfLevel_StoryTwo"},
};

std::optional<GameData> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

const json* arrayField(const json& root, const char* name, std::string* problem) {
    const auto it = root.find(name);
    if (it == root.end()) {
        *problem = std::string("missing field '") + name + "'";
        return nullptr;
    }
    if (!it->is_array()) {
        *problem = std::string("field '") + name + "' must be an array";
        return nullptr;
    }
    if (it->empty()) {
        *problem = std::string("field '") + name + "' is empty";
        return nullptr;
    }
    return &*it;
}

bool isKnownField(std::string_view name) {
    if (name == kStoryOneObjectives || name == kStoryTwoObjectives) return true;
    for (const IntField& field : kIntFields) {
        if (name == field.name) return true;
    }
    return false;
}

std::size_t lengthOf(const GameData& data, std::string_view name) {
    if (name == kStoryOneObjectives) return data.levelObjectives_StoryOne.size();
    if (name == kStoryTwoObjectives) return data.levelObjectives_StoryTwo.size();
    for (const IntField& field : kIntFields) {
        if (name == field.name) return (data.*field.member).size();
    }
    return 0;
}

}  // namespace

std::optional<GameData> GameData::fromJson(std::string_view text, std::string* error) {
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // Syntax errors, and numbers beyond a double (1e999), which the parser reports as out_of_range.
        return fail(error, std::string("malformed JSON: ") + e.what());
    }
    if (!root.is_object()) return fail(error, "the game data must be a JSON object");

    GameData data;
    std::string problem;
    for (const auto& [name, member] : {std::pair{kStoryOneObjectives, &GameData::levelObjectives_StoryOne},
                                       std::pair{kStoryTwoObjectives, &GameData::levelObjectives_StoryTwo}}) {
        const json* array = arrayField(root, name, &problem);
        if (!array) return fail(error, problem);
        for (std::size_t i = 0; i < array->size(); ++i) {
            const json& element = (*array)[i];
            if (!element.is_string()) {
                return fail(error,
                            std::string("field '") + name + "' element " + std::to_string(i) + " must be a string");
            }
            (data.*member).push_back(element.get<std::string>());
        }
    }
    for (const IntField& field : kIntFields) {
        const json* array = arrayField(root, field.name, &problem);
        if (!array) return fail(error, problem);
        for (std::size_t i = 0; i < array->size(); ++i) {
            const json& element = (*array)[i];
            const std::string where = std::string("field '") + field.name + "' element " + std::to_string(i);
            if (!element.is_number_integer()) return fail(error, where + " must be a whole number");
            if (element.is_number_unsigned() ? element.get<std::uint64_t>() > INT32_MAX
                                             : element.get<std::int64_t>() > INT32_MAX) {
                return fail(error, where + " is too large");
            }
            if (!element.is_number_unsigned() && element.get<std::int64_t>() < 0) {
                return fail(error, where + " must not be negative");
            }
            (data.*field.member).push_back(static_cast<int>(element.get<std::int64_t>()));
        }
    }
    for (const auto& line : kStoryLines) {
        const std::size_t levels = lengthOf(data, line[0]);
        for (const char* name : line) {
            if (lengthOf(data, name) != levels) {
                return fail(error, std::string("field '") + name + "' has " + std::to_string(lengthOf(data, name)) +
                                       " entries but '" + line[0] + "' has " + std::to_string(levels));
            }
        }
    }
    for (const auto& [name, value] : root.items()) {
        if (!isKnownField(name)) zen::log::warn("Game data: ignoring unknown field '{}'", name);
    }
    return data;
}

std::optional<GameData> GameData::load(const std::string& path, std::string* error) {
    std::string problem;
    std::optional<GameData> data;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = "cannot open the file";
    } else {
        std::ostringstream text;
        text << file.rdbuf();
        data = fromJson(text.str(), &problem);
    }
    if (!data) {
        zen::log::error("Game data: {} refused: {}", path, problem);
        if (error) *error = problem;
    }
    return data;
}

std::string GameData::assetPath() {
    if (const char* dir = std::getenv("ZENTRA_CONTENT_DIR"); dir && *dir)
        return std::string(dir) + "/data/gamedata.json";
    return ZENTRA_SOURCE_DIR "/content/data/gamedata.json";
}

const GameData& GameData::shared() {
    static const GameData data = [] {
        const std::string path = assetPath();
        if (std::optional<GameData> loaded = load(path)) return std::move(*loaded);
        zen::log::error("Game data: using the built-in tables instead of {}", path);
        return builtIn();
    }();
    return data;
}

const GameData& GameData::builtIn() {
    static const GameData data{
        {
            "Terrorists have taken the harbour checkpoint. Clear it and secure the gate.",
            "Gunmen hold hostages inside the city bank. Rescue every hostage.",
            "Escort the armoured convoy through the old town to the safe house.",
            "A bomb is planted in the metro station. Clear the platform so the squad can defuse it.",
            "Snipers cover the main square. Take them out from the rooftops.",
            "Storm the warehouse and stop the weapons shipment.",
            "Retake the TV tower before the terrorists go on air.",
            "The ambassador is held in the grand hotel. Get him out alive.",
            "Hold the embassy until the evacuation helicopter lands.",
            "Raid the leader's compound and end the threat for good.",
        },
        {
            "The desert research outpost went silent. Reach the gate and find out why.",
            "The infected are loose in the outpost. Survive until the power comes back.",
            "Search the dune camp for the missing scientists.",
            "Escort the survivors to the oasis checkpoint.",
            "Burn out the nest in the collapsed mine.",
            "Recover the vaccine samples from the quarantine lab.",
            "Hold the airstrip while the supply plane lands.",
            "Clear the infected from the pumping station and restore the water.",
            "Escort the vaccine convoy across the salt flats.",
            "Destroy the source of the outbreak deep under the outpost.",
        },
        {100, 150, 200, 250, 300, 350, 400, 500, 600, 750},
        {120, 170, 220, 280, 340, 400, 470, 550, 650, 800},
        {50, 75, 100, 125, 150, 175, 200, 250, 300, 400},
        {60, 90, 120, 150, 180, 210, 240, 290, 340, 450},
        {1, 1, 1, 2, 2, 2, 2, 3, 3, 3},
        {1, 1, 2, 2, 2, 2, 3, 3, 3, 3},
        {0, 250, 500, 900, 1400},
        {0, 300, 600, 1000, 1500},
    };
    return data;
}
