#pragma once
// The effects of a fight, made from soft cards in code: muzzle flashes (the player's on the weapon layer,
// a small one behind a silencer, the bots'), the impact of a round (sparks or dust by surface), a quick
// spray of blood, the look of an explosion and the bullet hole a round leaves. Flashes, sparks and fire
// add their light to the picture; dust, smoke and blood are blended over it. Each is made once and lent
// by the scene's effect pool, so a firefight builds nothing once the pool has grown.
#include "engine/core/prefab.hpp"

namespace zen {

struct EffectTemplates {
    // The player's gun (layer 9), with a light that reaches the gun and the walls near it.
    static PrefabRef muzzleFlash();
    static PrefabRef silencedFlash();
    static PrefabRef botMuzzleFlash();
    // Named "GroundHit": sparks on metal, dust tinted for the surface on everything else (SurfaceImpact).
    static PrefabRef impact();
    // Named "BloodHit" and "BotBloodHit", one look: a small dark spray that is gone in a fifth of a second.
    static PrefabRef bloodHit();
    static PrefabRef botBloodHit();
    // Fireball, rising smoke, a shock ring on the ground, flying sparks and a flash of light.
    static PrefabRef explosion();
    static constexpr double kExplosionSeconds = 3.0;
    // A dark mark facing +Y, for BulletHoles.
    static PrefabRef bulletHole();
};

}  // namespace zen
