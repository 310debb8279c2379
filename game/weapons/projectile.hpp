#pragma once
// A launched round or a thrown grenade: a rigid body that turns into its impact effect at its first
// collision with anything. A blast in the impact effect counts as the hit of whoever fired or threw it.
#include "engine/core/engine.hpp"

namespace zen {

class projectile : public Component {
public:
    PrefabRef impactPrefab;
    // Force along the projectile's own forward axis given once when it is created (0: the thrower moves it).
    float launchForce = 0;
    // Who fired or threw it (set by the launcher or the thrower); the blast's hits come from it.
    Ref<GameObject> owner;

    static constexpr double kImpactSeconds = 3.0;

    void moveFwd(float spd);
    void explode();

    bool exploded() const { return done; }

protected:
    void awake() override;
    void onCollisionEnter(const Collision& collision) override;
    unsigned frameHooks() const override { return 0; }

private:
    bool done = false;
};

}  // namespace zen
