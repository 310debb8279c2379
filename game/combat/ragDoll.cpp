/*
 * Plays the death sounds and camera on waking, then counts the life span down each frame until the
 * ragdoll is destroyed.
 */
#include "game/combat/ragDoll.hpp"

#include "engine/audio/audio.hpp"

namespace zen {

void ragDoll::awake() {
    if (fpCam) {
        world().destroy(*fpCam, kDeathCameraSeconds);
        // The living character's camera keeps the ears until it is gone; two listeners would fight.
        if (auto* listener = fpCam->getComponent<AudioListener>()) listener->setEnabled(false);
    }
    if (!grunts.empty()) {
        const AudioClipRef& grunt =
            grunts[static_cast<size_t>(world().random().range(0, static_cast<int>(grunts.size())))];
        if (auto* source = getComponent<AudioSource>())
            source->playOneShot(grunt);
        else
            log::warn("ragDoll '{}': no audio source for the grunt", gameObject().name());
    }
}

void ragDoll::update() {
    // The frame that takes lifeSpan below zero only counts; Die runs on the next update. At 0.01
    // left and a 0.02 step, it becomes -0.01 first.
    if (lifeSpan >= 0)
        lifeSpan -= world().time().deltaTime();
    else if (!dead)
        Die();
}

void ragDoll::Die() {
    dead = true;
    world().destroy(gameObject());
}

}  // namespace zen
