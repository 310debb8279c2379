#pragma once
// One way for every hit: whatever hurts a fighter (a shot, a blast, a knife, a zombie's strike) fills in a
// Hit and hands it to the Damageable on the body it touched. The player's character and the opponents each
// take it by their own rules (hit zones, who gets the kill); the weapons only find the body.
#include <string>

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/collision.hpp"

namespace zen {

class SetName;

struct Hit {
    int amount = 0;  // whole hit points, before a head hit's multiplier
    // Who the damage message names: the attacker's object name, or for the player's weapons the profile's
    // player name. Kills are credited and opponents turn on their attacker by this name.
    std::string attackerName;
    Ref<GameObject> attacker;  // the attacker's object, when there is one; it may be gone by the time it is read
    Ref<SetName> attackerTag;  // the attacker's name tag, when the sender has one
    Ref<Collider> collider;    // what was touched, when a collider was
    std::string zone;          // that collider's name: a head hit is told by it
    vec3 point{0};
    vec3 direction{0};  // the way the hit travelled, unit length (zero when unknown)

    // A hit of `amount` where a ray cast along `direction` touched, by `attacker` under `attackerName`.
    static Hit alongRay(const RaycastHit& ray, const vec3& direction, int amount, std::string attackerName,
                        GameObject* attacker);
};

// A body that takes hits. The player's character and every computer opponent are one; a weapon looks the
// body up on the object it touched (or up its parents) and never needs the class behind it.
class Damageable : public Component {
public:
    enum class Kind {
        Character,  // the player's character: hurt by the bots and the zombies
        Opponent,   // a soldier bot or a zombie: hurt by the player's weapons and by the bots
    };

    virtual void takeHit(const Hit& hit) = 0;
    virtual Kind kind() const = 0;
    // A zombie's body: a blast hurts it only through the collider of this object, not its limbs, and the
    // knife cuts it though it is no fighter.
    virtual bool isZombie() const { return false; }

    // The body of that kind on exactly this object, or null.
    static Damageable* on(const GameObject& object, Kind kind);
    // The body of that kind on the object or its nearest ancestor that has one (inactive ones included).
    static Damageable* inParent(const GameObject& object, Kind kind);
};

// The object a weapon's hits come from: the fighter that holds it (the object with the third-person
// effects above it), else the weapon's own object.
GameObject& holderOf(GameObject& weapon);

}  // namespace zen
