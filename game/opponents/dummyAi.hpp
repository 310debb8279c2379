#pragma once
// Health and death of a computer-controlled opponent. Every weapon that hurts an opponent hands it a hit
// (ApplyDamage is the same message with the attacker's name); the opponent turns on its attacker, and at
// death leaves a ragdoll dressed like itself, tells the match spawner, credits the kill and shows the kill
// line (the last two through the world's messages, see CombatEvents.hpp).
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "game/combat/Damage.hpp"

namespace zen {

class SetName;

class dummyAi : public Damageable {
public:
    int health = 100;
    Ref<Collider> head;    // only its name is used: a hit on a collider of that name costs four times
    PrefabRef ragdoll;
    std::string killer = "World";
    bool ragDollSpawned = false;
    // Cries of pain taken in turn on the opponent's audio source, for hits it survives; a burst of fire is
    // heard as one cry, not one per bullet.
    std::vector<AudioClipRef> hurtSFX;
    static constexpr double kHurtSoundGap = 0.35;

    static constexpr int kHeadMultiplier = 4;

    // `sName` is the attacker's name tag, or null (the player's weapons and explosions carry none).
    void ApplyDamage(int dmg, std::string_view name, std::string_view col, SetName* sName = nullptr);
    void takeHit(const Hit& hit) override;
    Kind kind() const override { return Kind::Opponent; }
    bool isZombie() const override;
    void Die();
    void killMe();
    void gotKill(std::string_view /*vic*/) {}

    bool isDead() const { return ragDollSpawned; }

protected:
    void awake() override;
    unsigned frameHooks() const override { return 0; }

private:
    void creditKill(SetName* sName, int mode);
    void announceKill(int mode);
    void dressRagdoll(GameObject& copy);

    void warnOnce(bool& flag, std::string_view what);

    bool warnedNoHead = false;
    size_t nextHurt_ = 0;
    double lastHurtSound_ = -1e9;
};

}  // namespace zen
