#pragma once
// One row of the versus scoreboard: rank, name and kills of one fighter.
#include <string>

#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class SetPlayerInfo : public Component {
public:
    int id = -1;
    std::string myName;
    int myScore = 0;
    Ref<Text> playerIndex;
    Ref<Text> playerName;
    Ref<Text> playerScore;

    void Initialization(const std::string& pName, int pScore);
    void UpdateScore(int pScore);
    void UpdateName(const std::string& pName);
    // Moves the row to display position `a` among the panel's rows and labels its rank.
    void UpdateMyIndex(int a);
    void DestroyMe();

protected:
    unsigned frameHooks() const override { return 0; }

private:
    void refresh();
};

}  // namespace zen
