#include "game/weapons/explosionDmg.hpp"

#include "engine/physics/physics.hpp"
#include "game/combat/Damage.hpp"
#include "game/combat/SetName.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/weaponFx.hpp"

namespace zen {

void explosionDmg::awake() {
    // Level whatever the round's heading: the shock ring lies on the ground and the smoke rises.
    if (look) weaponFx::spawnTimed(world(), look, transform().position(), math::identity, lookSeconds);
    AreaDamageEnemies(transform().position(), rd, dmg);
}

void explosionDmg::AreaDamageEnemies(const vec3& location, float radius, float damage) {
    if (!(radius > 0)) {
        log::warn("explosionDmg '{}': blast radius {} is not positive; no blast", gameObject().name(), radius);
        return;
    }
    const std::string attacker = PlayerPrefsManager::GetPlayerName();
    SetName* sName = getComponent<SetName>();
    Random& rng = world().random();
    const vec3 centre = transform().position();

    for (Collider* col : Physics::overlapSphere(world(), location, radius)) {
        GameObject& obj = col->gameObject();
        const vec3 at = obj.transform().position();
        const float d = glm::distance(location, at);
        // A collider that reaches in from an origin outside the sphere takes nothing rather than being
        // healed by a negative amount.
        const int amount = std::max(0, static_cast<int>(damage * (1.0f - d / radius)));

        if (Damageable* body = Damageable::inParent(obj, Damageable::Kind::Opponent)) {
            // Every collider of a soldier counts; of a zombie only its main body, not its limbs.
            const Damageable* own = Damageable::on(obj, Damageable::Kind::Opponent);
            const bool counts = body->gameObject().getComponent<tpEffect>() != nullptr || (own && own->isZombie());
            if (counts) {
                Hit blast;
                blast.amount = amount;
                blast.attackerName = attacker;
                blast.attacker = owner;
                blast.attackerTag = sName;
                blast.collider = col;
                blast.zone = col->name();
                blast.point = at;
                blast.direction = math::normalizeSafe(at - location);
                body->takeHit(blast);
            }
        }

        if (auto* rb = obj.getComponent<Rigidbody>()) {
            // Random scatter whose strength falls off towards the edge of the blast and lifts or leaves
            // level, so bodies near the centre are thrown up and away.
            const float falloff = std::max(0.0f, radius - glm::distance(centre, at));
            const int a = rng.range(0, 7);
            const int b = rng.range(-7, 7);
            const int c = rng.range(-7, 7);
            rb->addForce(math::up * force * static_cast<float>(a) * falloff);
            rb->addForce(math::forward * force * static_cast<float>(b) * falloff);
            rb->addForce(math::right * force * static_cast<float>(c) * falloff);
        }
    }
}

}  // namespace zen
