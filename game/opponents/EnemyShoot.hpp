#pragma once
// A scripted shooter of the story levels. A police shooter fires on a fixed rhythm: a muzzle effect, a
// shot sound, and each shot lowers the bar of its opponent. Any other shooter never fires.
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class EnemyShoot : public Component {
public:
    Ref<Transform> MuzzlePoint;
    PrefabRef ShootFX;
    AudioClipRef SoundShoot;
    Ref<AudioSource> Audio;
    bool isPolice = false;
    Ref<Slider> opponent;
    float damageToPolice = 0.2f;

    static constexpr double kFirstShotSeconds = 1.5;
    static constexpr float kMinInterval = 1.0f;
    static constexpr float kMaxInterval = 2.0f;
    static constexpr double kEffectSeconds = 2.0;
    static constexpr float kEmptyTolerance = 1e-4f;  // of the slider's range

    void Shoot();

    // The rhythm drawn at start; 0 before a police shooter starts or for any other shooter.
    float interval() const { return interval_; }

protected:
    void start() override;
    unsigned frameHooks() const override { return 0; }

private:
    float interval_ = 0;
};

}  // namespace zen
