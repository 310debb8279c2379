/*
 * Takes a held launcher from button press to spawned round. An unfrozen update passes input to
 * Fire and rel, and Fire refuses while the shoot, reload or draw clip plays. A reload books its
 * ammo at once and the animation merely holds back the next shot, which is why onDisable has to
 * undo a reload cut short.
 */
#include "game/weapons/projectileLauncher.hpp"

#include <fmt/format.h>

#include "engine/audio/audio.hpp"
#include "game/combat/Damage.hpp"
#include "game/combat/camRecoil.hpp"
#include "game/weapons/projectile.hpp"
#include "game/weapons/weaponFx.hpp"
#include "game/misc/RenderLayers.hpp"

namespace zen {

void projectileLauncher::awake() {
    ammo = clipSize;
    setLayer();
}

void projectileLauncher::setLayer() { weaponFx::setRendererLayer(gameObject(), kWeaponLayer); }

bool projectileLauncher::clipPlaying(const AnimationClipRef& clip) const {
    return anim && clip && anim->isPlaying(clip->name);
}

void projectileLauncher::onEnable() {
    if (anim && draw) anim->play(draw->name);
    playOwn(drawSFX);
}

void projectileLauncher::playOwn(const AudioClipRef& clip) {
    if (!clip) return;
    if (auto* source = getComponent<AudioSource>()) source->playOneShot(clip);
}

void projectileLauncher::onDisable() {
    // Put away mid-reload (knife, throw): the clip taken comes back and the launcher stays empty, as a
    // gun does; otherwise the reload would finish for free behind the player's back.
    if (!clipPlaying(reload)) return;
    // When wepManager has already cancelled the reload, its clip is no longer playing and this is
    // skipped, so the magazine comes back once.
    ammo = 0;
    magazines += 1;
    anim->stop(reload->name);
}

void projectileLauncher::update() {
    if (!weaponFx::playFrozen(world())) {
        const Input& in = world().input();
        // Tested on the press alone, so holding the button on an empty launcher clicks once.
        if (in.getButtonDown("Fire1") && ammo <= 0 && magazines <= 0) playOwn(emptySFX);
        if (in.getButton("Fire1")) Fire();
        if (in.getKeyUp(Key::R)) rel();
    }
    if (curAmmoUI) curAmmoUI->text = fmt::format("{}/{}", ammo, clipSize);
    if (magazinesUI) magazinesUI->text = fmt::format("/{}", magazines);
}

void projectileLauncher::Fire() {
    if (clipPlaying(shoot) || clipPlaying(reload) || clipPlaying(draw)) return;
    if (ammo <= 0) {
        rel();
        return;
    }
    if (anim && shoot) anim->play(shoot->name);
    ammo -= 1;
    playOwn(shootSFX);
    if (muzzleFlash && muzzle) {
        weaponFx::spawnMuzzleFlash(world(), muzzleFlash, *muzzle, transform(), kMuzzleFlashSeconds);
    }
    if (projectile && forward) {
        GameObject& round = world().instantiate(*projectile, forward->position(), forward->rotation());
        // The round reads its owner when it explodes, so setting it after instantiation is soon
        // enough.
        for (zen::projectile* p : round.getComponentsInChildren<zen::projectile>(true)) p->owner = &holderOf(gameObject());
    }
    else
        log::warn("projectileLauncher '{}': no projectile template or spawn point", gameObject().name());
    if (recoilScript) recoilScript->StartRecoil(recoilAmnt, recoilShake, recoilSpeed);
}

void projectileLauncher::rel() {
    // With clipSize 6, ammo 2 and 3 magazines, a reload leaves oldAmmo 2, ammo 6 and 2 magazines;
    // a second press then stops here because the clip counts as full.
    if (magazines <= 0 || ammo >= clipSize) return;
    oldAmmo = ammo;
    if (anim && reload) anim->crossFade(reload->name);
    magazines -= 1;
    ammo = clipSize;
    playOwn(reloadSFX);
}

}  // namespace zen
