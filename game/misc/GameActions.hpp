#pragma once
// The player's actions. What each one presses, and on which key, pad control or touch button, is the
// binding table in content/input; the game reads the keys, buttons and axes they produce, and names an
// action where it talks to a device about it (the touch layout, a button lit while aiming).
#include "engine/input/bindings.hpp"

namespace zen {

enum class GameAction {
    // The touch buttons, in the order of the default layout's list.
    Fire,
    Jump,
    Reload,
    Crouch,
    Knife,
    Grenade,
    SwitchWeapon,  // each press takes the other of the first two weapons
    Use,
    Pause,
    Aim,
    // The pad's other controls.
    Weapon1,
    Weapon2,
    NextWeapon,    // a scroll notch
    Sprint,
    Menu,          // pauses as well, from the pad's back button
    GyroHold,      // gyro aim while held, when the player chose that
    // The two sticks.
    Move,
    Look,
};

}  // namespace zen
