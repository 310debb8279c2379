/*
 * Adds speed times frame time to a travelled distance and plays a footstep when it reaches a
 * stride. An active controller supplies the speed and also the jump and landing sounds; only
 * without one is the navigation agent asked. The distance, air time and clip index carry over
 * between frames.
 */
#include "game/player/stepSounds.hpp"

#include "engine/audio/audio.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "game/player/characterControls.hpp"

namespace zen {

void stepSounds::play(const AudioClipRef& clip, float volume) {
    if (!clip) return;
    if (auto* source = getComponent<AudioSource>()) source->playOneShot(clip, volume);
}

void stepSounds::update() {
    const float dt = world().time().deltaTime();
    float speed = 0;
    if (auto* cc = getComponent<characterControls>(); cc && cc->isActiveAndEnabled()) {
        const bool grounded = cc->isGrounded();
        if (grounded && cc->canJump && world().input().getButtonDown("Jump")) play(jumpSFX, 1.0f);
        if (!grounded) {
            airTime_ += dt;
        } else {
            if (airTime_ >= minAirTime) play(landSFX, 1.0f);
            airTime_ = 0;
            speed = glm::length(cc->targetVelocity());
        }
    } else if (auto* agent = getComponent<NavMeshAgent>(); agent && agent->isActiveAndEnabled()) {
        speed = glm::length(agent->velocity());
    }

    if (speed < minSpeed || steps.empty()) {
        // The first step of a new walk falls half a stride in, not at once and not a whole stride late.
        travelled_ = stride * 0.5f;
        return;
    }
    travelled_ += speed * dt;
    if (travelled_ < stride) return;
    // The overshoot carries on: 1.7 with a stride of 1.6 leaves 0.1 for the next step.
    travelled_ -= stride;
    play(steps[next_++ % steps.size()], stepVolume);
    ++stepsPlayed_;
}

}  // namespace zen
