/*
 * Turns incoming hits into lost health, a change of target and, once health is down to zero, a
 * death sequence. ApplyDamage packs its arguments into a Hit and joins takeHit, where health is
 * lowered. Die puts the ragdoll in the body's place, after which takeHit passes on to creditKill
 * and announceKill; both read the attacker's name that takeHit left in killer. ragDollSpawned
 * doubles as the dead flag: once Die has set it, takeHit returns at once. Spawners and kill
 * displays are reached through the world's event hub.
 */
#include "game/opponents/dummyAi.hpp"

#include <cstdint>
#include <limits>

#include "engine/audio/audio.hpp"
#include "game/combat/CombatEvents.hpp"
#include "game/combat/MatchMode.hpp"
#include "game/combat/SetName.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/randomTexture.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/combat/cosmeticMan.hpp"

namespace zen {

namespace {
constexpr int kSurvivalMode = MatchMode::kSurvival;
constexpr int kVersusMode = MatchMode::kVersus;

// Hit points stay a 32-bit value even under absurd damage (a huge blast, a negative amount).
int saturate(int64_t v) {
    // Clamping keeps a huge negative damage from wrapping: health 100 with a body hit of
    // -2147483648 gives 2147483748, stored as 2147483647.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace

void dummyAi::awake() {
    if (MatchMode::of(world()) != kSurvivalMode) return;
    EventHub& events = world().events();
    // The message goes out just once, here, so the spawner must have subscribed before this
    // opponent awakes.
    if (events.subscriberCount<OpponentAppeared>() == 0)
        log::warn("dummyAi: '{}' cannot register, the scene has no survival spawner", gameObject().name());
    else
        events.publish(OpponentAppeared{&gameObject()});
}

bool dummyAi::isZombie() const { return getComponent<zombieAi>() != nullptr; }

void dummyAi::ApplyDamage(int dmg, std::string_view name, std::string_view col, SetName* sName) {
    Hit hit;
    hit.amount = dmg;
    hit.attackerName = std::string(name);
    hit.attackerTag = sName;
    hit.zone = std::string(col);
    takeHit(hit);
}

void dummyAi::takeHit(const Hit& hit) {
    if (ragDollSpawned) return;
    killer = hit.attackerName;
    const int dmg = hit.amount;
    SetName* sName = hit.attackerTag.get();

    bool headHit = false;
    if (head)
        headHit = hit.zone == head->name();
    else
        warnOnce(warnedNoHead, "has no head collider; every hit counts as a body hit");
    // Widened before multiplying, so four times a large damage cannot overflow. A head hit of 30
    // costs 120 and takes health from 100 to -20, which is fatal.
    const int64_t cost = static_cast<int64_t>(dmg) * (headHit ? kHeadMultiplier : 1);
    health = saturate(static_cast<int64_t>(health) - cost);
    world().events().publish(OpponentHit{&gameObject(), hit});

    // Every hit, fatal or not, turns the opponent on its attacker.
    const std::string attacker = killer;
    if (auto* bot = getComponent<botAi>()) bot->setTarget(attacker);
    if (auto* zombie = getComponent<zombieAi>()) zombie->setTarget(attacker);

    // The dead flag is tested again because the OpponentHit subscribers and setTarget have run
    // since the first check; if one of them led to Die, a second death must not follow.
    if (health > 0 || ragDollSpawned) {
        const double now = world().time().time();
        if (!hurtSFX.empty() && now - lastHurtSound_ >= kHurtSoundGap)
            if (auto* source = getComponent<AudioSource>()) {
                // Index and time move on only when a cry is played: hits at 0, 0.1 and 0.4 seconds
                // give two cries, the middle one falling inside the gap.
                source->playOneShot(hurtSFX[nextHurt_++ % hurtSFX.size()]);
                lastHurtSound_ = now;
            }
        return;
    }
    // The steps after Die still use killer and gameObject(), so they rely on destroy() leaving
    // this object usable until takeHit returns.
    Die();

    const int mode = MatchMode::of(world());
    if (mode != kSurvivalMode && mode != kVersusMode) return;
    creditKill(sName, mode);
    announceKill(mode);
}

void dummyAi::announceKill(int mode) {
    // The game state controller counts the player's survival kills and shows the line; the kill feed keeps it.
    OpponentKilled kill;
    kill.victim = &gameObject();
    kill.killer = killer;
    kill.line = gameObject().name() + " is killed by " + killer;
    kill.byPlayer = killer == PlayerPrefsManager::GetPlayerName();
    kill.mode = mode;
    EventHub& events = world().events();
    if (events.subscriberCount<OpponentKilled>() == 0)
        log::warn("dummyAi: no game state controller to show that '{}' was killed", gameObject().name());
    events.publish(kill);
}

void dummyAi::creditKill(SetName* sName, int mode) {
    const bool byPlayer = killer == PlayerPrefsManager::GetPlayerName();
    // The game state controller counts these from the kill's message.
    if (mode == kSurvivalMode && byPlayer) return;
    if (mode == kVersusMode && byPlayer) {
        GameObject* playerObject = world().find(killer);
        SetName* tag = playerObject ? playerObject->getComponent<SetName>() : nullptr;
        if (tag)
            tag->KilledSomeone();
        else
            log::warn("dummyAi: the player '{}' has no name tag in the scene; the kill is not counted", killer);
        return;
    }
    // Reached by kills that are not the player's, in either mode; without a tag nobody is
    // credited.
    if (sName) sName->KilledSomeone();
}

// Called directly instead of through takeHit, this neither credits nor announces the kill.
void dummyAi::Die() {
    // The spawner hears of it before the ragdoll stands in the opponent's place.
    if (const int mode = MatchMode::of(world()); mode == kSurvivalMode || mode == kVersusMode)
        world().events().publish(OpponentDied{&gameObject(), mode});

    if (!ragDollSpawned) {
        // Marks the opponent dead even without a template, so later hits of this frame are ignored.
        ragDollSpawned = true;
        if (ragdoll) {
            GameObject& copy = world().instantiate(*ragdoll, transform().position(), transform().rotation());
            dressRagdoll(copy);
        } else {
            log::warn("dummyAi: '{}' has no ragdoll template; it vanishes", gameObject().name());
        }
    }
    killMe();
}

void dummyAi::dressRagdoll(GameObject& copy) {
    if (auto* mine = getComponent<cosmeticMan>())
        if (auto* theirs = copy.getComponent<cosmeticMan>()) theirs->setCosm(mine->myItem);
    // The texture is passed by name, so the copy changes only if its own possibleTextures holds
    // that name.
    if (auto* mine = getComponent<randomTexture>())
        if (auto* theirs = copy.getComponent<randomTexture>())
            if (theirs->bodyMesh && !theirs->possibleTextures.empty()) theirs->applyNewTexture(mine->activeTexture);
}

void dummyAi::killMe() { world().destroy(gameObject()); }

void dummyAi::warnOnce(bool& flag, std::string_view what) {
    if (flag) return;
    flag = true;
    log::warn("dummyAi: '{}' {}", gameObject().name(), what);
}

}  // namespace zen
