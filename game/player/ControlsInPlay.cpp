#include "game/player/ControlsInPlay.hpp"

#include "engine/core/engine.hpp"
#include "game/player/aimScript.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/mouseLook.hpp"

namespace zen {

void applyToPlay(const ControlSettings& settings, World& world) {
    // A settings change, not a frame: looking the parts up here is cheap enough. Inactive ones too, so a
    // character whose view is switched off for now has the new settings when it comes back.
    for (mouseLook* look : world.findObjectsOfType<mouseLook>(true)) look->applySettings(settings);
    for (aimScript* aim : world.findObjectsOfType<aimScript>(true)) aim->applySettings(settings);
    for (characterControls* cc : world.findObjectsOfType<characterControls>(true)) cc->applySettings(settings);
    settings.applyToInput(world.input());
}

}  // namespace zen
