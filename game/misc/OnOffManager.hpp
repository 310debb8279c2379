#pragma once
// Switch buttons: a button's click shows or hides a panel, with the click sound first.
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"

namespace zen {

class OnOffManager : public Component {
public:
    Ref<AudioSource> buttonAudioSource;

    // Plays the click, then activates `g`.
    void SetTrue(GameObject* g);
    // Plays the click, then deactivates `g`.
    void SetFasle(GameObject* g);

protected:
    unsigned frameHooks() const override { return 0; }

private:
    void click();
};

}  // namespace zen
