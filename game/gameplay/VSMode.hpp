#pragma once
// The versus spawner. Opponents do not register, so every death is replaced by one newcomer.
#include "game/gameplay/ArenaSpawner.hpp"

namespace zen {

class VSMode : public ArenaSpawner {
public:
    static Ref<VSMode> instance;

protected:
    void awake() override;
    void onDestroy() override {
        if (instance.get() == this) instance.reset();
    }

private:
    EventHub::Subscription onDied_;
};

}  // namespace zen
