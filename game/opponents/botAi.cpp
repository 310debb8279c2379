#include "game/opponents/botAi.hpp"

#include "engine/audio/audio.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/renderers.hpp"
#include "game/combat/Damage.hpp"
#include "game/combat/MatchMode.hpp"
#include "game/combat/SetName.hpp"
#include "game/misc/ObjectPool.hpp"
#include "game/misc/shotTracer.hpp"
#include "game/opponents/FighterRoster.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

namespace {
constexpr float kSearchStart = 9999;
constexpr float kAimSpread = 0.25f;
constexpr int kSurvivalMode = MatchMode::kSurvival;
}  // namespace

void botAi::awake() {
    // The mode does not change during a match; reading it here keeps the profile out of every frame.
    survival_ = MatchMode::of(world()) == kSurvivalMode;
    ammo = clipSize;
    if (!nma) nma = getComponent<NavMeshAgent>();
    tpEff = getComponent<tpEffect>();
    if (tpEff) findNearest();
}

void botAi::refreshPlayers() {
    FighterRoster& roster = FighterRoster::of(world());
    const uint64_t version = roster.version();
    if (version == playersVersion_ && players.size() == roster.fighters().size()) return;
    players = roster.fighters();
    playersVersion_ = version;
}

void botAi::findNearest() {
    // Fighters that share a name would make setTarget and findNearest call each other for ever.
    if (searchDepth_ == 0) searches_ = 0;
    if (searchDepth_ >= kMaxSearchDepth || searches_ >= kMaxNestedSearches) return;
    ++searchDepth_;
    ++searches_;
    refreshPlayers();
    // setTarget may search again and refresh `players`; walk a copy.
    const std::vector<Ref<tpEffect>> fighters = players;
    if (fighters.size() >= 2) {
        closestDistance = kSearchStart;
        const vec3 here = transform().position();
        const Transform* self = &transform();
        for (const auto& fighter : fighters) {
            if (!fighter) continue;
            const Transform& there = fighter->transform();
            const float d = glm::distance(here, there.position());
            if (d <= closestDistance && &there != self && target.get() != &there) {
                closestDistance = d;
                setTarget(fighter->gameObject().name());
            }
        }
        if (!target) {
            const auto pick = static_cast<size_t>(world().random().range(0, static_cast<int>(fighters.size())));
            if (fighters[pick]) setTarget(fighters[pick]->gameObject().name());
        }
    }
    --searchDepth_;
}

void botAi::setTarget(std::string_view name) {
    GameObject* found = world().find(name);
    if (found && found->name() != gameObject().name()) {
        target = &found->transform();
        return;
    }
    if (tpEff && tpEff->bot && !players.empty()) findNearest();
}

void botAi::update() {
    refreshPlayers();
    zombies = FighterRoster::of(world()).zombieCount();

    NavMeshAgent* agent = nma.get();
    if (!agent) warnOnce(warnedNoAgent_, "has no navigation agent; it stands and fires where it is");
    watchLineOfFire(agent);

    if (isPlaying(am.get(), reload)) {
        if (agent) agent->stop();
    } else {
        const bool walking = agent && agent->remainingDistance() >= agent->stoppingDistance();
        if (walking) {
            crossFadeIfKnown(am.get(), walk);
        } else {
            // A shot or strike in progress plays to its end: the clip's length is the cadence, and fading it
            // out under the idle would cut every one short to the fade time.
            if (!isPlaying(am.get(), shoot)) crossFadeIfKnown(am.get(), idle);
            if (target) {
                fire();
                // fire() may have hurt the target to death; it is still readable until the frame ends.
                if (Transform* t = target.get()) {
                    const vec3 dir = t->position() - transform().position();
                    if (glm::length(dir) > 1e-4f) transform().setRotation(math::lookRotation(dir));
                }
            }
        }
        if (agent) agent->resume();
    }

    if (Transform* t = target.get()) {
        if (flanking_) {
            if (agent) agent->setDestination(flankSpot_);
        } else if (t != &transform()) {
            if (agent) agent->setDestination(t->position());
        } else if (tpEff && (players.size() > 1 || zombies > 0)) {
            findNearest();
        }
    }
    if (!target && tpEff && players.size() >= 2) findNearest();
    keepPlayerInMind();
}

void botAi::keepPlayerInMind() {
    if (!survival_) return;
    const tpEffect* player = nullptr;
    for (const auto& fighter : players)
        if (fighter && !fighter->bot) {
            player = fighter.get();
            break;
        }
    if (!player || target.get() == &player->transform()) {
        neglect_ = 0;
        return;
    }
    neglect_ += world().time().deltaTime();
    if (neglect_ < kPlayerNeglectSeconds) return;
    neglect_ = 0;
    setTarget(player->gameObject().name());
}

