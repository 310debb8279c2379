#pragma once
// The game's binding table: which key, pad control and touch button does each of the player's actions.
#include "engine/input/bindings.hpp"

namespace zen::content {

const InputBindings& inputActions();
// Hands the table to the engine's devices; every start-up (the game, a test run, a tool) calls it once
// before the first scene is built.
void useInputActions();

}  // namespace zen::content
