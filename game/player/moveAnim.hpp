#pragma once
// On a first-person view model: picks which clip plays (idle, walk, sprint, crouch, crouch-walk, reload,
// walking reload) from the character's speed, stance and inputs, and runs the walk clip at the pace of the
// body. The clip that plays is the only state.
#include "engine/anim/animation.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/rigidbody.hpp"

namespace zen {

class characterControls;

class moveAnim : public Component {
public:
    Ref<Rigidbody> rb;  // the character's body; its object carries the character controller
    Ref<Animation> anim;
    AnimationClipRef walk;
    AnimationClipRef idle;
    AnimationClipRef reload;         // empty: the view model has no reload handling here
    AnimationClipRef walkingReload;
    AnimationClipRef sprint;         // may be empty
    AnimationClipRef crouch;         // empty: no crouch handling
    AnimationClipRef crouchWalk;
    bool pauseWalkOnAim = true;

    static constexpr float kMovingSpeed = 0.1f;

protected:
    void awake() override;
    void update() override;
    void fixedUpdate() override;
    unsigned frameHooks() const override { return kUpdate | kFixedUpdate; }

private:
    void fadeTo(const AnimationClipRef& clip);
    bool playing(const AnimationClipRef& clip) const;
    characterControls* controls() const;

    float sprintMult = 1;
    bool warnedMissingClip = false;
    // Key edges come once per rendered frame; the release is kept until a fixed step has acted on it.
    bool shiftReleased = false;
};

}  // namespace zen
