/*
 * Stores the match's mode beside a weak link to its owner, so a mode whose owner has died gives
 * way to the profile's.
 */
#include "game/combat/MatchMode.hpp"

#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void MatchMode::set(World& world, const Object& owner, int mode) {
    MatchMode& m = world.ensureSystem<MatchMode>();
    m.owner_ = owner.anchor();
    m.mode_ = mode;
}

int MatchMode::of(World& world) {
    if (const MatchMode* m = world.system<MatchMode>())
        if (const auto owner = m->owner_.lock(); owner && owner->alive) return m->mode_;
    return PlayerPrefsManager::GetGameMode();
}

}  // namespace zen
