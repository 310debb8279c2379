#pragma once
// The survival spawner. Opponents register here when they appear, so the crowd is kept at five.
#include "game/gameplay/ArenaSpawner.hpp"

namespace zen {

class SurvivalMode : public ArenaSpawner {
public:
    static Ref<SurvivalMode> instance;

protected:
    void awake() override;
    void onDestroy() override {
        if (instance.get() == this) instance.reset();
    }

private:
    EventHub::Subscription onAppeared_, onDied_;
};

}  // namespace zen
