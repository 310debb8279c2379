#pragma once
#include "app/options.hpp"

namespace zen::app {

// Runs the game with these options until it ends, in the desktop's own frame loop around Session's
// frame step; returns the process exit status.
int run(const Options& options);

}  // namespace zen::app
