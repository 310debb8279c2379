/*
 * Turns playing clips into local positions, rotations and scales on a player's transform and those
 * below it. Play, crossFade and stop only change the clip states; advance then moves time and
 * weights, writes one blended pose and retires finished clips, in that order. Blending sums each
 * channel per transform, then divides by the weight gathered there. While enabled, a player is
 * registered with its world's AnimationSystem, which drives advance, and each remembers its slot
 * in that system's list so it can leave without a search.
 */
#include "engine/anim/animation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"

namespace zen {
namespace {
// Frame times are summed in floats; a clip this close to its end counts as ended, so a 0.5 s clip at
// 60 fps stops on its 30th frame and not one frame late.
constexpr double kEndEpsilon = 1e-5;

// Running sums for one transform while the playing clips are blended. Each channel has its own
// weight because a track may leave channels empty: a clip that only rotates must not dilute
// another clip's position.
struct PoseAccumulator {
    Transform* target = nullptr;
    vec3 position{0};
    float positionWeight = 0;
    vec4 rotation{0};
    // The first rotation sampled for this transform; later ones are flipped to its sign before
    // they are added.
    quat rotationReference{1, 0, 0, 0};
    float rotationWeight = 0;
    vec3 scale{0};
    float scaleWeight = 0;
};
}  // namespace

float AnimationState::normalizedTime() const {
    const float len = length();
    return len > 0 ? static_cast<float>(time / len) : 0.0f;
}

// ---------------------------------------------------------------- clips

void Animation::addClip(AnimationClipRef clip) {
    if (!clip) {
        log::warn("Animation on '{}': addClip was given no clip", gameObject().name());
        return;
    }
    // The name is copied first because the next call moves the clip away, and a view into the
    // clip's own string would depend on the clip staying alive.
    const std::string name = clip->name;
    addClip(std::move(clip), name);
}

void Animation::addClip(AnimationClipRef clip, std::string_view name) {
    if (!clip) {
        log::warn("Animation on '{}': addClip('{}') was given no clip", gameObject().name(), name);
        return;
    }
    if (AnimationState* existing = find(name)) {
        existing->clip = std::move(clip);
        // Swapping the clip leaves speed, weight and the enabled flag alone, so a playing state
        // goes on with the new clip. Only time is cut to fit: 0.8 s into the old clip becomes 0.5
        // s if the new one is that long.
        existing->time = std::min<double>(existing->time, existing->length());
        return;
    }
    auto state = std::make_unique<AnimationState>();
    state->name = std::string(name);
    state->clip = std::move(clip);
    // Each state has its own heap allocation, so pointers handed out by state() survive growth of
    // this list. They dangle once removeClip erases that state.
    states_.push_back(std::move(state));
}

void Animation::removeClip(std::string_view name) {
    std::erase_if(states_, [&](const std::unique_ptr<AnimationState>& s) { return s->name == name; });
}

AnimationState* Animation::find(std::string_view name) {
    for (auto& s : states_)
        if (s->name == name) return s.get();
    return nullptr;
}

const AnimationState* Animation::find(std::string_view name) const {
    for (const auto& s : states_)
        if (s->name == name) return s.get();
    return nullptr;
}

AnimationState* Animation::findOrWarn(std::string_view name, const char* what) {
    AnimationState* s = find(name);
    if (!s) log::warn("Animation on '{}': {}('{}') names no clip of this player", gameObject().name(), what, name);
    return s;
}

// ---------------------------------------------------------------- control

void Animation::stopState(AnimationState& s) {
    // Speed is deliberately absent from this reset: a value given by setSpeed still holds the next
    // time the clip plays. The transforms are not touched either, so the last pose stays.
    s.enabled = false;
    s.time = 0;
    s.weight = 0;
    s.targetWeight = 0;
    s.fadeRate = 0;
}

bool Animation::play(std::string_view name) {
    AnimationState* target = findOrWarn(name, "play");
    if (!target) return false;
    for (auto& s : states_)
        if (s.get() != target) stopState(*s);
    target->enabled = true;
    // Restarts the clip even when it is already playing, unlike crossFade.
    target->time = 0;
    target->weight = 1;
    target->targetWeight = 1;
    target->fadeRate = 0;
    return true;
}

bool Animation::play() {
    if (!defaultClip) {
        log::warn("Animation on '{}': play() without a default clip", gameObject().name());
        return false;
    }
    // The default clip may have been set or changed after awake registered the earlier one.
    if (!find(defaultClip->name)) addClip(defaultClip);
    return play(defaultClip->name);
}

bool Animation::crossFade(std::string_view name, float fadeTime) {
    AnimationState* target = findOrWarn(name, "crossFade");
    if (!target) return false;
    // Written as a negated comparison so that NaN lands here too. Without a usable duration this
    // is a hard cut, but a target already playing keeps its time.
    if (!(fadeTime > 0) || !std::isfinite(fadeTime)) {
        for (auto& s : states_)
            if (s.get() != target) stopState(*s);
        if (!target->enabled) target->time = 0;
        target->enabled = true;
        target->weight = target->targetWeight = 1;
        target->fadeRate = 0;
        return true;
    }
    const float rate = 1.0f / fadeTime;
    // A clip still fading out counts as enabled, so calling it back resumes from its present time
    // and weight instead of jumping to 0.
    if (!target->enabled) {
        target->enabled = true;
        target->time = 0;
        target->weight = 0;
    }
    target->targetWeight = 1;
    // The rate covers a full 0 to 1 change in fadeTime, so a partial change ends sooner. With 0.3
    // s the rate is about 3.33 per second, and a clip already at weight 0.4 is full after 0.18 s.
    target->fadeRate = target->weight < 1 ? rate : 0;
    for (auto& s : states_) {
        if (s.get() == target || !s->enabled) continue;
        s->targetWeight = 0;
        s->fadeRate = rate;
    }
    return true;
}

bool Animation::isPlaying(std::string_view name) const {
    const AnimationState* s = find(name);
    // True during a fade out as well, until advance retires the state.
    return s && s->enabled;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

void Animation::stop() {
    for (auto& s : states_) stopState(*s);
}

void Animation::stop(std::string_view name) {
    if (AnimationState* s = findOrWarn(name, "stop")) stopState(*s);
}

void Animation::setSpeed(std::string_view name, float speed) {
    AnimationState* s = findOrWarn(name, "setSpeed");
    if (!s) return;
    if (!std::isfinite(speed)) {
        // Callers often set a speed every step (speed = velocity / walk speed); say it once, not 50 times a second.
        if (!warnedSpeed_)
            log::warn("Animation on '{}': speed {} for '{}' is not a number, keeping {}", gameObject().name(), speed,
                      name, s->speed);
        warnedSpeed_ = true;
        return;
    }
    s->speed = speed;
}

void Animation::setTime(std::string_view name, double time) {
    AnimationState* s = findOrWarn(name, "setTime");
    if (!s) return;
    // The time is clamped, not wrapped, even for Loop clips. Call it after play, which sets time
    // back to 0; the pose follows at the next advance.
    s->time = std::isfinite(time) ? std::clamp(time, 0.0, static_cast<double>(s->length())) : 0.0;
}

// ---------------------------------------------------------------- per frame

void Animation::advance(float dt) {
    // A negative or non-finite step counts as 0: time and fades stand still, but the pose is still
    // written.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    bool any = false;
    for (auto& sp : states_) {
        AnimationState& s = *sp;
        if (!s.enabled) continue;
        any = true;
        const double len = s.length();
        if (!std::isfinite(s.speed)) s.speed = 0;  // written straight into the state
        s.time += static_cast<double>(dt) * s.speed;
        if (s.wrapMode() == WrapMode::Loop) {
            // Floor also wraps time running backwards: with a length of 2, -0.5 becomes 1.5, and
            // 4.5 becomes 0.5.
            s.time = len > 0 ? s.time - std::floor(s.time / len) * len : 0.0;
        } else {
            s.time = std::clamp(s.time, 0.0, len);
        }
        if (s.fadeRate > 0) {
            const float step = s.fadeRate * dt;
            if (s.weight < s.targetWeight) {
                // Clamping to the target makes the weight land on it exactly, which the equality
                // test that ends the fade relies on.
                s.weight = std::min(s.targetWeight, s.weight + step);
            } else {
                s.weight = std::max(s.targetWeight, s.weight - step);
            }
            if (s.weight == s.targetWeight) s.fadeRate = 0;
        }
    }
    // With nothing playing no transform is written, so other code may pose them freely.
    if (!any) return;
    applyPose();
    // Retire what ended this frame after its last pose was written, so the pose holds.
    for (auto& sp : states_) {
        AnimationState& s = *sp;
        if (!s.enabled) continue;
        const double len = s.length();
        // Speed 0 pauses a Once clip without ending it, unless its length is 0. Running backwards
        // ends at 0, where play puts the time, so a reversed clip needs setTime to its end after
        // play or it stops on the first advance.
        const bool ranOut = s.wrapMode() == WrapMode::Once &&
                            ((s.speed > 0 && s.time >= len - kEndEpsilon) || (s.speed < 0 && s.time <= 0) ||
                             len <= 0);
        // The fade must be finished, not merely at weight 0, so a clip about to fade in is kept by
        // its target of 1.
        const bool fadedOut = s.targetWeight == 0 && s.weight <= 0 && s.fadeRate == 0;
        if (ranOut || fadedOut) stopState(s);
    }
}

// Finds a track's transform, remembering it per path; an empty path means the player's own
// transform. A target that has died or was never found is looked up again on each call, so a child
// added later is picked up, while the warning is logged once per path.
Transform* Animation::resolve(const std::string& path) {
    Binding* binding = nullptr;
    for (Binding& b : bindings_)
        if (b.path == path) binding = &b;
    if (binding && binding->target) return binding->target.get();
    Transform* found = path.empty() ? &transform() : transform().find(path);
    if (!binding) binding = &bindings_.emplace_back(Binding{path, {}});
    binding->target = found;
    if (!found && missingPaths_.insert(path).second)
        log::warn("Animation on '{}': no child at '{}' to animate", gameObject().name(), path);
    return found;
}

void Animation::applyPose() {
    // A player drives a handful of transforms; a small flat list beats a map here.
    static thread_local std::vector<PoseAccumulator> acc;
    // The list is shared by all players on a thread and keeps its capacity, so it must start empty
    // for each one.
    acc.clear();
    for (auto& sp : states_) {
        const AnimationState& s = *sp;
        if (!s.enabled || s.weight <= 0 || !s.clip) continue;
        const float w = s.weight;
        const float t = static_cast<float>(s.time);
        for (const PoseTrack& track : s.clip->tracks) {
            Transform* target = resolve(track.path);
            if (!target) continue;
            // Matched by transform and not by path, so different clips that move the same object
            // meet in one sum.
            auto it = std::find_if(acc.begin(), acc.end(), [&](const PoseAccumulator& a) { return a.target == target; });
            PoseAccumulator& a = it != acc.end() ? *it : acc.emplace_back(PoseAccumulator{target});
            if (!track.position.empty()) {
                a.position += w * sampleChannel(track.position, t, vec3{0});
                a.positionWeight += w;
            }
            if (!track.rotation.empty()) {
                quat q = sampleChannel(track.rotation, t, math::identity);
                if (a.rotationWeight == 0) a.rotationReference = q;
                // A quaternion and its negative are the same rotation, but summed with opposite
                // signs they would cancel out.
                if (glm::dot(a.rotationReference, q) < 0) q = -q;
                a.rotation += w * vec4(q.x, q.y, q.z, q.w);
                a.rotationWeight += w;
            }
            if (!track.scale.empty()) {
                a.scale += w * sampleChannel(track.scale, t, vec3{1});
                a.scaleWeight += w;
            }
        }
    }
    // Weights below 1 (a fade from nothing) blend with the pose the transform already holds.
    for (const PoseAccumulator& a : acc) {
        Transform& t = *a.target;
        if (a.positionWeight > 0) {
            // Dividing by the weight sum gives the average: x = 0 at weight 0.75 and x = 4 at 0.25
            // give 1. It also keeps the result in range when interrupted fades add up to more than
            // 1.
            const vec3 blended = a.position / a.positionWeight;
            const vec3 p = a.positionWeight < 1 ? glm::mix(t.localPosition(), blended, a.positionWeight) : blended;
            if (p != t.localPosition()) t.setLocalPosition(p);
        }
        if (a.rotationWeight > 0) {
            const float len = glm::length(a.rotation);
            // Rotations that nearly cancel have no usable direction to normalise, so the transform
            // keeps the one it has.
            if (len > 1e-8f) {
                const vec4 n = a.rotation / len;
                // The quaternion constructor takes w first, while the sum holds it last.
                const quat blended(n.w, n.x, n.y, n.z);
                const quat r = a.rotationWeight < 1 ? math::slerp(t.localRotation(), blended, a.rotationWeight)
                                                    : blended;
                if (r != t.localRotation()) t.setLocalRotation(r);
            }
        }
        if (a.scaleWeight > 0) {
            const vec3 blended = a.scale / a.scaleWeight;
            const vec3 s = a.scaleWeight < 1 ? glm::mix(t.localScale(), blended, a.scaleWeight) : blended;
            if (s != t.localScale()) t.setLocalScale(s);
        }
    }
}

// ---------------------------------------------------------------- lifecycle

void Animation::awake() {
    if (defaultClip && !find(defaultClip->name)) addClip(defaultClip);
}

void Animation::onEnable() { world().ensureSystem<AnimationSystem>().add(*this); }

void Animation::onDisable() {
    // Clip states survive a disable: an object switched off mid-clip still reads that clip as playing.
    if (AnimationSystem* system = world().system<AnimationSystem>()) system->remove(*this);
}

void Animation::start() {
    if (playAutomatically && defaultClip) play();
}

// ---------------------------------------------------------------- system

AnimationSystem::AnimationSystem(World& world) : world_(&world) {}

AnimationSystem::~AnimationSystem() {
    // Players may outlive the system; a cleared slot lets them register again and makes a late
    // remove do nothing.
    for (Animation* p : players_) p->systemSlot_ = -1;
}

void AnimationSystem::add(Animation& player) {
    if (player.systemSlot_ >= 0) return;
    player.systemSlot_ = static_cast<int>(players_.size());
    players_.push_back(&player);
}

void AnimationSystem::remove(Animation& player) {
    const int slot = player.systemSlot_;
    if (slot < 0 || slot >= static_cast<int>(players_.size()) || players_[static_cast<size_t>(slot)] != &player)
        return;
    // The last player fills the gap, so removal is constant time but changes the order: taking A
    // from A, B, C leaves C, B. The removed player's slot is cleared last because it may itself be
    // the last one, whose slot was just rewritten.
    Animation* last = players_.back();
    players_[static_cast<size_t>(slot)] = last;
    last->systemSlot_ = slot;
    players_.pop_back();
    player.systemSlot_ = -1;
}

void AnimationSystem::animate(float dt) {
    // Nothing reached from advance may add or remove players, as that would change the list under
    // this loop.
    for (Animation* p : players_) p->advance(dt);
}

}  // namespace zen
