/*
 * Reads the level and price tables from JSON, checks them and hands out one read-only copy for the
 * whole process. The shared copy asks for the asset path, loads that file and parses its text; any
 * failure on the way makes it fall back to the compiled-in tables. Parsing is all or nothing: the
 * first problem found ends it with a message. One table of names and member pointers drives the
 * parsing, the length check and the test for unknown fields, so these agree on what a field is.
 */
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

// Ties a JSON name to the vector it fills through a pointer to member, so one loop can serve all
// the integer arrays.
struct IntField {
    const char* name;
    std::vector<int> GameData::*member;
};

// An integer array left out of this table would stay empty after parsing, and its JSON key would
// be reported as unknown.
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

// Lets a caller report and leave in one statement; a null error pointer just drops the message.
std::optional<GameData> fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

// The result points into root, so it is valid only while root lives and is unchanged. On null,
// *problem holds the reason; problem itself must not be null.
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

// The 0 for an unknown name would read as an empty table, so names in kStoryLines must match the
// field names exactly.
std::size_t lengthOf(const GameData& data, std::string_view name) {
    if (name == kStoryOneObjectives) return data.levelObjectives_StoryOne.size();
    if (name == kStoryTwoObjectives) return data.levelObjectives_StoryTwo.size();
    for (const IntField& field : kIntFields) {
        if (name == field.name) return (data.*field.member).size();
    }
    return 0;
}

}  // namespace

// Fills a local object and returns it only after the last check, so a caller never sees half-read
// tables.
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
    // The two objective arrays hold strings and so need their own loop; the integer table cannot
    // describe them.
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
            // The test looks at how the number is written, not its value: 100 passes, while 100.0
            // and 1e2 are parsed as floating point and refused.
            if (!element.is_number_integer()) return fail(error, where + " must be a whole number");
            // The parser keeps non-negative integers as unsigned, so each is compared in its own
            // type; a huge unsigned value read as signed could turn negative and slip under the
            // limit. For example, 3000000000 exceeds 2147483647 and is refused.
            if (element.is_number_unsigned() ? element.get<std::uint64_t>() > INT32_MAX
                                             : element.get<std::int64_t>() > INT32_MAX) {
                return fail(error, where + " is too large");
            }
            // Only a signed element can be below 0. Past this check the value lies in
            // 0..INT32_MAX, so the narrowing to int below loses nothing.
            if (!element.is_number_unsigned() && element.get<std::int64_t>() < 0) {
                return fail(error, where + " must not be negative");
            }
            (data.*field.member).push_back(static_cast<int>(element.get<std::int64_t>()));
        }
    }
    // Ten objectives with nine cash entries are refused here, since level 10 would index past the
    // end of the cash array. The two price tables belong to no story line and may have any length
    // above 0.
    for (const auto& line : kStoryLines) {
        const std::size_t levels = lengthOf(data, line[0]);
        for (const char* name : line) {
            if (lengthOf(data, name) != levels) {
                return fail(error, std::string("field '") + name + "' has " + std::to_string(lengthOf(data, name)) +
                                       " entries but '" + line[0] + "' has " + std::to_string(levels));
            }
        }
    }
    // Comes after the checks, so a refused file reports just its error. A misspelt field does not
    // get this far, because its proper name is already missing; what remains are extra keys, which
    // do no harm.
    for (const auto& [name, value] : root.items()) {
        if (!isKnownField(name)) zen::log::warn("Game data: ignoring unknown field '{}'", name);
    }
    return data;
}

std::optional<GameData> GameData::load(const std::string& path, std::string* error) {
    // A local message lets the log give the reason even when the caller passed no error pointer.
    std::string problem;
    std::optional<GameData> data;
    // Binary mode hands the parser the file's bytes without newline translation.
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
    // A variable that is set but empty counts as unset; otherwise the path would start at the
    // filesystem root.
    if (const char* dir = std::getenv("ZENTRA_CONTENT_DIR"); dir && *dir)
        return std::string(dir) + "/data/gamedata.json";
    return ZENTRA_SOURCE_DIR "/content/data/gamedata.json";
}

const GameData& GameData::shared() {
    // The initialiser runs once, on the first call, and the language makes concurrent first calls
    // wait for it. A later change to the environment variable or the file has no effect, and the
    // reference stays valid until static objects are destroyed at exit.
    static const GameData data = [] {
        const std::string path = assetPath();
        if (std::optional<GameData> loaded = load(path)) return std::move(*loaded);
        // load has already logged why the file was refused; this line adds what is used instead.
        zen::log::error("Game data: using the built-in tables instead of {}", path);
        return builtIn();
    }();
    return data;
}

// The braces fill the members in their declaration order. Neighbouring integer tables have the
// same type, so swapping two rows here or two members in the struct still compiles but mixes up
// the figures. These tables do not pass through the checks of fromJson, so an added level needs an
// entry in all four tables of its story line by hand. Level 4 of the first story, for instance, is
// index 3 throughout: 250 cash, 125 experience and 2 energy.
const GameData& GameData::builtIn() {
    static const GameData data{
        {
            "Terrorists have taken the harbour checkpoint and hold an officer at gunpoint. Take them all down before the officer is shot.",
            "Gunmen hold a hostage in front of the city bank. Take every one of them down before the hostage is shot.",
            "Terrorists have ambushed the convoy and its driver is pinned down in the street. Hold your ground for 45 seconds until help arrives, and keep the driver alive.",
            "A bomb is planted by the harbour gate. Clear the street of terrorists so the bomb squad can get through.",
            "Snipers have dug in among the containers on the quay. Pick them off from where you stand.",
            "Gunmen guard a weapons shipment outside the harbour warehouse. Take every one of them down.",
            "Terrorists hold a reporter at gunpoint to make the evening news. Drop them all before the reporter is shot.",
            "The ambassador is held outside the grand hotel. Take down the guards and the gunmen aiming at the ambassador before they fire.",
            "Terrorists are storming the embassy and more keep coming. Hold the gate for 60 seconds while the staff are evacuated.",
            "The leader's men are about to execute your informant in their compound. Take every one of them down and end the threat for good.",
        },
        {
            "The desert research outpost went silent. The infected and the raiders picking over its supplies are at the gate: put them all down.",
            "The infected are loose in the outpost and the lights are out. Survive 40 seconds until the power comes back on.",
            "A raider holds a missing scientist among the tents of the dune camp, and the infected are closing in. Take them all down before the scientist is killed.",
            "Two raiders have cornered a survivor on the outpost road, with the infected close behind. Clear them all before the survivor falls.",
            "The infected have made a nest in front of the hangar. Put down every one of them.",
            "The quarantine lab is overrun by the infected, and raiders are after the vaccine samples. Clear them all so the samples can be recovered.",
            "A supply drop is on its way. Hold the open ground for 60 seconds against the infected and the raiders.",
            "The infected crowd round the pump house. Clear them all so the water runs again.",
            "Raiders have pinned down the medic carrying the vaccine, and the infected are coming. Take them all down before the medic falls.",
            "The outbreak began in the hangar. Put down the last of the infected and the raiders who guard it.",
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