bool botAi::lineOfFire(const vec3& from, const Transform& to) const {
    const vec3 d = to.position() - from;
    const float length = glm::length(d);
    // Closer than this a shot starts inside the target's body and leaves it without touching it: two bots
    // that spawned on one point could otherwise stand in each other for the rest of a match.
    if (length < kPointBlank) return false;
    // A little past the target's centre, so the ray meets its body on the way in. The bot's own body
    // does not count: the question is what lies between it, wherever it may stand, and the target.
    // Kept from call to call, so a look down the line of fire allocates nothing once it has grown.
    thread_local std::vector<RaycastHit> hits;
    Physics::of(world()).raycastAll(hits, from, d / length, length + 0.5f);
    for (const RaycastHit& hit : hits) {
        if (!hit.gameObject) continue;
        bool mine = false, theirs = false;
        for (const Transform* p = &hit.gameObject->transform(); p; p = p->parent()) {
            mine = mine || p == &transform();
            theirs = theirs || p == &to;
        }
        if (mine) continue;
        return theirs;
    }
    return true;
}

void botAi::watchLineOfFire(NavMeshAgent* agent) {
    Transform* t = target.get();
    if (!t || t == &transform() || !agent) {
        blind_ = 0;
        if (flanking_) endFlank();
        return;
    }
    const double now = world().time().time();
    if (now >= nextSightCheck_) {
        nextSightCheck_ = now + kSightCheckSeconds;
        inSight_ = lineOfFire(transform().position(), *t);
    }
    const float reach = flanking_ ? engageDistance_ : agent->stoppingDistance();
    const bool canHit = inSight_ && glm::distance(transform().position(), t->position()) <= reach;
    const float dt = world().time().deltaTime();
    if (flanking_) {
        flankTime_ += dt;
        const bool arrived = glm::distance(transform().position() - vec3{0, agent->baseOffset(), 0}, flankSpot_) <
                             kFlankArrival;
        if (canHit || arrived || flankTarget_.get() != t || flankTime_ > kFlankGiveUpSeconds) endFlank();
        return;
    }
    // Only a bot that has stopped counts: one still walking is on its way to a better place anyway.
    const bool standing = agent->remainingDistance() < agent->stoppingDistance();
    if (!standing || canHit || isPlaying(am.get(), reload)) {
        blind_ = 0;
        return;
    }
    blind_ += dt;
    if (blind_ < kBlindSeconds) return;
    blind_ = 0;
    moveOn(agent);
}

bool botAi::findFiringSpot(NavMeshAgent& agent, const Transform& t, vec3& spot) {
    NavMeshSystem* nav = world().system<NavMeshSystem>();
    if (!nav || !nav->hasMesh()) return false;
    Random& rng = world().random();
    const float reach = agent.stoppingDistance();
    const vec3 aim = t.position();
    const vec3 feet = transform().position() - vec3{0, agent.baseOffset(), 0};
    for (int i = 0; i < kFlankTries; ++i) {
        const float angle = rng.range(0.0f, 2 * math::pi);
        const float r = rng.range(0.25f, 0.85f) * reach;
        const vec3 probe = aim + vec3{std::cos(angle) * r, -1.0f, std::sin(angle) * r};
        const auto q = nav->samplePosition(probe, 3.0f);
        if (!q || glm::distance(*q, feet) < 1.0f) continue;
        const vec3 chest = *q + vec3{0, agent.baseOffset(), 0};
        if (glm::distance(chest, aim) > reach * 0.95f || !lineOfFire(chest, t)) continue;
        if (nav->calculatePath(feet, *q).status != NavPathStatus::Complete) continue;
        spot = *q;
        return true;
    }
    return false;
}

