#pragma once
#include "app/options.hpp"

namespace zen::app {

// Runs the game with these options; returns the process exit status.
int run(const Options& options);

}  // namespace zen::app
