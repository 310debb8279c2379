/*
 * Picks the surface a bullet strikes by searching up from the collider, first for a marker and
 * then for a damageable body.
 */
#include "game/combat/HitSurface.hpp"

#include "engine/physics/collider.hpp"
#include "game/combat/Damage.hpp"

namespace zen {

SurfaceKind HitSurface::of(const Collider* collider) {
    if (!collider) return SurfaceKind::Concrete;
    const GameObject& obj = collider->gameObject();
    // A marker on any ancestor outranks flesh.
    if (const auto* own = obj.getComponentInParent<HitSurface>()) return own->kind;
    if (Damageable::inParent(obj, Damageable::Kind::Opponent) || Damageable::inParent(obj, Damageable::Kind::Character))
        return SurfaceKind::Flesh;
    return SurfaceKind::Concrete;
}

}  // namespace zen
