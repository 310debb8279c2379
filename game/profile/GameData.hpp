#pragma once
// The game's data asset: per-level tables of both story lines and the gun and map price tables.
// Screens index the arrays directly; the game never changes them at run time.
//
// Level index = level number - 1. The four arrays of one story line share that index, so they have one
// length; map and gun indexes are those of the unlock keys and the selection screens.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GameData {
    std::vector<std::string> levelObjectives_StoryOne;
    std::vector<std::string> levelObjectives_StoryTwo;
    std::vector<int> levelCash_StoryOne;
    std::vector<int> levelCash_StoryTwo;
    std::vector<int> levelExperience_StoryOne;
    std::vector<int> levelExperience_StoryTwo;
    std::vector<int> energyCostOfLevel_StoryOne;
    std::vector<int> energyCostOfLevel_StoryTwo;
    std::vector<int> characterPrices;
    std::vector<int> gunPrice;

    bool operator==(const GameData&) const = default;

    // Parses and checks a JSON object with one array per field (names as above). Refuses malformed
    // JSON, missing fields, elements of the wrong type, negative figures, empty tables and story arrays
    // of unequal length; *error then names the field.
    static std::optional<GameData> fromJson(std::string_view text, std::string* error = nullptr);
    // fromJson on a file; a failure is also written to the log.
    static std::optional<GameData> load(const std::string& path, std::string* error = nullptr);

    // The shipped asset: $ZENTRA_CONTENT_DIR/data/gamedata.json when that variable is set, else the one
    // in the source tree. Loaded on first use; if it cannot be loaded the log says why and the built-in
    // copy serves, so the game still starts.
    static const GameData& shared();
    static std::string assetPath();
    // The same tables as the shipped JSON, compiled in.
    static const GameData& builtIn();
};
