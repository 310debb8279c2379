#pragma once
// What a collider is made of, as far as a bullet striking it can tell: metal throws sparks, the rest puff
// dust of their own colour, and a body shows blood. The map builder puts one on every collider from the
// look of its material; a collider without one is concrete.
#include "engine/core/engine.hpp"

namespace zen {

class Collider;

enum class SurfaceKind { Concrete, Metal, Sand, Dirt, Wood, Flesh };

class HitSurface : public Component {
public:
    SurfaceKind kind = SurfaceKind::Concrete;

    // The kind of what `collider` belongs to: its own or an ancestor's HitSurface, flesh for a fighter's body
    // (anything damageable), concrete otherwise (and for no collider).
    static SurfaceKind of(const Collider* collider);

protected:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
