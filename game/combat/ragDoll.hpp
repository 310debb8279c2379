#pragma once
// On a ragdoll template that replaces a character at death: a grunt when it appears, the player's short
// death camera (removed after 3 s) and removal of the whole ragdoll after its life span.
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"

namespace zen {

class ragDoll : public Component {
public:
    Ref<GameObject> fpCam;  // the death camera; inactive in the template, the player's death turns it on
    float lifeSpan = 15;
    std::vector<AudioClipRef> grunts;

    void Die();
    bool isDead() const { return dead; }

    static constexpr double kDeathCameraSeconds = 3.0;

protected:
    void awake() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    bool dead = false;
};

}  // namespace zen
