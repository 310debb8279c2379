/*
 * Fills the briefing labels from four parallel tables, chosen by the stored map and read at the
 * same index. The objective goes through the typer while the figures appear at once, and labels
 * that are not set are skipped.
 */
#include "game/gameplay/LevelObjective.hpp"

#include <fmt/format.h>

#include "game/misc/TextTyper.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

namespace {
constexpr float kTypingDelay = 0.1f;

// The sign is tested before the cast, since -1 as size_t would become a huge value.
template <class T>
bool inRange(const std::vector<T>& v, int index) {
    return index >= 0 && static_cast<size_t>(index) < v.size();
}
}  // namespace

void LevelObjective::SetObjectiveIndex(int index) {
    // Index 0 reads "Mission No. 1". This label changes even when the map or index is rejected
    // below.
    if (missionCounterText) missionCounterText->text = fmt::format("Mission No. {}", index + 1);

    const GameData& data = gameData ? *gameData : GameData::shared();
    const int map = PlayerPrefsManager::GetMap();
    const std::vector<std::string>* objectives = nullptr;
    const std::vector<int>* exp = nullptr;
    const std::vector<int>* cash = nullptr;
    const std::vector<int>* energy = nullptr;
    if (map == 1) {
        objectives = &data.levelObjectives_StoryOne;
        exp = &data.levelExperience_StoryOne;
        cash = &data.levelCash_StoryOne;
        energy = &data.energyCostOfLevel_StoryOne;
    } else if (map == 2) {
        objectives = &data.levelObjectives_StoryTwo;
        exp = &data.levelExperience_StoryTwo;
        cash = &data.levelCash_StoryTwo;
        energy = &data.energyCostOfLevel_StoryTwo;
    } else {
        return;
    }
    // Each table is checked because their lengths may differ; if one is too short, the objective
    // and all figures keep their previous text.
    if (!inRange(*objectives, index) || !inRange(*exp, index) || !inRange(*cash, index) ||
        !inRange(*energy, index)) {
        log::warn("LevelObjective: story line {} has no level with index {}", map, index);
        return;
    }
    if (objectiveText) objectiveText->StartTexting((*objectives)[static_cast<size_t>(index)], kTypingDelay);
    if (expText) expText->text = fmt::format("Exp +{}", (*exp)[static_cast<size_t>(index)]);
    if (levelCashText) levelCashText->text = fmt::format("Reward {}", (*cash)[static_cast<size_t>(index)]);
    if (energyCost) energyCost->text = std::to_string((*energy)[static_cast<size_t>(index)]);
}

void LevelObjective::StopTexting() {
    if (objectiveText) objectiveText->Stop();
}

}  // namespace zen
