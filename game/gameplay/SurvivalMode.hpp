#pragma once
// The survival spawner. Opponents register here when they appear, so the crowd is kept at five.
#include "game/gameplay/ArenaSpawner.hpp"

namespace zen {

class SurvivalMode : public ArenaSpawner {
public:
    static Ref<SurvivalMode> instance;

protected:
    void awake() override { instance = this; }
    void onDestroy() override {
        if (instance.get() == this) instance.reset();
    }
};

}  // namespace zen
