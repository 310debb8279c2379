#pragma once
// A scripted camera that turns smoothly towards the current point of interest.
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class SCLevel01 : public Component {
public:
    std::vector<Ref<Transform>> lookAtObjects;
    float speed = 10;

    void NextObject(int x) { index = x; }
    int currentIndex() const { return index; }

protected:
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    int index = 0;
};

}  // namespace zen
