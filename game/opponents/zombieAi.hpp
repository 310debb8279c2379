#pragma once
// A melee opponent: picks a fighter, walks to it over the nav mesh and strikes it once within reach. It
// also senses fighters that come close and switches to them. Only the player's character is hurt.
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

class zombieAi : public Component {
public:
    Ref<NavMeshAgent> nma;  // its stopping distance is also the strike distance
    Ref<Transform> target;
    std::vector<Ref<tpEffect>> players;
    Ref<Animation> am;
    AnimationClipRef walk, idle, shoot;
    int lowDamage = 5;
    int maxDamage = 15;  // exclusive
    AudioClipRef shootSFX;
    float closestDistance = std::numeric_limits<float>::infinity();
    float findRadius = 10;
    float range = 150;

    static constexpr int kNameRange = 999;  // "Zombie 0" .. "Zombie 998"
    // Random fighters tried when a name resolves to nothing before the target is left as it is.
    static constexpr int kMaxRetries = 8;
    static constexpr float kFallbackStrikeSeconds = 1.0f;

    void setTarget(std::string_view name);
    void findNearest();
    void fire();
    void shootEff();
    void setName(std::string_view nm);

protected:
    void awake() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void refreshPlayers();
    void senseNearby();
    bool otherFighterNear() const;
    const std::string* randomFighterName();

    double nextStrikeTime_ = 0;
    uint64_t playersVersion_ = ~0ull;
    bool warnedNoAgent_ = false;
    bool warnedUnresolved_ = false;
};

}  // namespace zen
