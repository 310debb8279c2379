#pragma once
// The third-person side of a soldier-type character (the player's and every soldier bot's): shot and
// reload sounds, the bot's muzzle flash, the body's reload clips and the visible weapon model. Carrying
// it is what makes an object a fighter that bots and zombies can pick as a target.
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"

namespace zen {

class tpEffect : public Component {
public:
    Ref<Transform> muzzle;
    PrefabRef muzzleFlash;
    std::vector<AudioClipRef> gunSFX;  // chosen by clip name
    bool bot = false;
    std::vector<Ref<GameObject>> tpWeps;
    AnimationClipRef idleReload;       // empty: no body reload handling
    AnimationClipRef walkingReload;
    Ref<Animation> am;

    void shootEff(std::string_view gunShot);
    void reload(std::string_view rel);
    void updateModel(std::string_view nm);

    static constexpr double kMuzzleFlashSeconds = 1.0;
    static constexpr float kMovingSpeed = 0.1f;

protected:
    unsigned frameHooks() const override { return 0; }

private:
    void playSound(std::string_view clipName);
    float bodySpeed() const;

    // Kept with the record; nothing reads them.
    vec3 correctPlayerPos{0};
    quat correctPlayerRot{0, 0, 0, 0};
};

}  // namespace zen
