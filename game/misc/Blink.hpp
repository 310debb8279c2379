#pragma once
// Blinking graphic. Enabling it does nothing; its flicker routine only waits out its start delay.
#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class Blink : public Component {
public:
    bool defaultState = true;
    AudioClipRef clip;

    // Waits `delayBeforeStart` seconds of game time and ends.
    Routine Flicker(float delayBeforeStart);

protected:
    unsigned frameHooks() const override { return 0; }

private:
    Ref<Graphic> imageToToggle;
    float interval = 1;
    float BeforeStart = 0;
};

}  // namespace zen
