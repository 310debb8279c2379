#pragma once
// A first-person firearm: reads fire and reload, keeps the magazine and the spare magazines, casts the
// shot rays (one aimed ray with spread, or one per pellet) and makes the shot's feedback. The weapon
// manager activates one gun at a time; a gun acts only while its object is active.
#include <cstdint>
#include <vector>

#include "engine/anim/animation.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class camRecoil;
class tpEffect;
struct RaycastHit;

class gunScript : public Component {
public:
    int clipSize = 6;
    TextureRef hitMarker;
    Ref<Animation> anim;
    AnimationClipRef shoot;
    AnimationClipRef reload;
    AnimationClipRef draw;
    int ammo = 6;
    int oldAmmo = 0;
    int maxDamage = 50;
    int lowDamage = 30;
    bool singleShot = false;
    float rateOfFire = 0.1f;
    float range = 1500;
    float recoilAmnt = 0.2f;
    float recoilShake = 5;
    float recoilSpeed = 5;
    Ref<Transform> forward;
    float accuracy = 0.3f;
    Ref<camRecoil> recoilScript;
    std::vector<Ref<Transform>> pelletSpawns;
    PrefabRef groundHit;
    PrefabRef bloodHit;
    Ref<Transform> muzzle;
    PrefabRef muzzleFlash;
    AudioClipRef shootSFX;
    AudioClipRef reloadSFX;
    int magazines = 10;
    bool useLegacyGUI = false;
    Ref<Text> curAmmoUI;
    Ref<Text> magazinesUI;
    bool drawTracer = true;
    // Heard on the gun's own audio source: bringing it up, and pulling the trigger with nothing left.
    AudioClipRef drawSFX;
    AudioClipRef emptySFX;
    // Heard with the hit marker, once per frame that shows it anew: the pellets of one shotgun blast tick once.
    AudioClipRef hitSFX;
    // Layers the shot rays can hit. Layer 2 holds the characters' movement capsules, which shots pass
    // through to reach the hit zones inside.
    uint32_t hitMask = ~(1u << 2);

    static constexpr float kTracerSeconds = 0.05f;
    static constexpr float kPelletTracerSeconds = 0.02f;
    static constexpr double kEffectSeconds = 5.0;
    static constexpr double kMuzzleFlashSeconds = 1.0;

    void Fire();
    void FireSingle();
    void rel();
    void setLayer();

    // Remaining hit-marker time; also its opacity.
    float hitMarkerOpacity() const { return killCool; }
    float coolDownLeft() const { return coolDown; }
    tpEffect* thirdPerson() const { return tpEff.get(); }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onGUI() override;
    unsigned frameHooks() const override { return kUpdate | kGui; }

private:
    bool clipPlaying(const AnimationClipRef& clip) const;
    void play(const AnimationClipRef& clip);
    void shotFeedback(bool recoilFirst);
    void castAimed();
    void castPellets(bool tracers, bool logHits);
    void resolveHit(const RaycastHit& hit, const vec3& direction);
    void playOwn(const AudioClipRef& clip);
    void showHitMarker();

    float coolDown = 0;
    float killCool = 0;
    float hitMarkerTime = 1;
    Ref<tpEffect> tpEff;
    int64_t hitSoundFrame_ = -1;
};

}  // namespace zen
