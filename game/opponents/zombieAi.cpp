#include "game/opponents/zombieAi.hpp"

#include "engine/audio/audio.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/combat/Damage.hpp"
#include "game/combat/tpEffect.hpp"
#include "game/opponents/FighterRoster.hpp"

namespace zen {

namespace {
constexpr float kSearchStart = 9999;
constexpr const char* kIgnoredName = "Cube";
constexpr const char* kFighterTag = "Player";
// How far a fighter's own colliders (its body and the parts under it) can reach from the fighter's origin.
constexpr float kFighterExtent = 4;
}  // namespace

void zombieAi::awake() {
    setName("Zombie " + std::to_string(world().random().range(0, kNameRange)));
    findNearest();
    nma = getComponent<NavMeshAgent>();
}

void zombieAi::refreshPlayers() {
    FighterRoster& roster = FighterRoster::of(world());
    const uint64_t version = roster.version();
    if (version == playersVersion_ && players.size() == roster.fighters().size()) return;
    players = roster.fighters();
    playersVersion_ = version;
}

const std::string* zombieAi::randomFighterName() {
    if (players.empty()) return nullptr;
    const auto pick = static_cast<size_t>(world().random().range(0, static_cast<int>(players.size())));
    const tpEffect* fighter = players[pick].get();
    return fighter ? &fighter->gameObject().name() : nullptr;
}

void zombieAi::findNearest() {
    closestDistance = kSearchStart;
    if (players.empty()) return;
    const vec3 here = transform().position();
    const Transform* self = &transform();
    for (const auto& fighter : players) {
        if (!fighter) continue;
        const Transform& there = fighter->transform();
        const float d = glm::distance(here, there.position());
        if (d <= closestDistance && &there != self && target.get() != &there) {
            closestDistance = d;
            setTarget(fighter->gameObject().name());
        }
    }
    if (!target)
        if (const std::string* name = randomFighterName()) setTarget(*name);
}

void zombieAi::setTarget(std::string_view name) {
    std::string wanted(name);
    // Each failed name is replaced by a random fighter's; a scene whose fighters all fail to resolve (or
    // share this zombie's name) would otherwise retry for ever.
    for (int attempt = 0; attempt <= kMaxRetries; ++attempt) {
        GameObject* found = world().find(wanted);
        if (found && wanted != gameObject().name()) {
            target = &found->transform();
            return;
        }
        const std::string* other = randomFighterName();
        if (!other) return;
        wanted = *other;
    }
    if (!warnedUnresolved_) {
        warnedUnresolved_ = true;
        log::warn("zombieAi: '{}' found no fighter by name after {} tries; it keeps its target",
                  gameObject().name(), kMaxRetries);
    }
}

void zombieAi::update() {
    refreshPlayers();
    NavMeshAgent* agent = nma.get();
    if (!agent && !warnedNoAgent_) {
        warnedNoAgent_ = true;
        log::warn("zombieAi: '{}' has no navigation agent; it stands where it is", gameObject().name());
    }

    if (agent && agent->remainingDistance() >= agent->stoppingDistance()) {
        crossFadeIfKnown(am.get(), walk);
    } else {
        // A shot or strike in progress plays to its end: the clip's length is the cadence, and fading it
        // out under the idle would cut every one short to the fade time.
        if (!isPlaying(am.get(), shoot)) crossFadeIfKnown(am.get(), idle);
        if (Transform* t = target.get()) {
            const vec3 dir = t->position() - transform().position();
            if (glm::length(dir) > 1e-4f) transform().setRotation(math::lookRotation(dir));
            fire();
        }
    }
    if (agent) agent->resume();

    if (Transform* t = target.get()) {
        if (agent) agent->setDestination(t->position());
        if (t == &transform()) findNearest();
    }
    if (!target && !players.empty()) findNearest();

    senseNearby();
}

// The sphere query below only ever switches the target to a fighter other than the current one. With no such
// fighter near enough for any of its colliders to reach into the sphere it has nothing to do, and in a crowd
// round the player it would cost each zombie every other zombie's colliders: then it is skipped.
bool zombieAi::otherFighterNear() const {
    const vec3 here = transform().position();
    const float reach = findRadius + kFighterExtent;
    for (const Ref<tpEffect>& fighter : FighterRoster::of(world()).fighters()) {
        const tpEffect* f = fighter.get();
        if (!f || &f->transform() == target.get()) continue;
        const vec3 d = f->transform().position() - here;
        if (glm::dot(d, d) <= reach * reach) return true;
    }
    return false;
}

void zombieAi::senseNearby() {
    if (!otherFighterNear()) return;
    // Kept from call to call, so the search allocates nothing once it has grown.
    thread_local std::vector<Collider*> nearby;
    Physics::overlapSphere(world(), nearby, transform().position(), findRadius);
    for (Collider* c : nearby) {
        if (!c || !c->alive()) continue;
        GameObject& g = c->gameObject();
        if (g.name() == kIgnoredName) continue;
        // Most of what is near is scenery and other zombies: the tags and the current target rule those
        // out before the component search up the hierarchy, which is the dear part.
        const auto fighter = [&g] { return g.getComponentInParent<tpEffect>() != nullptr; };
        if (g.compareTag(kFighterTag)) {
            if (target.get() != &g.transform() && fighter()) setTarget(g.name());
        } else if (Transform* parent = g.transform().parent()) {
            if (parent->gameObject().compareTag(kFighterTag) && target.get() != parent && fighter())
                setTarget(parent->gameObject().name());
        }
    }
}

void zombieAi::fire() {
    Transform* t = target.get();
    if (!t || isPlaying(am.get(), shoot)) return;
    const float reach = nma ? nma->stoppingDistance() : 0.0f;
    if (glm::distance(transform().position(), t->position()) > reach) return;

    if (am && shoot && am->hasClip(shoot->name)) {
        am->play(shoot->name);
    } else {
        // Without a clip to time them, strikes keep a fixed cadence rather than one per frame.
        if (world().time().time() < nextStrikeTime_) return;
        nextStrikeTime_ = world().time().time() + kFallbackStrikeSeconds;
    }

    const vec3 ahead = transform().forward();
    const auto hit = Physics::raycast(world(), transform().position(), ahead, range);
    if (hit && hit->gameObject) {
        GameObject& victim = *hit->gameObject;
        // Only the player's character is hurt; a soldier that is struck takes nothing.
        if (victim.getComponent<tpEffect>())
            if (Damageable* character = Damageable::on(victim, Damageable::Kind::Character))
                character->takeHit(Hit::alongRay(*hit, ahead, world().random().range(lowDamage, maxDamage),
                                                 gameObject().name(), &gameObject()));
    }
    shootEff();
}

void zombieAi::shootEff() {
    if (!shootSFX) return;
    if (auto* source = getComponent<AudioSource>()) source->playOneShot(shootSFX);
}

void zombieAi::setName(std::string_view nm) { gameObject().setName(std::string(nm)); }

void zombieAi::onTriggerEnter(Collider& other) {
    if (other.gameObject().getComponent<tpEffect>()) setTarget(other.gameObject().name());
}

}  // namespace zen
