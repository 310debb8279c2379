#pragma once
// Shows a random preview camera until play starts, announces the level to the game state controller,
// and has the mode's spawner bring in the player when the objective is confirmed.
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class SurvivalMode;
class VSMode;

class LevelManager : public Component {
public:
    std::vector<Ref<GameObject>> cameras;
    Ref<SurvivalMode> survivalMode;
    Ref<VSMode> vsMode;

    // Play starts: the preview camera goes off and the player is spawned.
    void CutSceneCompleted();

    GameObject* previewCamera() const { return cam.get(); }

protected:
    void start() override;
    unsigned frameHooks() const override { return 0; }

private:
    Ref<GameObject> cam;
};

}  // namespace zen