void botAi::moveOn(NavMeshAgent* agent) {
    Transform* t = target.get();
    if (!t || !agent) return;
    vec3 spot;
    if (findFiringSpot(*agent, *t, spot)) {
        flanking_ = true;
        flankSpot_ = spot;
        flankTime_ = 0;
        flankTarget_ = t;
        // Walk all the way to the spot: the stopping distance is the distance kept from the target, not
        // from the spot. It comes back as soon as the target is in the line of fire.
        engageDistance_ = agent->stoppingDistance();
        agent->setStoppingDistance(0);
        agent->setDestination(spot);
        return;
    }
    // Nowhere to hit this one from: the nearest other fighter in the line of fire, else the nearest other.
    const vec3 here = transform().position();
    const tpEffect* best = nullptr;
    const tpEffect* bestSeen = nullptr;
    float bestD = 1e30f, bestSeenD = 1e30f;
    for (const auto& fighter : players) {
        const tpEffect* f = fighter.get();
        if (!f || &f->transform() == &transform() || &f->transform() == t) continue;
        const float d = glm::distance(here, f->transform().position());
        if (d < bestD) {
            bestD = d;
            best = f;
        }
        if (d < bestSeenD && d <= agent->stoppingDistance() && lineOfFire(here, f->transform())) {
            bestSeenD = d;
            bestSeen = f;
        }
    }
    if (const tpEffect* next = bestSeen ? bestSeen : best) setTarget(next->gameObject().name());
}

void botAi::endFlank() {
    if (!flanking_) return;
    flanking_ = false;
    flankTarget_.reset();
    if (NavMeshAgent* agent = nma.get()) agent->setStoppingDistance(engageDistance_);
}

void botAi::fire() {
    Transform* t = target.get();
    if (!t || isPlaying(am.get(), shoot)) return;
    NavMeshAgent* agent = nma.get();
    const float reach = agent ? agent->stoppingDistance() : 0.0f;
    if (glm::distance(transform().position(), t->position()) > reach) return;
    if (isPlaying(am.get(), reload)) return;
    if (ammo < 0) {
        reloadM();
        return;
    }

    const bool timedByClip = am && shoot && am->hasClip(shoot->name);
    if (timedByClip) {
        am->play(shoot->name);
    } else {
        warnOnce(warnedNoShootClip_, "has no shoot clip; shots are spaced by a fixed interval");
        if (world().time().time() < nextShotTime_) return;
        nextShotTime_ = world().time().time() + kFallbackShotSeconds;
    }
    --ammo;

    Random& rng = world().random();
    const float spread = kAimSpread * innaccuracy;
    vec3 dir = transform().forward();
    dir.x += rng.range(-spread, spread);
    dir.y += rng.range(-spread, spread);

    const auto hit = Physics::raycast(world(), transform().position(), dir, range);
    if (hit && hit->gameObject) {
        if (drawTracer) drawTracerTo(hit->point);
        GameObject& victim = *hit->gameObject;
        Hit shot = Hit::alongRay(*hit, dir, 0, gameObject().name(), &gameObject());
        // The player's character and an opponent on the one object are both hurt, each by a roll of its own.
        Damageable* character = Damageable::on(victim, Damageable::Kind::Character);
        if (character) {
            shot.amount = rng.range(lowDamage, maxDamage);
            character->takeHit(shot);
        }
        if (Damageable* opponent = Damageable::on(victim, Damageable::Kind::Opponent)) {
            shot.amount = rng.range(lowDamage, maxDamage);
            shot.attackerTag = getComponent<SetName>();
            opponent->takeHit(shot);
        }
        // Not on the player's own body: it would stand right in front of the player's eyes, and the
        // player's hits show as the blood overlay on the screen already.
        if (blood && !character) spawnBlood(hit->point);
    }
    if (tpEff) tpEff->shootEff(shootSFX ? std::string_view(shootSFX->name()) : std::string_view());
}

void botAi::spawnBlood(const vec3& point) {
    // A scene with a pool for the effect lends a copy (growing when all are out); one without makes one.
    ObjectPool::spawnTimed(world(), blood, point, math::identity, kBloodSeconds);
}

void botAi::drawTracerTo(const vec3& point) {
    const vec3 from = tpEff && tpEff->muzzle ? tpEff->muzzle->position() : transform().position();
    // The line's own colours stay white; the shared material tints it.
    shotTracer::draw(world(), from, point, colors::white, kTracerSeconds);
}

void botAi::reloadM() {
    if (am && reload) am->play(reload->name);
    ammo = clipSize;
    if (reloadSFX)
        if (auto* source = getComponent<AudioSource>()) source->playOneShot(reloadSFX);
}

void botAi::setName(std::string_view nm) { gameObject().setName(std::string(nm)); }

void botAi::onTriggerEnter(Collider& other) {
    if (other.gameObject().getComponent<tpEffect>()) setTarget(other.gameObject().name());
}

void botAi::warnOnce(bool& flag, std::string_view what) {
    if (flag) return;
    flag = true;
    log::warn("botAi: '{}' {}", gameObject().name(), what);
}

}  // namespace zen
