/*
 * Plays a click and then shows or hides the object it is given; a null object still clicks but
 * only logs a warning.
 */
#include "game/misc/OnOffManager.hpp"

namespace zen {

void OnOffManager::click() {
    // Without an audio source the click is silent.
    if (AudioSource* source = buttonAudioSource.get()) source->play();
}

void OnOffManager::SetTrue(GameObject* g) {
    click();
    if (!g) {
        log::warn("OnOffManager on '{}': no object to show", gameObject().name());
        return;
    }
    g->setActive(true);
}

void OnOffManager::SetFasle(GameObject* g) {
    click();
    if (!g) {
        log::warn("OnOffManager on '{}': no object to hide", gameObject().name());
        return;
    }
    g->setActive(false);
}

}  // namespace zen
