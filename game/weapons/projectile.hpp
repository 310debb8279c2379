#pragma once
// A launched round or a thrown grenade: a rigid body that turns into its impact effect at its first
// collision with anything.
#include "engine/core/engine.hpp"

namespace zen {

class projectile : public Component {
public:
    PrefabRef impactPrefab;
    // Force along the projectile's own forward axis given once when it is created (0: the thrower moves it).
    float launchForce = 0;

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
