#pragma once
// Switches on an arena's scenery and the set-up of the game mode chosen in the menus.
#include "engine/core/engine.hpp"

namespace zen {

class LevelLoader : public Component {
public:
    Ref<GameObject> environment;
    Ref<GameObject> survivalLevel;
    Ref<GameObject> vSLevel;
    // Development switch: scenery only, no mode set-up.
    bool testingGame = false;

protected:
    void start() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
