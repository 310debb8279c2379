#include "game/opponents/EnemyShoot.hpp"

#include "game/misc/ObjectPool.hpp"

namespace zen {

void EnemyShoot::start() {
    if (!isPolice) return;
    interval_ = world().random().range(kMinInterval, kMaxInterval);
    invokeRepeating("Shoot", [this] { Shoot(); }, kFirstShotSeconds, interval_);
}

void EnemyShoot::Shoot() {
    if (ShootFX) {
        const vec3 at = MuzzlePoint ? MuzzlePoint->position() : transform().position();
        // Lent by the scene's effect pool where it has one, pointing the way the gun does.
        const quat aim = MuzzlePoint ? MuzzlePoint->rotation() : transform().rotation();
        ObjectPool::spawnTimed(world(), ShootFX, at, aim, kEffectSeconds);
        if (Slider* bar = opponent.get()) {
            float next = bar->value() - damageToPolice;
            // Float steps such as 0.2 leave a sliver of bar after the shot that should empty it.
            const float sliver = kEmptyTolerance * (bar->maxValue() - bar->minValue());
            if (next - bar->minValue() <= sliver) next = bar->minValue();
            bar->setValue(next);
        }
    }
    if (Audio && SoundShoot) Audio->playOneShot(SoundShoot);
}

}  // namespace zen
