/*
 * Ties toggles to profile values: one call loads them, the setters store them, and private helpers
 * keep the audio objects in step.
 */
#pragma once
// The settings panel: sound, music, colour, quality and resolution, all kept in the profile.
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class Settings : public Component {
public:
    Ref<Toggle> AmbientSound;
    Ref<Toggle> AmbientMusic;
    Ref<Toggle> amplifyColor;
    Ref<Toggle> lowQualityToggle, midQualityToggle, highQualityToggle;
    Ref<Toggle> lowResToggle, medResToggle, highResToggle;
    Ref<AudioSource> buttonAudioSource;
    Ref<AudioSource> bgMusicAudioSource;

    // These numbers are what the profile stores, so changing one leaves profiles with the old
    // number without a matching toggle.
    static constexpr int kLowQuality = 0, kMidQuality = 3, kHighQuality = 5;
    static constexpr int kLowRes = 506, kMedRes = 720, kHighRes = 1080;

    void Initialization();
    void Set_AmbientSound();
    void Set_AmbientMusic();
    void Set_AmplifyColor();
    void SetQualityLevel(int id);
    void SetResolution(int id);

protected:
    unsigned frameHooks() const override { return 0; }

private:
    void ApplySound();
    void ApplyMusic();
    static bool isOn(const Ref<Toggle>& t) { return t && t->isOn(); }
    // Sets the toggle without its change event, so loading the panel does not store the values
    // again or play clicks.
    static void show(const Ref<Toggle>& t, bool on) {
        if (t) t->setIsOnWithoutNotify(on);
    }
};

}  // namespace zen
