#pragma once
// A computer-controlled soldier: picks another fighter, walks to it over the nav mesh, and within its
// stopping distance stands, faces it and fires hitscan shots from a clip, reloading when it runs dry.
// It turns on whoever hurts it (dummyAi calls setTarget) and on fighters that walk into its trigger.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/nav/nav_mesh_agent.hpp"

namespace zen {

class tpEffect;

class botAi : public Component {
public:
    Ref<NavMeshAgent> nma;  // its stopping distance is also the firing distance
    Ref<Transform> target;
    std::vector<Ref<tpEffect>> players;  // every fighter, refreshed each frame and at each search
    Ref<Animation> am;
    AnimationClipRef walk, idle, shoot, reload;
    int clipSize = 30;
    int ammo = 30;
    int lowDamage = 5;
    int maxDamage = 15;  // exclusive
    AudioClipRef shootSFX;
    float closestDistance = std::numeric_limits<float>::infinity();
    float range = 150;
    AudioClipRef reloadSFX;
    PrefabRef blood;
    bool drawTracer = true;
    Ref<tpEffect> tpEff;
    size_t zombies = 0;  // zombies in the scene, refreshed every frame; only their number matters
    float innaccuracy = 0.2f;

    static constexpr float kTracerSeconds = 0.05f;
    static constexpr float kBloodSeconds = 3.0f;
    // Without a shoot clip to time them, shots are spaced by this much instead of one per frame.
    static constexpr float kFallbackShotSeconds = 0.15f;
    // setTarget and findNearest call each other; fighters sharing a name could make that endless.
    static constexpr int kMaxSearchDepth = 4;
    static constexpr int kMaxNestedSearches = 16;  // within one search, however it fans out
    // Survival is the player's fight. The nearest-fighter rule lets soldiers duel each other for good: a
    // crowd stacked on one spawn point aims at itself from inside, and a player out of ammo provokes
    // nobody. A soldier that has had someone else in its sights this long turns on the player.
    static constexpr float kPlayerNeglectSeconds = 6.0f;

    void setTarget(std::string_view name);
    void findNearest();
    void fire();
    void reloadM();
    void setName(std::string_view nm);

    // How many searches the last search ran, itself included.
    int lastSearchCount() const { return searches_; }
    // Seconds of survival play this bot has spent on targets other than the player.
    float neglectedPlayerFor() const { return neglect_; }

protected:
    void awake() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void refreshPlayers();
    void drawTracerTo(const vec3& point);
    void warnOnce(bool& flag, std::string_view what);
    void keepPlayerInMind();

    int searchDepth_ = 0;
    int searches_ = 0;
    uint64_t playersVersion_ = ~0ull;
    double nextShotTime_ = 0;  // used only without a shoot clip
    float neglect_ = 0;
    bool survival_ = false;
    bool warnedNoAgent_ = false;
    bool warnedNoShootClip_ = false;
};

}  // namespace zen
