/*
 * Loads the panel's toggles from the profile and writes each change back. Initialization has to be
 * called by the panel's owner, as no enable hook does it; it sets the toggles first and then
 * switches the audio objects to match them.
 */
#include "game/menus/Settings.hpp"

#include "engine/render/render_system.hpp"
#include "game/menus/MenuCommon.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

using P = PlayerPrefsManager;

void Settings::Initialization() {
    show(AmbientSound, P::IsFlagSet(P::GetAmbientSound()));
    show(amplifyColor, P::IsFlagSet(P::GetAmbientColor()));
    show(AmbientMusic, P::IsFlagSet(P::GetAmbientMusic()));

    // A stored value that matches no toggle leaves the group as it is.
    switch (P::GetResolution()) {
        case kLowRes: show(lowResToggle, true); break;
        case kMedRes: show(medResToggle, true); break;
        case kHighRes: show(highResToggle, true); break;
        default: break;
    }
    switch (P::GetQuality()) {
        case kLowQuality: show(lowQualityToggle, true); break;
        case kMidQuality: show(midQualityToggle, true); break;
        case kHighQuality: show(highQualityToggle, true); break;
        default: break;
    }
    ApplySound();
    ApplyMusic();
}

// Reads the toggle rather than the profile, so the toggle must already hold the stored value. A
// missing toggle counts as off and deactivates the source's whole object.
void Settings::ApplySound() {
    if (buttonAudioSource) buttonAudioSource->gameObject().setActive(isOn(AmbientSound));
}

void Settings::ApplyMusic() {
    if (bgMusicAudioSource) bgMusicAudioSource->gameObject().setActive(isOn(AmbientMusic));
}

void Settings::Set_AmbientSound() {
    P::SetAmbientSound(isOn(AmbientSound) ? P::FlagYes : P::FlagNo);
    ApplySound();
    menus::playClick(buttonAudioSource);  // silent when sound was just switched off
}

void Settings::Set_AmbientMusic() {
    P::SetAmbientMusic(isOn(AmbientMusic) ? P::FlagYes : P::FlagNo);
    ApplyMusic();
    menus::playClick(buttonAudioSource);
}

void Settings::Set_AmplifyColor() {
    P::SetAmbientColor(isOn(amplifyColor) ? P::FlagYes : P::FlagNo);
    menus::playClick(buttonAudioSource);
}

// Takes effect at once through the render system, besides being stored.
void Settings::SetQualityLevel(int id) {
    menus::playClick(buttonAudioSource);
    P::SetQuality(id);
    RenderSystem::of(world()).quality().setQualityLevel(id, false);
}

// Only stores the value. An id other than kLowRes, kMedRes or kHighRes would select no toggle the
// next time Initialization runs.
void Settings::SetResolution(int id) {
    menus::playClick(buttonAudioSource);
    P::SetResolution(id);
}

}  // namespace zen
