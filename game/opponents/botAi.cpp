#include "game/opponents/botAi.hpp"

#include "engine/audio/audio.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/renderers.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/gameplay/SetName.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/opponents/FighterRoster.hpp"
#include "game/player/characterControls.hpp"
#include "game/player/tpEffect.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

namespace {
constexpr float kSearchStart = 9999;
constexpr float kAimSpread = 0.25f;
constexpr float kTracerStartWidth = 0.01f;
constexpr float kTracerEndWidth = 0.005f;
constexpr int kSurvivalMode = 0;
}  // namespace

void botAi::awake() {
    // The mode does not change during a match; reading it here keeps the profile out of every frame.
    survival_ = GameStateManager::currentGameMode() == kSurvivalMode;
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
        if (t != &transform()) {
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
        const std::string col = hit->collider ? hit->collider->name() : std::string();
        const std::string me = gameObject().name();
        if (auto* character = victim.getComponent<characterControls>())
            character->ApplyDamage(rng.range(lowDamage, maxDamage), me, col);
        if (auto* opponent = victim.getComponent<dummyAi>())
            opponent->ApplyDamage(rng.range(lowDamage, maxDamage), me, col, getComponent<SetName>());
        if (blood) {
            GameObject& fx = world().instantiate(*blood, hit->point, math::identity);
            world().destroy(fx, kBloodSeconds);
        }
    }
    if (tpEff) tpEff->shootEff(shootSFX ? std::string_view(shootSFX->name()) : std::string_view());
}

void botAi::drawTracerTo(const vec3& point) {
    const vec3 from = tpEff && tpEff->muzzle ? tpEff->muzzle->position() : transform().position();
    GameObject& tracer = world().createObject("tracer");
    auto& line = tracer.addComponent<LineRenderer>();
    line.startWidth = kTracerStartWidth;
    line.endWidth = kTracerEndWidth;
    auto mat = Material::make("tracer", colors::yellow);
    mat->shader = "Diffuse";
    line.material = std::move(mat);
    line.positions = {from, point};
    world().destroy(tracer, kTracerSeconds);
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
