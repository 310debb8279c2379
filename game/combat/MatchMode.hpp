#pragma once
// The game mode of the match a world plays (0 survival, 1 versus, anything else neither), for the fighters
// that play by it. The game state controller of the scene fixes it when it wakes and the fighters read it
// here; without a controller it is the profile's.
#include "engine/core/world.hpp"

namespace zen {

class MatchMode : public System {
public:
    static constexpr int kSurvival = 0;
    static constexpr int kVersus = 1;

    explicit MatchMode(World& /*world*/) {}

    // The mode `owner` keeps for its mission, until `owner` is gone or another takes over.
    static void set(World& world, const Object& owner, int mode);
    static int of(World& world);

private:
    std::weak_ptr<Anchor> owner_;
    int mode_ = -1;
};

}  // namespace zen
