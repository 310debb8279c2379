#pragma once
// The control settings reaching a match that runs: the settings page stores them, this hands them to the
// parts of the player that play by them.
//
//   applyToPlay(ControlSettings::load(), world);   // after a change made from the pause menu
#include "game/misc/ControlSettings.hpp"

namespace zen {

class World;

// Hands `settings` to everything in the world that plays by them (the look, the aim, the character) and
// to the input devices, for a change made while a match runs. The parts read the profile by themselves
// when they start, so a new match needs no call.
void applyToPlay(const ControlSettings& settings, World& world);

}  // namespace zen
