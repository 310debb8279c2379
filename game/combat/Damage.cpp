/*
 * Builds hits from ray casts and finds who takes or deals them. A weapon fills a Hit, then
 * searches the touched object or its parents for a Damageable of the wanted kind.
 */
#include "game/combat/Damage.hpp"

#include "game/combat/tpEffect.hpp"

namespace zen {

Hit Hit::alongRay(const RaycastHit& ray, const vec3& direction, int amount, std::string attackerName,
                  GameObject* attacker) {
    Hit hit;
    hit.amount = amount;
    hit.attackerName = std::move(attackerName);
    hit.attacker = attacker;
    hit.collider = ray.collider;
    // A ray without a collider gives an empty zone.
    hit.zone = ray.collider ? ray.collider->name() : std::string();
    hit.point = ray.point;
    hit.direction = math::normalizeSafe(direction);
    return hit;
}

Damageable* Damageable::on(const GameObject& object, Kind kind) {
    // No list is built: a shot looks this up for every ray.
    for (const auto& c : object.components()) {
        // A component that is no longer alive may still be listed; it must not take hits.
        if (!c->alive()) continue;
        if (auto* body = dynamic_cast<Damageable*>(c.get()); body && body->kind() == kind) return body;
    }
    return nullptr;
}

Damageable* Damageable::inParent(const GameObject& object, Kind kind) {
    // Starts at the object itself, so the nearest body wins.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Damageable* body = on(t->gameObject(), kind)) return body;
    return nullptr;
}

GameObject& holderOf(GameObject& weapon) {
    if (tpEffect* fighter = weapon.getComponentInParent<tpEffect>()) return fighter->gameObject();
    return weapon;
}

}  // namespace zen
