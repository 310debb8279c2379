// The game data asset: any bytes either give tables the screens can index as the loader promises (one
// length per story line, no negative figure, nothing empty) or a refusal that names the problem.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/platform/log.hpp"
#include "game/profile/GameData.hpp"

namespace {

// A broken promise of the code under test: say which, then crash so that libFuzzer keeps the input.
#define check(condition)                                                                    \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)

void checkFigures(const std::vector<int>& figures) {
    check(!figures.empty());
    for (const int f : figures) check(f >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zen::log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::optional<GameData> tables =
        GameData::fromJson(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!tables) {
        check(!error.empty());
        return 0;
    }
    const std::size_t one = tables->levelObjectives_StoryOne.size();
    const std::size_t two = tables->levelObjectives_StoryTwo.size();
    check(one > 0 && two > 0);
    for (const auto* figures : {&tables->levelCash_StoryOne, &tables->levelExperience_StoryOne,
                                &tables->energyCostOfLevel_StoryOne}) {
        check(figures->size() == one);
        checkFigures(*figures);
    }
    for (const auto* figures : {&tables->levelCash_StoryTwo, &tables->levelExperience_StoryTwo,
                                &tables->energyCostOfLevel_StoryTwo}) {
        check(figures->size() == two);
        checkFigures(*figures);
    }
    checkFigures(tables->characterPrices);
    checkFigures(tables->gunPrice);
    return 0;
}
