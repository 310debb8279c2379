#include "game/gameplay/StoryMission.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/combat/CombatEvents.hpp"
#include "game/gameplay/ArenaSpawner.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/LeveFailWaitRadial.hpp"
#include "game/gameplay/LevelObjective.hpp"
#include "game/gameplay/SCLevel01.hpp"
#include "game/combat/SetName.hpp"
#include "game/misc/TextTyper.hpp"
#include "game/opponents/EnemyShoot.hpp"
#include "game/opponents/botAi.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/zombieAi.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

namespace {

bool standing(const dummyAi* enemy) {
    return enemy && !enemy->isDead() && !enemy->gameObject().destroyPending();
}

// Sight lines leave out the player's own movement capsule, as the player's shots do.
constexpr uint32_t kSightMask = ~(1u << 2);
constexpr float kEyeHeight = 0.7f;    // above the player's root, the middle of the capsule
constexpr float kChestHeight = 0.3f;  // above an opponent's root
constexpr float kSightStart = 0.6f;

}  // namespace

// ---- mission ----

void StoryMission::awake() {
    // The countdown's event is class-level; only a countdown this mission started may end the level.
    radialListener_ = LeveFailWaitRadial::Radial.addListener([this] {
        if (countingDown_ && !over_) Fail();
    });
    onPlayerDied_ = world().events().subscribe<CharacterDied>([this](const CharacterDied& death) {
        if (playing_ && death.character.get() == player_.get()) playerFell();
    });
}

void StoryMission::playerFell() {
    if (over_) return;
    // The player's death runs its own results; nothing here may end the level a second time.
    log::info("StoryMission: the player fell with {} enemies down", enemiesDown_);
    over_ = true;
    stopCountdown();
}

void StoryMission::onDestroy() { LeveFailWaitRadial::Radial.removeListener(radialListener_); }

void StoryMission::start() {
    holdLeft_ = holdSeconds;
    if (failCountdown) failCountdown->setActive(false);
    refreshGoalText();
}

int StoryMission::enemiesLeft() const {
    int left = 0;
    for (const Post& p : posts) left += p.occupied || p.refillAt >= 0;
    return left;
}

GameObject* StoryMission::fillPost(Post& post) {
    if (!post.enemy) {
        log::warn("StoryMission: a post of '{}' has no enemy template", gameObject().name());
        return nullptr;
    }
    // The scene may still be under construction behind another one: the enemy belongs to the mission's.
    GameObject& enemy = gameObject().scene().instantiate(*post.enemy, post.position, math::euler(0, post.yaw, 0));
    auto* health = enemy.getComponent<dummyAi>();
    if (!health) {
        log::warn("StoryMission: enemy template '{}' has no dummyAi; it cannot fall", post.enemy->name);
        return &enemy;
    }
    post.current = health;
    post.occupied = true;
    post.lastSeen = post.position;
    post.refillAt = -1;
    post.unseenFor = 0;
    if (playing_) {
        wake(enemy);
    } else {
        // Through the intro everybody holds still, so nobody has picked a fight before the player is in.
        if (auto* bot = enemy.getComponent<botAi>()) bot->setEnabled(false);
        if (auto* zombie = enemy.getComponent<zombieAi>()) zombie->setEnabled(false);
        if (auto* shooter = enemy.getComponent<EnemyShoot>()) shooter->setEnabled(false);
    }
    return &enemy;
}

void StoryMission::wake(GameObject& enemy) {
    // A scripted shooter keeps to its script; walking and fighting is for the others.
    if (auto* shooter = enemy.getComponent<EnemyShoot>()) {
        shooter->setEnabled(true);
        return;
    }
    if (auto* bot = enemy.getComponent<botAi>()) bot->setEnabled(true);
    if (auto* zombie = enemy.getComponent<zombieAi>()) zombie->setEnabled(true);
    keepOnPlayer(enemy);
}

void StoryMission::keepOnPlayer(GameObject& enemy) const {
    const GameObject* p = player_.get();
    if (!p) return;
    // Stray shots and crowding make opponents turn on each other; in a story level they all want the player.
    if (auto* bot = enemy.getComponent<botAi>(); bot && bot->enabled() && bot->target.get() != &p->transform())
        bot->setTarget(p->name());
    if (auto* zombie = enemy.getComponent<zombieAi>();
        zombie && zombie->enabled() && zombie->target.get() != &p->transform())
        zombie->setTarget(p->name());
}

