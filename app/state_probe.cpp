/*
 * Keeps one running GameState: combat events add to its counters as they arrive, and update()
 * polls the rest from the world, the profile and the game state manager. Shots and hits are
 * credited by comparing against player(), which update() also uses for health and view angles.
 * Nothing here resets the counters, so they carry on across deaths and scene changes.
 */
#include "app/state_probe.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "game/combat/CombatEvents.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/player/characterControls.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen::app {

StateProbe::StateProbe(World& world) : world_(world) {
    EventHub& events = world.events();
    // The handlers capture `this`, so the probe must stay at one address while they are
    // subscribed.
    shots_ = events.subscribe<ShotFired>([this](const ShotFired& shot) {
        characterControls* me = player();
        if (me && shot.gun && &holderOf(*shot.gun) == &me->gameObject()) ++state_.shotsFired;
    });
    hits_ = events.subscribe<OpponentHit>([this](const OpponentHit& h) {
        // The player's weapons name the player's character as the attacker; the bots name themselves.
        characterControls* me = player();
        if (me && h.hit.attacker.get() == &me->gameObject()) ++state_.hits;
    });
    kills_ = events.subscribe<OpponentKilled>([this](const OpponentKilled& k) {
        if (k.byPlayer) ++state_.kills;
    });
}

StateProbe::~StateProbe() = default;

characterControls* StateProbe::player() {
    if (player_ && player_->enabled() && !player_->isDead()) return player_.get();
    // Cleared before the search, so that finding nobody returns null and not the dead or disabled
    // player.
    player_ = nullptr;
    // The local player's controls are the enabled ones; templates and ragdolls carry theirs switched off.
    // Looked up through the type's registry, and only while there is no player to keep.
    if (world_.countObjectsOfType<characterControls>() == 0) return nullptr;
    for (characterControls* c : world_.findObjectsOfType<characterControls>())
        if (c->enabled() && !c->isDead()) {
            player_ = c;
            break;
        }
    return player_.get();
}

const GameState& StateProbe::update(double nowSeconds) {
    GameState& s = state_;
    if (const std::string& name = world_.activeScene().name(); name != s.scene) s.scene = name;
    s.frame = world_.time().frameCount();
    s.cash = PlayerPrefsManager::GetCash();

    characterControls* me = player();
    s.inMatch = me != nullptr;
    // Without a player health reads 0, while yaw and pitch keep their last values.
    s.health = me ? me->health : 0;
    if (me) {
        const GameObject* eye = me->fpsCam ? me->fpsCam.get() : &me->gameObject();
        const vec3 f = eye->transform().forward();
        // Yaw is measured from +Z toward +X: a forward of (1, 0, 0) gives 90.
        s.yaw = static_cast<float>(glm::degrees(std::atan2(f.x, f.z)));
        // The clamp stops a rounding overshoot past 1 from turning asin into NaN.
        s.pitch = static_cast<float>(glm::degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f))));
    }
    const GameStateManager* controller = GameStateManager::instance.get();
    s.paused = controller && controller->gamePauseScreen && controller->gamePauseScreen->activeInHierarchy();

    // A negative start or a clock that ran backwards opens a new window. The opening call is not
    // counted, so calls at 0, 0.5 and 1.0 s give 2 / 1.0 = 2 fps.
    if (rateSince_ < 0 || nowSeconds < rateSince_) {
        rateSince_ = nowSeconds;
        rateFrames_ = 0;
    } else {
        ++rateFrames_;
        if (nowSeconds - rateSince_ >= 1.0) {
            s.fps = static_cast<float>(rateFrames_ / (nowSeconds - rateSince_));
            rateSince_ = nowSeconds;
            rateFrames_ = 0;
        }
    }
    return s;
}

}  // namespace zen::app
