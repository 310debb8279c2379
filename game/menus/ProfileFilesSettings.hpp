#pragma once
// The settings screen's EXPORT and IMPORT buttons: the profile as a file the player keeps, and one brought
// back. Shown only where the platform offers profile files (the browser); a line under them says what
// became of the last export or import.
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class ProfileFilesSettings : public Component {
public:
    Ref<GameObject> exportButton;
    Ref<GameObject> importButton;
    Ref<Text> outcomeText;
    Ref<AudioSource> buttonAudioSource;

    void Export();
    void Import();

protected:
    void onEnable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void showOutcome();
    std::uint64_t shownSerial_ = 0;
};

}  // namespace zen
