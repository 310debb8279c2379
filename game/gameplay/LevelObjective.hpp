#pragma once
// The briefing of a story mission: its number, its objective typed out, and its figures from the game data.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"
#include "game/profile/GameData.hpp"

class TextTyper;

namespace zen {

class LevelObjective : public Component {
public:
    Ref<Text> missionCounterText;
    Ref<::TextTyper> objectiveText;
    Ref<Text> expText;
    Ref<Text> levelCashText;
    Ref<Text> energyCost;
    // Null: the shipped game data.
    const GameData* gameData = nullptr;

    // Shows the briefing of the level with 0-based `index` on the story line stored under Map.
    void SetObjectiveIndex(int index);
    void StopTexting();

protected:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
