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
    // A bot that stands with its target in reach but no line of fire to it (a wall, a parapet, another
    // body in the way) would fire into cover for the rest of the match. After this long it moves on: to a
    // spot from where it can hit its target, or to another target.
    static constexpr float kBlindSeconds = 3.0f;
    static constexpr float kSightCheckSeconds = 0.2f;  // how often the line of fire is tested
    static constexpr float kPointBlank = 0.8f;
    static constexpr int kFlankTries = 12;
    static constexpr float kFlankArrival = 0.6f;
    static constexpr float kFlankGiveUpSeconds = 12.0f;

    void setTarget(std::string_view name);
    void findNearest();
    void fire();
    void reloadM();
    void setName(std::string_view nm);

    // How many searches the last search ran, itself included.
    int lastSearchCount() const { return searches_; }
    // Seconds of survival play this bot has spent on targets other than the player.
    float neglectedPlayerFor() const { return neglect_; }
    // Whether a shot from `from` toward `to` would reach it: the first thing on the line is `to` itself
    // (or a part of it), or nothing at all.
    bool lineOfFire(const vec3& from, const Transform& to) const;
    // The bot is walking to a spot from where it can hit its target; `flankSpot` is that spot.
    bool flanking() const { return flanking_; }
    vec3 flankSpot() const { return flankSpot_; }

protected:
    void awake() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void refreshPlayers();
    void drawTracerTo(const vec3& point);
    void spawnBlood(const vec3& point);
    void warnOnce(bool& flag, std::string_view what);
    void keepPlayerInMind();
    void watchLineOfFire(NavMeshAgent* agent);
    void moveOn(NavMeshAgent* agent);
    bool findFiringSpot(NavMeshAgent& agent, const Transform& t, vec3& spot);
    void endFlank();

    int searchDepth_ = 0;
    int searches_ = 0;
    uint64_t playersVersion_ = ~0ull;
    double nextShotTime_ = 0;  // used only without a shoot clip
    float neglect_ = 0;
    float blind_ = 0;
    double nextSightCheck_ = 0;
    bool inSight_ = true;
    bool flanking_ = false;
    vec3 flankSpot_{0};
    float flankTime_ = 0;
    float engageDistance_ = 0;           // the agent's stopping distance, kept while a flank borrows it
    Ref<Transform> flankTarget_;
    bool survival_ = false;
    bool warnedNoAgent_ = false;
    bool warnedNoShootClip_ = false;
};

}  // namespace zen
