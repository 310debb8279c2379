#pragma once
// On a barrel attachment: swaps the gun's shot sound and muzzle flash for silenced ones.
#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"

namespace zen {

class gunScript;

// Hiding the attachment does not undo the swap.
class silencerScript : public Component {
public:
    Ref<gunScript> weapon;
    AudioClipRef silencedGunshot;
    PrefabRef silencedMuzzleFlash;

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