void StoryMission::flushOut(Post& post, float elapsed) {
    dummyAi* enemy = post.current.get();
    const GameObject* p = player_.get();
    auto* bot = enemy ? enemy->getComponent<botAi>() : nullptr;
    auto* agent = enemy ? enemy->getComponent<NavMeshAgent>() : nullptr;
    // Only soldiers on the move: gunmen keep their posts and zombies come all the way anyway.
    if (!p || !bot || !bot->enabled() || !agent) return;
    const vec3 eye = p->transform().position() + vec3{0, kEyeHeight, 0};
    const vec3 chest = enemy->transform().position() + vec3{0, kChestHeight, 0};
    const vec3 to = chest - eye;
    const float distance = glm::length(to);
    if (distance <= kSightStart) return;
    // From a little ahead of the eye, clear of the player's own hit zones.
    const vec3 dir = to / distance;
    const auto hit = Physics::raycast(world(), eye + dir * kSightStart, dir, distance - kSightStart + 0.5f, kSightMask);
    const bool seen = !hit || !hit->gameObject || hit->gameObject->getComponentInParent<dummyAi>() == enemy;
    if (seen) {
        post.unseenFor = 0;
        return;
    }
    post.unseenFor += elapsed;
    if (post.unseenFor < kUnseenSeconds) return;
    post.unseenFor = 0;
    const float reach = std::max(kMinReach, std::min(agent->stoppingDistance(), distance) * kClosingFactor);
    if (reach < agent->stoppingDistance()) agent->setStoppingDistance(reach);
}

void StoryMission::BeginPlay() {
    if (playing_ || over_) return;
    playing_ = true;
    holdLeft_ = holdSeconds;
    std::vector<Ref<Transform>> start;
    if (playerStart) start.emplace_back(playerStart.get());
    if (GameObject* p = ArenaSpawner::spawnLocalPlayer(world(), player, start, "StoryMission"))
        player_ = p;
    else
        log::error("StoryMission: '{}' has no player to play it", gameObject().name());
    for (Post& post : posts)
        if (dummyAi* enemy = post.current.get(); standing(enemy)) wake(enemy->gameObject());
    refreshGoalText();
}

void StoryMission::enemyFell(Post& post) {
    post.current.reset();
    post.occupied = false;
    ++enemiesDown_;
    if (post.bounty > 0 && cashPickup) {
        GameObject& cash = world().instantiate(*cashPickup, post.lastSeen, math::identity);
        if (auto* pickup = cash.getComponent<StoryCashPickup>()) {
            pickup->amount = post.bounty;
            if (GameObject* p = player_.get()) pickup->target = &p->transform();
        }
        pickups_.emplace_back(&cash);
        cashDropped_ += post.bounty;
    }
    if (goal == Goal::Hold && respawnSeconds > 0) post.refillAt = world().time().time() + respawnSeconds;
}

void StoryMission::update() {
    if (!playing_) {
        // The objective screen's play button starts the controller's clock; that is the start of play.
        if (GameStateManager* gsm = GameStateManager::instance.get(); gsm && gsm->timeCheck) BeginPlay();
        return;
    }
    if (over_) return;

    // The player's death is heard from its message; a player removed some other way ends the level too.
    const GameObject* p = player_.get();
    if (!p || p->destroyPending()) {
        playerFell();
        return;
    }

    const double now = world().time().time();
    sightTimer_ += world().time().deltaTime();
    const bool checkSight = sightTimer_ >= kSightCheckSeconds;
    for (Post& post : posts) {
        if (dummyAi* enemy = post.current.get(); standing(enemy)) {
            post.lastSeen = enemy->transform().position();
            keepOnPlayer(enemy->gameObject());
            if (checkSight) flushOut(post, sightTimer_);
        } else if (post.occupied) {
            enemyFell(post);
        } else if (post.refillAt >= 0 && now >= post.refillAt) {
            fillPost(post);
        }
    }

    if (checkSight) sightTimer_ = 0;

    if (allyBar && !countingDown_ && !winPending_ && allyBar->value() <= allyBar->minValue()) startCountdown();

    if (goal == Goal::Hold) {
        holdLeft_ -= world().time().deltaTime();
        if (holdLeft_ <= 0) {
            holdLeft_ = 0;
            over_ = won_ = true;
            stopCountdown();
            unlockNextLevel();
            if (GameStateManager* gsm = GameStateManager::instance.get())
                gsm->SurvivalComplete(holdCompleteDelay, enemiesDown_);
            else
                log::warn("StoryMission: no game state controller to complete the hold");
        }
    } else if (!winPending_ && enemiesLeft() == 0) {
        winPending_ = true;
        stopCountdown();
    }
    if (winPending_ && !over_) {
        std::erase_if(pickups_, [](const Ref<GameObject>& g) { return !g || g->destroyPending(); });
        if (pickups_.empty()) win();
    }
    refreshGoalText();
}

void StoryMission::unlockNextLevel() {
    // A hold ends with the survival results, which open no level; a story line made of levels must still
    // open the next one when its highest open level is held, by the same rule as a completed level.
    unlockNextStoryLevel();
}

void StoryMission::win() {
    over_ = won_ = true;
    if (GameStateManager* gsm = GameStateManager::instance.get())
        gsm->LevelCompleted(completeDelay);
    else
        log::warn("StoryMission: no game state controller to complete the level");
}

