#pragma once
// On an explosion effect: the moment the object is created it damages the opponents inside its sphere,
// falling off linearly from the centre, and throws every rigid body in it about. Explosions credit the
// player and never hurt the player's own character. Its look (fire, smoke, a shock ring) is a separate
// effect it sets off at the same moment, lent by the scene's effect pool.
#include "engine/core/engine.hpp"

namespace zen {

class explosionDmg : public Component {
public:
    float dmg = 120;
    float rd = 10;
    float force = 100;
    // Who set it off (the fighter whose round or grenade it was), when known: its hits come from it.
    Ref<GameObject> owner;
    PrefabRef look;
    double lookSeconds = 3.0;

    void AreaDamageEnemies(const vec3& location, float radius, float damage);

protected:
    void awake() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
