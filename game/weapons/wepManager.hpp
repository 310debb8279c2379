#pragma once
// The first-person weapon rig: the primary chosen in the profile, a secondary, the knife and the grenade
// stock. Keys 1 and 2 and the scroll wheel switch weapons; F swipes the knife and G throws a grenade that
// leaves the hand throwDelay seconds later. A pickup swaps in (or refills) a primary.
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"

namespace zen {

class camRecoil;

class wepManager : public Component {
public:
    std::string className = "Infantry";
    std::vector<Ref<GameObject>> primaries;
    Ref<GameObject> secondary;
    Ref<Animation> knifeAm;
    AnimationClipRef knifeSwipe;
    AnimationClipRef grenadeThrow;
    int knifeDmg = 200;
    float knifeRange = 3;
    Ref<Transform> throwPosition;
    float grenadeSpeed = 200;
    PrefabRef grenade;
    float throwDelay = 0.5f;
    float knifeRecoil = -0.2f;
    Ref<camRecoil> recoilScript;
    PrefabRef bloodHit;
    AudioClipRef knifeSound;  // a knife hit on an opponent
    AudioClipRef swingSFX;    // every swipe, hit or miss
    AudioClipRef throwSFX;    // a grenade leaving the hand
    int grenadeAmmo = 3;
    // Layers the knife reaches; the characters' movement capsules (layer 2) are left out like the guns do.
    uint32_t hitMask = ~(1u << 2);

    static constexpr float kReleaseWindow = 0.03f;
    static constexpr double kEffectSeconds = 5.0;
    static constexpr int kGunRefill = 5;
    static constexpr int kLauncherRefill = 3;

    void choosePrim();
    void chooseSec();
    void meleeAttack();
    void throwGrenade();
    void spawnNade();
    void pickup(std::string_view nme);

    GameObject* currentPrimary() const { return primary.get(); }
    bool primarySelected() const { return curIsPrim; }
    float grenadeCountdown() const { return gTime; }
    bool grenadeInHand() const { return throwPending_; }

protected:
    void awake() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void cancelReload(GameObject* weapon);
    static void setActive(const Ref<GameObject>& obj, bool on);
    void playOnCharacter(const AudioClipRef& clip);

    Ref<GameObject> primary;
    float gTime = 0;
    bool throwPending_ = false;  // a throw started and its grenade not yet released
    bool curIsPrim = true;
};

}  // namespace zen
