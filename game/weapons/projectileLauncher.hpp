#pragma once
// A first-person launcher: held and switched like a gun, but each shot spawns a projectile object. The
// shoot clip's length sets the cadence; a reload spends a whole spare clip at once.
#include "engine/anim/animation.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class camRecoil;

class projectileLauncher : public Component {
public:
    int clipSize = 6;
    Ref<Animation> anim;
    AnimationClipRef shoot;
    AnimationClipRef reload;
    AnimationClipRef draw;
    Ref<camRecoil> recoilScript;
    int ammo = 6;
    int oldAmmo = 0;
    PrefabRef projectile;
    Ref<Transform> forward;
    Ref<Transform> muzzle;
    PrefabRef muzzleFlash;
    float recoilAmnt = 0.3f;
    float recoilShake = 13;
    float recoilSpeed = 5;
    int magazines = 3;
    Ref<Text> curAmmoUI;
    Ref<Text> magazinesUI;
    // Heard on the launcher's own audio source.
    AudioClipRef shootSFX;
    AudioClipRef reloadSFX;
    AudioClipRef drawSFX;
    AudioClipRef emptySFX;

    static constexpr double kMuzzleFlashSeconds = 1.0;

    void Fire();
    void rel();
    void setLayer();

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    bool clipPlaying(const AnimationClipRef& clip) const;
    void playOwn(const AudioClipRef& clip);
};

}  // namespace zen
