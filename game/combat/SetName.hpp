#pragma once
// The name tag of a fighter. Fighters are told apart by object name, so the tag names the object too;
// in versus it also keeps the fighter's row on the scoreboard up to date.
#include <string>
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class SetName : public Component {
public:
    bool isPlayer = false;
    std::vector<std::string> names;
    int myID = -1;
    std::string myName;
    int kills = 0;

    void KilledSomeone();

protected:
    void awake() override;
    void start() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