void StoryMission::Fail() {
    if (over_) return;
    over_ = true;
    log::info("StoryMission: the ally is lost with {} enemies down", enemiesDown_);
    GameStateManager* gsm = GameStateManager::instance.get();
    if (!gsm) {
        log::warn("StoryMission: no game state controller to end the lost level");
        return;
    }
    // The same results as the player's death: what the death would pay, and no level opened.
    gsm->FinishedSurvivalMode(0);
    const GameObject* p = player_.get();
    const auto* tag = p ? p->getComponent<SetName>() : nullptr;
    gsm->HowMuchPlayerKilled(tag ? tag->kills : 0);
}

void StoryMission::startCountdown() {
    countingDown_ = true;
    if (!failCountdown || !failCountdown->getComponent<LeveFailWaitRadial>()) {
        log::warn("StoryMission: '{}' has no fail countdown; the level is lost at once", gameObject().name());
        Fail();
        return;
    }
    failCountdown->setActive(true);
}

void StoryMission::stopCountdown() {
    if (!countingDown_) return;
    countingDown_ = false;
    if (!failCountdown) return;
    if (auto* radial = failCountdown->getComponent<LeveFailWaitRadial>()) radial->Stop();
    failCountdown->setActive(false);
}

void StoryMission::refreshGoalText() {
    if (!goalText) return;
    std::string line;
    if (goal == Goal::Hold) {
        const int s = static_cast<int>(std::max(0.0f, holdLeft_) + 0.999f);
        line = fmt::format("HOLD {}:{:02}", s / 60, s % 60);
    } else {
        line = fmt::format("ENEMIES LEFT {}", enemiesLeft());
    }
    if (line == shownGoal_) return;
    shownGoal_ = line;
    goalText->text = line;
}

// ---- intro ----

void StoryIntro::start() {
    // A typer whose delayed start fell while its screen was still hidden types nothing; the intro is
    // where the briefing is read, so it begins here, on the first frame of the level.
    if (LevelObjective* brief = briefing.get()) {
        if (::TextTyper* typer = brief->objectiveText.get()) typer->setEnabled(true);
        brief->SetObjectiveIndex(briefingIndex);
    }
    startRoutine(run());
}

Routine StoryIntro::run() {
    co_await seconds(skipAfter);
    if (finished_) co_return;
    GameStateManager* gsm = GameStateManager::instance.get();
    bool skipShown = false;
    if (gsm) {
        gsm->ShowSkipButton();
        skipShown = gsm->skipButton && gsm->skipButton->activeSelf();
    }
    // The skip button hides itself when tapped; that is how the intro learns it was skipped.
    auto skipped = [this, skipShown] {
        const GameStateManager* g = GameStateManager::instance.get();
        return finished_ || (skipShown && g && g->skipButton && !g->skipButton->activeSelf());
    };
    const size_t count = camera ? camera->lookAtObjects.size() : 0;
    for (size_t i = 0; i < count && !skipped(); ++i) {
        if (SCLevel01* cam = camera.get()) cam->NextObject(static_cast<int>(i));
        const double leaveAt = world().time().time() + secondsPerPoint;
        co_await until([this, leaveAt, skipped] { return skipped() || world().time().time() >= leaveAt; });
    }
    Finish();
}

void StoryIntro::Finish() {
    if (finished_) return;
    finished_ = true;
    if (SCLevel01* cam = camera.get(); cam && !cam->lookAtObjects.empty())
        cam->NextObject(static_cast<int>(cam->lookAtObjects.size()) - 1);
    if (GameStateManager* gsm = GameStateManager::instance.get()) {
        GameStateManager::SetFalse(gsm->skipButton.get());
        GameStateManager::SetTrue(gsm->playButton.get());
    }
}

// ---- dropped cash ----

void StoryCashPickup::start() { world().destroy(gameObject(), kLifetimeSeconds); }

void StoryCashPickup::update() {
    if (paid_) return;
    const float dt = world().time().deltaTime();
    age_ += dt;
    Transform& t = transform();
    t.setRotation(math::euler(0, age_ * 240.0f, 0));
    if (age_ < riseSeconds) {
        t.setPosition(t.position() + vec3{0, 2.0f * dt, 0});
        return;
    }
    const Transform* to = target.get();
    if (!to) return;
    const vec3 toward = to->position() - t.position();
    const float distance = glm::length(toward);
    const float stepLength = speed * dt;
    if (distance <= kReach || distance <= stepLength) {
        paid_ = true;
        if (GameStateManager* gsm = GameStateManager::instance.get())
            gsm->CalculateCashForLevel(amount);
        else
            log::warn("StoryCashPickup: no game state controller to pay {} cash to", amount);
        world().destroy(gameObject());
        return;
    }
    t.setPosition(t.position() + toward * (stepLength / distance));
}

}  // namespace zen
