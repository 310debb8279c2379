#include "game/opponents/dummyAi.hpp"

#include <cstdint>
#include <limits>

#include "engine/audio/audio.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/KillFeed.hpp"
#include "game/combat/SetName.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/gameplay/VSMode.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/randomTexture.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/combat/cosmeticMan.hpp"

namespace zen {

namespace {
constexpr int kSurvivalMode = 0;
constexpr int kVersusMode = 1;

// Hit points stay a 32-bit value even under absurd damage (a huge blast, a negative amount).
int saturate(int64_t v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace

void dummyAi::awake() {
    if (GameStateManager::currentGameMode() != kSurvivalMode) return;
    if (SurvivalMode* spawner = SurvivalMode::instance.get())
        spawner->OnBotActive(gameObject());
    else
        log::warn("dummyAi: '{}' cannot register, the scene has no survival spawner", gameObject().name());
}

void dummyAi::ApplyDamage(int dmg, std::string_view name, std::string_view col, SetName* sName) {
    if (ragDollSpawned) return;
    killer = std::string(name);  // `name` may point into an object that is renamed or removed below

    bool headHit = false;
    if (head)
        headHit = col == head->name();
    else
        warnOnce(warnedNoHead, "has no head collider; every hit counts as a body hit");
    const int64_t cost = static_cast<int64_t>(dmg) * (headHit ? kHeadMultiplier : 1);
    health = saturate(static_cast<int64_t>(health) - cost);

    // Every hit, fatal or not, turns the opponent on its attacker.
    const std::string attacker = killer;
    if (auto* bot = getComponent<botAi>()) bot->setTarget(attacker);
    if (auto* zombie = getComponent<zombieAi>()) zombie->setTarget(attacker);

    if (health > 0 || ragDollSpawned) {
        const double now = world().time().time();
        if (!hurtSFX.empty() && now - lastHurtSound_ >= kHurtSoundGap)
            if (auto* source = getComponent<AudioSource>()) {
                source->playOneShot(hurtSFX[nextHurt_++ % hurtSFX.size()]);
                lastHurtSound_ = now;
            }
        return;
    }
    Die();

    const int mode = GameStateManager::currentGameMode();
    if (mode != kSurvivalMode && mode != kVersusMode) return;
    creditKill(sName, mode);

    const std::string killLine = gameObject().name() + " is killed by " + killer;
    if (GameStateManager* gsm = GameStateManager::instance.get())
        gsm->SetStateText(killLine);
    else
        log::warn("dummyAi: no game state controller to show that '{}' was killed", gameObject().name());
    if (KillFeed* feed = KillFeed::instance.get()) feed->Add(killLine, killer == PlayerPrefsManager::GetPlayerName());
}

void dummyAi::creditKill(SetName* sName, int mode) {
    const bool byPlayer = killer == PlayerPrefsManager::GetPlayerName();
    if (mode == kSurvivalMode && byPlayer) {
        if (GameStateManager* gsm = GameStateManager::instance.get())
            gsm->PlayerKilledAnEnemy();
        else
            log::warn("dummyAi: no game state controller to count the player's kill");
        return;
    }
    if (mode == kVersusMode && byPlayer) {
        GameObject* playerObject = world().find(killer);
        SetName* tag = playerObject ? playerObject->getComponent<SetName>() : nullptr;
        if (tag)
            tag->KilledSomeone();
        else
            log::warn("dummyAi: the player '{}' has no name tag in the scene; the kill is not counted", killer);
        return;
    }
    if (sName) sName->KilledSomeone();
}

void dummyAi::Die() {
    const int mode = GameStateManager::currentGameMode();
    if (mode == kSurvivalMode) {
        if (SurvivalMode* spawner = SurvivalMode::instance.get()) spawner->OnBotDie(gameObject());
    } else if (mode == kVersusMode) {
        if (VSMode* spawner = VSMode::instance.get()) spawner->OnBotDie(gameObject());
    }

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
