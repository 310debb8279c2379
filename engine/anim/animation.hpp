#pragma once
// The animation player: named clips with a per-clip state (time, speed, weight), played outright or
// cross-faded. Clip lengths are gameplay: an action may start again exactly when its clip stops playing,
// so a Once clip stops on the first frame at which time * speed reaches its length.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/anim/animation_clip.hpp"
#include "engine/core/component.hpp"
#include "engine/core/world.hpp"

namespace zen {

class AnimationSystem;

struct AnimationState {
    std::string name;
    AnimationClipRef clip;
    float speed = 1.0f;
    double time = 0;          // seconds into the clip (wrapped for Loop clips)
    float weight = 0;         // blend weight, 0..1
    bool enabled = false;     // playing (possibly fading out)

    float length() const { return clip ? clip->length : 0.0f; }
    float normalizedTime() const;
    WrapMode wrapMode() const { return clip ? clip->wrapMode : WrapMode::Once; }

private:
    friend class Animation;
    float targetWeight = 0;
    float fadeRate = 0;       // weight units per second; 0 = no fade in progress
};

class Animation : public Component {
public:
    // Played when the component starts, if set and playAutomatically is on.
    AnimationClipRef defaultClip;
    bool playAutomatically = true;

    // Adds a state for the clip under its own name or `name`. A clip added again under a name that is
    // already taken replaces that state's clip.
    void addClip(AnimationClipRef clip);
    void addClip(AnimationClipRef clip, std::string_view name);
    void removeClip(std::string_view name);
    bool hasClip(std::string_view name) const { return find(name) != nullptr; }
    int clipCount() const { return static_cast<int>(states_.size()); }

    // Stops every other clip and starts this one from 0 at full weight. Unknown names log and return false.
    bool play(std::string_view name);
    // Plays the default clip.
    bool play();
    // Fades this clip in and every other one out over `fadeTime` seconds. A clip that is already playing
    // keeps its time; one that is not starts from 0.
    bool crossFade(std::string_view name, float fadeTime = 0.3f);

    bool isPlaying(std::string_view name) const;
    bool isPlaying() const;
    void stop();
    void stop(std::string_view name);

    // The state of a clip, or null for an unknown name.
    AnimationState* state(std::string_view name) { return find(name); }
    const AnimationState* state(std::string_view name) const { return find(name); }
    // Unknown names log and do nothing.
    void setSpeed(std::string_view name, float speed);
    void setTime(std::string_view name, double time);

    // Advances time and fades by `dt` (scaled seconds), writes the blended pose to the bound transforms,
    // then stops the Once clips that reached their end. The animation system calls it once per frame.
    void advance(float dt);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class AnimationSystem;
    AnimationState* find(std::string_view name);
    const AnimationState* find(std::string_view name) const;
    AnimationState* findOrWarn(std::string_view name, const char* what);
    static void stopState(AnimationState& s);
    void applyPose();
    Transform* resolve(const std::string& path);

    struct Binding {
        std::string path;
        Ref<Transform> target;
    };
    std::vector<std::unique_ptr<AnimationState>> states_;
    std::vector<Binding> bindings_;
    std::unordered_set<std::string> missingPaths_;  // logged once each
    int systemSlot_ = -1;
    bool warnedSpeed_ = false;
};

// Advances every enabled player in the animation stage of the frame (after Update, before LateUpdate).
class AnimationSystem : public System {
public:
    explicit AnimationSystem(World& world);
    ~AnimationSystem() override;

    void animate(float dt) override;
    int playerCount() const { return static_cast<int>(players_.size()); }

    void add(Animation& player);
    void remove(Animation& player);

private:
    World* world_;
    std::vector<Animation*> players_;
};

// For components whose player and clips are optional references set in the scene: without either,
// nothing plays and nothing is playing.
inline bool isPlaying(const Animation* player, const AnimationClipRef& clip) {
    return player && clip && player->isPlaying(clip->name);
}
inline void crossFadeIfKnown(Animation* player, const AnimationClipRef& clip) {
    if (player && clip && player->hasClip(clip->name)) player->crossFade(clip->name);
}

}  // namespace zen
