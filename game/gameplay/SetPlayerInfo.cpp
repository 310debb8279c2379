/*
 * Keeps one fighter's name and score and copies both to the row's labels on each update call,
 * skipping labels that are not set.
 */
#include "game/gameplay/SetPlayerInfo.hpp"

#include <fmt/format.h>

namespace zen {

void SetPlayerInfo::Initialization(const std::string& pName, int pScore) {
    myName = pName;
    myScore = pScore;
    refresh();
}

void SetPlayerInfo::UpdateScore(int pScore) {
    myScore = pScore;
    refresh();
}

void SetPlayerInfo::UpdateName(const std::string& pName) {
    myName = pName;
    refresh();
}

// Positions count from 0 and ranks from 1: a = 0 labels the row "1 - ".
void SetPlayerInfo::UpdateMyIndex(int a) {
    transform().setSiblingIndex(a);
    if (playerIndex) playerIndex->text = fmt::format("{} - ", a + 1);
}

void SetPlayerInfo::DestroyMe() { world().destroy(gameObject()); }

void SetPlayerInfo::refresh() {
    if (playerName) playerName->text = myName;
    if (playerScore) playerScore->text = std::to_string(myScore);
}

}  // namespace zen
