#pragma once
// The profile backup commands of the zentra binary (--export-profile, --import-profile). They run in
// place of the game: no window, no world, no store opened on the profile.
#include "app/options.hpp"

namespace zen::app {

// True when the options ask for a profile command rather than a game.
bool wantsProfileCommand(const Options& options);

// Runs it and returns the exit status: 0 with one line on standard output saying what was written and
// what was kept aside; 2 with a message on standard error when the file given is missing, damaged or not
// a profile, or a path cannot be used; 1 when a sound file could not be copied (disk full, the profile
// in use by a running game). Nothing is changed unless the status is 0.
int runProfileCommand(const Options& options);

}  // namespace zen::app
