/*
 * Reads the registries at most once per frame, or again when the number of fighters moves, and
 * raises version_ only when the list differs. Each getter refreshes first, so callers may ask in
 * any order.
 */
#include "game/opponents/FighterRoster.hpp"

#include "game/opponents/zombieAi.hpp"
#include "game/combat/tpEffect.hpp"

namespace zen {

void FighterRoster::refresh() {
    const int64_t frame = world_.time().frameCount();
    const size_t registered = world_.countObjectsOfType<tpEffect>();
    if (frame == frame_ && registered == registered_) return;
    frame_ = frame;
    registered_ = registered;
    // Set before the early return below, so it stays current while the fighters are unchanged.
    zombies_ = world_.findObjectsOfType<zombieAi>().size();

    scratch_ = world_.findObjectsOfType<tpEffect>();
    bool same = scratch_.size() == fighters_.size();
    // Order counts too: the same fighters in another order make a new version.
    for (size_t i = 0; same && i < scratch_.size(); ++i) same = fighters_[i].get() == scratch_[i];
    if (same) return;
    fighters_.assign(scratch_.begin(), scratch_.end());
    ++version_;
}

const std::vector<Ref<tpEffect>>& FighterRoster::fighters() {
    refresh();
    return fighters_;
}

size_t FighterRoster::zombieCount() {
    refresh();
    return zombies_;
}

uint64_t FighterRoster::version() {
    refresh();
    return version_;
}

}  // namespace zen
