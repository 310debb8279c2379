/*
 * Each fixed step picks a clip from the body's speed, stance and inputs and cross-fades to it, or
 * leaves the playing one alone. Crouching is tried first, then a reload already playing, then
 * idle, walk or sprint. The rendered-frame update only latches the release of Left Shift, which
 * the next fixed step consumes.
 */
#include "game/player/moveAnim.hpp"

#include "game/combat/aimSight.hpp"
#include "game/player/characterControls.hpp"

namespace zen {

namespace {
constexpr int kAimButton = 1;
}

characterControls* moveAnim::controls() const { return rb ? rb->gameObject().getComponent<characterControls>() : nullptr; }

void moveAnim::awake() {
    if (const auto* cc = controls()) sprintMult = cc->sprintMultiplier;
}

void moveAnim::fadeTo(const AnimationClipRef& clip) {
    if (!anim || !clip) return;
    if (!anim->hasClip(clip->name)) {
        if (!warnedMissingClip) log::warn("moveAnim '{}': the player has no clip '{}'", gameObject().name(), clip->name);
        warnedMissingClip = true;
        return;
    }
    anim->crossFade(clip->name);
}

bool moveAnim::playing(const AnimationClipRef& clip) const { return anim && clip && anim->isPlaying(clip->name); }

void moveAnim::update() {
    if (world().input().getKeyUp(Key::LeftShift)) shiftReleased = true;
}

void moveAnim::fixedUpdate() {
    if (!rb || !anim) return;
    const characterControls* cc = controls();
    const Input& in = world().input();
    const float s = glm::length(rb->velocity());
    // The view model's aim knows about toggled aim; without one the button is the aim.
    const aimSight* aim = gameObject().getComponent<aimSight>();
    const bool aimHeld = aim ? aim->isAiming() : in.getMouseButton(kAimButton);
    const bool holdForAim = pauseWalkOnAim && aimHeld;

    if (crouch && cc && cc->body && cc->body->height() != cc->normalHeight) {
        fadeTo(s > kMovingSpeed ? crouchWalk : crouch);
    } else if (reload && (playing(reload) || playing(walkingReload))) {
        // A reload keeps going; only its standing or walking form follows the body.
        if (playing(reload) && s > kMovingSpeed) fadeTo(walkingReload);
        // Between 0 and kMovingSpeed neither swap applies, so at 0.05 the form that is playing
        // stays and the two do not alternate.
        if (playing(walkingReload) && s == 0) fadeTo(reload);
    } else if (reload) {
        // With a reload clip set, sprinting is judged by the controller's curSpeed against speed
        // times sprintMult, not by the key; without a controller it counts as walking.
        if (s <= kMovingSpeed)
            fadeTo(idle);
        else if (!cc || cc->curSpeed < cc->speed * sprintMult) {
            if (!holdForAim) fadeTo(walk);
        } else if (sprint) {
            fadeTo(sprint);
        }
    } else {
        if (s <= kMovingSpeed)
            fadeTo(idle);
        else if (in.getKey(Key::LeftShift)) {
            if (sprint) fadeTo(sprint);
        } else if (!holdForAim) {
            fadeTo(walk);
        }
    }

    if (pauseWalkOnAim && shiftReleased) fadeTo(s > 0 ? walk : idle);
    shiftReleased = false;

    // Moving at 2 with a controller speed of 4 plays the clip at half rate; the zero check keeps
    // the division valid.
    if (walk && cc && cc->speed != 0 && anim->hasClip(walk->name)) anim->setSpeed(walk->name, s / cc->speed);
}

}  // namespace zen
