#include "game/weapons/projectile.hpp"

#include "engine/physics/rigidbody.hpp"
#include "game/weapons/explosionDmg.hpp"
#include "game/weapons/weaponFx.hpp"

namespace zen {

void projectile::awake() {
    if (launchForce != 0) moveFwd(launchForce);
}

void projectile::moveFwd(float spd) {
    if (auto* rb = getComponent<Rigidbody>())
        rb->addForce(transform().forward() * spd);
    else
        log::warn("projectile '{}': no rigid body to launch", gameObject().name());
}

void projectile::onCollisionEnter(const Collision& /*collision*/) { explode(); }

void projectile::explode() {
    // Several contacts can arrive in the step of the impact; the round goes off once.
    if (done) return;
    done = true;
    {
        // The blast goes off as its effect wakes: it learns whose it is before.
        World::ConstructionScope scope(world());
        GameObject* impact =
            weaponFx::spawnTimed(world(), impactPrefab, transform().position(), transform().rotation(), kImpactSeconds);
        if (impact)
            for (explosionDmg* blast : impact->getComponentsInChildren<explosionDmg>(true)) blast->owner = owner;
    }
    world().destroy(gameObject());
}

}  // namespace zen
