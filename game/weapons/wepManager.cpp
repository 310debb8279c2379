/*
 * Manages a character's weapon rig: which of primary and secondary is out, the knife, grenades and
 * pickups. curIsPrim remembers the chosen slot, so update can hide both weapons while a knife or
 * throw clip plays on knifeAm and bring the right one back afterwards. A throw runs in two stages:
 * throwGrenade starts the clip and the countdown, and a later update calls spawnNade to release
 * the grenade. Changing slots goes through choosePrim or chooseSec, which cancel the other
 * weapon's reload before hiding it.
 */
#include "game/weapons/wepManager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/physics/physics.hpp"
#include "game/combat/Damage.hpp"
#include "game/combat/camRecoil.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/gunScript.hpp"
#include "game/weapons/projectile.hpp"
#include "game/weapons/projectileLauncher.hpp"
#include "game/weapons/weaponFx.hpp"

namespace zen {

namespace {

// Gun and launcher share the reload fields the rig touches.
template <class W>
void undoReload(W& w) {
    // Reloading fills ammo at once, so undoing it restores the count saved in oldAmmo: a launcher
    // that went from 2 rounds to 6 returns to 2 and regains its magazine. Ending the reload clip
    // matters too, because the launcher's onDisable would otherwise see it playing, empty the clip
    // and add a second magazine.
    if (!w.anim || !w.reload || !w.anim->isPlaying(w.reload->name)) return;
    w.ammo = w.oldAmmo;
    w.magazines += 1;
    // Playing the shot clip ends the reload animation.
    if (w.shoot) w.anim->play(w.shoot->name);
    else w.anim->stop(w.reload->name);
}

}  // namespace

void wepManager::awake() {
    int index = PlayerPrefsManager::GetCurrentlySelectedGun();
    if (primaries.empty()) {
        log::error("wepManager '{}': no primary weapons", gameObject().name());
    } else {
        // The stored selection may not fit this rig's list, so it is checked before it is used as
        // an index.
        if (index < 0 || index >= static_cast<int>(primaries.size())) {
            log::warn("wepManager '{}': selected gun {} is not one of the {} primaries; using 0",
                      gameObject().name(), index, primaries.size());
            index = 0;
        }
        primary = primaries[static_cast<size_t>(index)];
        // Only the chosen primary may be out; a rig authored with several active would fire them all.
        for (const auto& weapon : primaries)
            if (weapon && weapon != primary) weapon->setActive(false);
    }
    choosePrim();
}

void wepManager::setActive(const Ref<GameObject>& obj, bool on) {
    if (obj) obj->setActive(on);
}

void wepManager::cancelReload(GameObject* weapon) {
    // Only the weapon being put away can be mid-reload; an inactive one already gave its magazine back.
    if (!weapon || !weapon->activeInHierarchy()) return;
    if (auto* gun = weapon->getComponent<gunScript>()) undoReload(*gun);
    if (auto* launcher = weapon->getComponent<projectileLauncher>()) undoReload(*launcher);
}

void wepManager::choosePrim() {
    curIsPrim = true;
    // Has to come before the secondary is hidden, since cancelReload ignores an inactive weapon.
    cancelReload(secondary.get());
    setActive(primary, true);
    setActive(secondary, false);
}

void wepManager::chooseSec() {
    curIsPrim = false;
    cancelReload(primary.get());
    setActive(primary, false);
    setActive(secondary, true);
}

void wepManager::update() {
    const Input& in = world().input();
    const bool frozen = weaponFx::playFrozen(world());
    if (!frozen && in.getKeyUp(Key::Alpha1)) choosePrim();
    if (!frozen && in.getKeyUp(Key::Alpha2)) chooseSec();

    // Runs ahead of the input below, so a throw begun in this frame starts counting down in the
    // next.
    gTime -= world().time().deltaTime();
    // The grenade leaves the hand in the first frame that reaches the release window, however long the
    // frame: a frame of 1/30 s can carry the countdown past the whole window, and the throw would be lost.
    if (throwPending_ && gTime <= kReleaseWindow) spawnNade();

    // Only movement counts, not its direction: scrolling either way swaps the two slots.
    if (!frozen && in.getAxis("Mouse ScrollWheel") != 0) {
        if (primary && primary->activeInHierarchy())
            chooseSec();
        else
            choosePrim();
    }
    if (!frozen && in.getKeyDown(Key::F)) meleeAttack();
    if (!frozen && in.getKeyUp(Key::G)) throwGrenade();

    // Hides the weapons directly and leaves curIsPrim alone, so the slot to return to is still
    // known when the clip ends.
    if (knifeAm && knifeAm->isPlaying()) {
        setActive(primary, false);
        setActive(secondary, false);
    } else {
        const bool primaryOff = !primary || !primary->activeSelf();
        const bool secondaryOff = !secondary || !secondary->activeSelf();
        // A missing weapon counts as off. With both slots filled one is normally off, so the
        // choice is reapplied each frame, and this is what brings the weapon back after a knife or
        // throw clip.
        if (primaryOff || secondaryOff) {
            if (curIsPrim)
                choosePrim();
            else
                chooseSec();
        }
    }
}

void wepManager::meleeAttack() {
    // Swipe and throw share knifeAm, so neither can start while the other's clip is still playing.
    if (!knifeAm || !knifeSwipe || knifeAm->isPlaying()) return;
    knifeAm->play(knifeSwipe->name);
    if (recoilScript) recoilScript->StartRecoil(knifeRecoil, -5, 5);
    playOnCharacter(swingSFX);

    const auto hit = Physics::raycast(world(), transform().position(), transform().forward(), knifeRange, hitMask);
    if (!hit || !hit->gameObject) return;
    GameObject& target = *hit->gameObject;
    const bool soldier = target.getComponentInParent<tpEffect>() != nullptr;
    bool zombie = false;
    // The collider struck may sit on a child object, so the search climbs until an ancestor
    // reports a zombie or the root is passed.
    for (const Transform* t = &target.transform(); t && !zombie; t = t->parent()) {
        const Damageable* own = Damageable::on(t->gameObject(), Damageable::Kind::Opponent);
        zombie = own && own->isZombie();
    }
    // Anything else ends here with just the swing sound: no blood, damage or hit sound.
    if (!soldier && !zombie) return;

    weaponFx::spawnTimed(world(), bloodHit, hit->point, math::identity, kEffectSeconds);
    // A knife hit on an opponent hurts it like any other weapon and is heard.
    if (Damageable* body = Damageable::inParent(target, Damageable::Kind::Opponent)) {
        body->takeHit(Hit::alongRay(*hit, transform().forward(), knifeDmg, PlayerPrefsManager::GetPlayerName(),
                                    &holderOf(gameObject())));
    }
    playOnCharacter(knifeSound);
}

void wepManager::playOnCharacter(const AudioClipRef& clip) {
    if (!clip) return;
    if (auto* source = getComponentInParent<AudioSource>())
        source->playOneShot(clip);
    else
        log::debug("wepManager '{}': no audio source for '{}'", gameObject().name(), clip->name());
}

void wepManager::throwGrenade() {
    // Everything the throw needs is checked before any state changes, so a refused throw leaves no
    // countdown or recoil behind.
    if (grenadeAmmo <= 0 || !knifeAm || !grenadeThrow || !throwPosition || !grenade || knifeAm->isPlaying())
        return;
    gTime = throwDelay;
    throwPending_ = true;
    if (recoilScript) recoilScript->StartRecoil(knifeRecoil, 5, 5);
    knifeAm->play(grenadeThrow->name);
}

void wepManager::spawnNade() {
    gTime = 0;
    // Cleared before the check below, so a release that fails is not tried again every frame. It
    // also costs no grenade, as the count drops only after one has been spawned.
    throwPending_ = false;
    if (recoilScript) recoilScript->StartRecoil(knifeRecoil, -7, 10);
    // The throw point or the template may have gone while the grenade was in the hand.
    if (!throwPosition || !grenade) {
        log::warn("wepManager '{}': grenade released without a throw point or template", gameObject().name());
        return;
    }
    GameObject& nade = world().instantiate(*grenade, throwPosition->position(), throwPosition->rotation());
    for (projectile* round : nade.getComponentsInChildren<projectile>(true)) round->owner = &holderOf(gameObject());
    if (auto* rb = nade.getComponentInChildren<Rigidbody>(true))
        rb->addForce(transform().forward() * grenadeSpeed, ForceMode::Impulse);
    else
        log::warn("wepManager '{}': grenade template '{}' has no rigid body", gameObject().name(), grenade->name);
    grenadeAmmo -= 1;
    playOnCharacter(throwSFX);
}

// Picking up the weapon already held as primary adds magazines, while a different one becomes the
// primary without a refill. A name that matches nothing leaves the primary as it was.
void wepManager::pickup(std::string_view nme) {
    for (const auto& weapon : primaries) {
        if (!weapon) continue;
        if (weapon->name() != nme) {
            weapon->setActive(false);
        } else if (weapon != primary) {
            primary = weapon;
        } else if (auto* launcher = weapon->getComponent<projectileLauncher>()) {
            launcher->magazines += kLauncherRefill;
        } else if (auto* gun = weapon->getComponent<gunScript>()) {
            gun->magazines += kGunRefill;
        }
    }
    // Needed even when the primary did not change, because the loop may have switched it off; it
    // also brings the primary out if the secondary was in hand.
    choosePrim();
}

}  // namespace zen
