/*
 * Plays a fighter's gun sounds, muzzle flash and reload animations on its body, and shows the
 * weapon model it holds. Shots and reloads both choose between the standing and walking reload by
 * the rigidbody's speed.
 */
#include "game/combat/tpEffect.hpp"

#include "engine/audio/audio.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/misc/ObjectPool.hpp"

namespace zen {

void tpEffect::playSound(std::string_view clipName) {
    AudioSource* source = nullptr;
    bool looked = false;
    // Every clip of that name plays, so a list may layer two sounds under one name.
    for (const auto& clip : gunSFX) {
        if (!clip || clip->name() != clipName) continue;
        // The source is looked up at the first matching clip only, so layered clips share one
        // lookup and one warning.
        if (!looked) {
            source = getComponent<AudioSource>();
            looked = true;
            if (!source) log::warn("tpEffect '{}': no audio source for '{}'", gameObject().name(), clipName);
        }
        if (source) source->playOneShot(clip);
    }
}

float tpEffect::bodySpeed() const {
    const auto* rb = getComponent<Rigidbody>();
    // A fighter without a rigidbody counts as standing still.
    return rb ? glm::length(rb->velocity()) : 0.0f;
}

void tpEffect::shootEff(std::string_view gunShot) {
    // The player's own gun makes its first-person flash; only bots show one on the body.
    if (bot && muzzleFlash && muzzle) {
        GameObject* flash = ObjectPool::spawnTimed(world(), muzzleFlash, muzzle->position(), muzzle->rotation(),
                                                   kMuzzleFlashSeconds);
        // Parented with its world placement kept, so the flash follows the body.
        flash->transform().setParent(&transform(), true);
    }
    playSound(gunShot);
    if (idleReload && am) {
        // A shot only switches a reload already playing: to walking from kMovingSpeed up, back to
        // standing at exactly 0.
        const float speed = bodySpeed();
        if (am->isPlaying(idleReload->name) && speed >= kMovingSpeed && walkingReload)
            am->crossFade(walkingReload->name);
        if (walkingReload && am->isPlaying(walkingReload->name) && speed == 0) am->crossFade(idleReload->name);
    }
}

void tpEffect::reload(std::string_view rel) {
    playSound(rel);
    if (idleReload && am) {
        // Here any speed other than 0 picks the walking reload; without that clip a moving
        // fighter's animation is left alone.
        if (bodySpeed() == 0)
            am->crossFade(idleReload->name);
        else if (walkingReload)
            am->crossFade(walkingReload->name);
    }
}

// A name that matches no model hides them all.
void tpEffect::updateModel(std::string_view nm) {
    for (const auto& wep : tpWeps)
        if (wep) wep->setActive(wep->name() == nm);
}

}  // namespace zen
