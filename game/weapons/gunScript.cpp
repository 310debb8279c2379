/*
 * Turns trigger and reload input into shots, ammunition changes and hits. Each frame update picks
 * Fire for a held trigger or FireSingle for a pull; both spend one round, announce the shot, play
 * its feedback and cast either the pellets or one aimed ray. Rays that strike something end in
 * resolveHit, which deals the damage and starts the hit marker that onGUI draws. The playing
 * animation clip is part of the state: while the reload or draw clip runs no shot is fired, and
 * onDisable uses it to recognise an interrupted reload.
 */
#include "game/weapons/gunScript.hpp"

#include <fmt/format.h>

#include "engine/audio/audio.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/imgui.hpp"
#include "game/combat/CombatEvents.hpp"
#include "game/combat/Damage.hpp"
#include "game/combat/SetName.hpp"
#include "game/combat/camRecoil.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/weaponFx.hpp"
#include "game/misc/RenderLayers.hpp"

namespace zen {

namespace {
// The tag alone does not settle who takes damage; resolveHit also asks the target for an Opponent
// Damageable.
constexpr const char* kOpponentTag = "Player";
}

void gunScript::awake() {
    tpEff = getComponentInParent<tpEffect>();
    // Replaces whatever ammo was set to before, so the gun starts with a full clip.
    ammo = clipSize;
    setLayer();
    if (drawTracer && !muzzle) {
        drawTracer = false;
        log::error("Muzzle Trasform Not Set, Draw Trace' Set To Fale");
    }
}

void gunScript::setLayer() { weaponFx::setRendererLayer(gameObject(), kWeaponLayer); }

bool gunScript::clipPlaying(const AnimationClipRef& clip) const { return anim && clip && anim->isPlaying(clip->name); }

void gunScript::play(const AnimationClipRef& clip) {
    if (anim && clip) anim->play(clip->name);
}

void gunScript::onEnable() {
    play(draw);
    playOwn(drawSFX);
}

void gunScript::playOwn(const AudioClipRef& clip) {
    if (!clip) return;
    if (auto* source = getComponent<AudioSource>()) source->playOneShot(clip);
}

void gunScript::onDisable() {
    // rel() fills the clip the moment the reload starts, so leaving early has to undo that. With a
    // clip of 6, 2 rounds left and 3 spares, rel() makes it 6 and 2; the interruption makes it 0
    // and 3.
    if (!clipPlaying(reload)) return;
    // The magazine taken for the interrupted reload comes back and the gun has to be reloaded again.
    ammo = 0;
    magazines += 1;
    // The reload is over: its state must not be given back a second time by whoever looks at it next.
    anim->stop(reload->name);
}

void gunScript::update() {
    if (curAmmoUI) curAmmoUI->text = fmt::format("{}/{}", ammo, clipSize);
    if (magazinesUI) magazinesUI->text = fmt::format("/{}", magazines);
    const float dt = world().time().deltaTime();
    if (killCool > 0) killCool -= dt;

    // The ammunition texts and the marker's fade above go on during a freeze; firing, reloading
    // and the cool-down below stop.
    if (weaponFx::playFrozen(world())) return;
    const Input& in = world().input();
    // Out of everything: the trigger only clicks, once per pull.
    if (in.getButtonDown("Fire1") && ammo < 1 && magazines < 1) playOwn(emptySFX);
    if (singleShot) {
        if (in.getButtonDown("Fire1")) FireSingle();
    } else if (in.getButton("Fire1")) {
        Fire();
    }
    if (in.getKeyUp(Key::R)) rel();
    // Runs after the trigger, so the frame of the shot counts towards the wait. Counting stops at
    // or below zero, so an idle gun does not pile up credit for a burst. At a rateOfFire of 0.1
    // and frames of 0.04 s, a shot leaves 0.06, then 0.02, then -0.02, and the next shot sets
    // 0.08.
    if (coolDown > 0) coolDown -= dt;
}

void gunScript::Fire() {
    if (coolDown > 0) return;
    // The reload clip has to block the shot, because ammo already reads full while it plays.
    if (clipPlaying(reload) || clipPlaying(draw)) return;
    if (ammo < 1) {
        rel();
        return;
    }
    play(shoot);
    // The leftover of the last countdown carries over, so the average interval is exactly rateOfFire.
    coolDown += rateOfFire;
    ammo -= 1;
    world().events().publish(ShotFired{&gameObject()});
    shotFeedback(true);
    if (!pelletSpawns.empty())
        castPellets(false, true);
    else
        castAimed();
}

void gunScript::FireSingle() {
    // Here the shoot clip sets the pace: the next pull counts only once it has ended, and coolDown
    // is not consulted.
    if (clipPlaying(shoot) || clipPlaying(reload) || clipPlaying(draw)) return;
    if (ammo < 1) {
        rel();
        return;
    }
    play(shoot);
    ammo -= 1;
    coolDown += rateOfFire;
    world().events().publish(ShotFired{&gameObject()});
    shotFeedback(false);
    if (!pelletSpawns.empty())
        castPellets(true, false);
    else
        castAimed();
}

void gunScript::shotFeedback(bool recoilFirst) {
    const std::string shotName = shootSFX ? shootSFX->name() : std::string();
    if (recoilFirst && recoilScript) recoilScript->StartRecoil(recoilAmnt, recoilShake, recoilSpeed);
    if (tpEff) tpEff->shootEff(shotName);
    if (!recoilFirst && recoilScript) recoilScript->StartRecoil(recoilAmnt, recoilShake, recoilSpeed);
    if (muzzleFlash && muzzle) {
        weaponFx::spawnMuzzleFlash(world(), muzzleFlash, *muzzle, transform(), kMuzzleFlashSeconds);
    }
}

void gunScript::castAimed() {
    if (!forward) {
        log::warn("gunScript '{}': no forward transform; the shot casts no ray", gameObject().name());
        return;
    }
    Random& rng = world().random();
    const vec3 f = forward->forward();
    // A larger accuracy scatters more: 0.3 shifts the direction's x and y by up to 0.03 each way.
    const float a = rng.range(-accuracy, accuracy);
    const float b = rng.range(-accuracy, accuracy);
    const vec3 direction{f.x + a / 10.0f, f.y + b / 10.0f, f.z};
    const auto hit = Physics::raycast(world(), forward->position(), direction, range, hitMask);
    if (!hit) return;
    if (drawTracer && muzzle) weaponFx::drawTracer(world(), muzzle->position(), hit->point, kTracerSeconds);
    resolveHit(*hit, direction);
}

// The whole blast has cost one round. Pellets fly straight along their spawn's forward without
// random spread, and one that hits nothing does not stop the rest.
void gunScript::castPellets(bool tracers, bool logHits) {
    for (const auto& spawn : pelletSpawns) {
        if (!spawn) continue;
        const auto hit = Physics::raycast(world(), spawn->position(), spawn->forward(), range, hitMask);
        if (!hit) continue;
        if (tracers && drawTracer && muzzle)
            weaponFx::drawTracer(world(), muzzle->position(), hit->point, kPelletTracerSeconds);
        if (logHits && hit->gameObject && hit->gameObject->compareTag(kOpponentTag)) log::debug("hit!");
        resolveHit(*hit, spawn->forward());
    }
}

void gunScript::resolveHit(const RaycastHit& hit, const vec3& direction) {
    if (!hit.gameObject) return;
    GameObject& target = *hit.gameObject;
    if (target.compareTag(kOpponentTag)) {
        // Only an opponent's own collider: the player's weapons never hurt the player's character.
        if (Damageable* body = Damageable::on(target, Damageable::Kind::Opponent)) {
            // Rolled for each ray that hits, so the pellets of one blast can deal different
            // damage.
            const int dmg = world().random().range(lowDamage, maxDamage);
            Hit shot = Hit::alongRay(hit, direction, dmg, PlayerPrefsManager::GetPlayerName(), &holderOf(gameObject()));
            shot.attackerTag = getComponent<SetName>();
            body->takeHit(shot);
            showHitMarker();
        }
        weaponFx::spawnTimed(world(), bloodHit, hit.point, math::identity, kEffectSeconds);
    } else {
        weaponFx::spawnImpact(world(), groundHit, hit, kEffectSeconds);
    }
}

void gunScript::showHitMarker() {
    // Restarts the fade at each hit, while the sound below is held to one per frame.
    killCool = hitMarkerTime;
    const int64_t frame = world().time().frameCount();
    if (frame == hitSoundFrame_) return;
    hitSoundFrame_ = frame;
    playOwn(hitSFX);
}

void gunScript::rel() {
    // Nothing happens with a full clip or no spare magazine, so an empty gun without spares stays
    // empty when Fire calls this.
    if (ammo >= clipSize || magazines < 1) return;
    oldAmmo = ammo;
    if (anim && reload) anim->crossFade(reload->name);
    // A reload always spends a whole spare magazine; the rounds left in the old one are not kept.
    ammo = clipSize;
    magazines -= 1;
    if (tpEff) tpEff->reload(reloadSFX ? reloadSFX->name() : std::string());
}

void gunScript::onGUI() {
    const ivec2 screen = world().app().screenSize();
    if (useLegacyGUI) {
        GuiStyle big = Gui::skin().box;
        big.fontSize = 36;
        GuiStyle small = Gui::skin().box;
        small.fontSize = 24;
        small.alignment = TextAnchor::MiddleLeft;
        const float y = static_cast<float>(screen.y - 100);
        Gui::label({10, y, 100, 50}, fmt::format("{}/{}", ammo, clipSize), big);
        Gui::box({100, y, 50, 50}, fmt::format("/{}", magazines), small);
    }
    if (hitMarker && killCool > 0) {
        // The seconds left serve as the alpha: with 0.25 s to go the marker is drawn at a quarter
        // of its opacity.
        Gui::color = Color{1, 1, 1, killCool};
        // Half the width serves both axes, so the marker is drawn square and centred: 64 wide on a
        // 1920 by 1080 screen, it starts at 928, 508.
        const int h = hitMarker->width() / 2;
        const float x = static_cast<float>(screen.x / 2 - h);
        const float y = static_cast<float>(screen.y / 2 - h);
        Gui::drawTexture({x, y, static_cast<float>(2 * h), static_cast<float>(2 * h)}, hitMarker);
        // The colour is shared GUI state; left as it is, later drawing would take on the marker's
        // fading alpha.
        Gui::color = colors::white;
    }
}

}  // namespace zen
