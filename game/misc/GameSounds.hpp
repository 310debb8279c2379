#pragma once
// Every sound the game plays, made from code out of the synthesiser's building blocks: no sound files
// ship. Each recipe is deterministic, so a clip is the same on every run and every device. clip() builds
// a sound the first time it is asked for and shares it afterwards.
#include <chrono>
#include <memory>
#include <span>
#include <string_view>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/synth.hpp"

namespace zen::synth {

enum class SoundId {
    PistolShot,
    RifleShot,     // assault rifles
    ShotgunShot,
    SniperShot,
    SmgShot,
    MinigunShot,
    SilencedShot,
    LauncherThump,
    Explosion,
    MagOut,
    MagIn,
    Reload,        // mag out, mag in and the charging handle in one clip
    EmptyClick,
    Footstep,
    Footstep2,
    Grunt1,
    Grunt2,
    Grunt3,
    Hurt1,
    Hurt2,
    ZombieGrowl,
    KnifeSwipe,
    UiClick,
    TypingTick,
    WinJingle,
    LoseSting,
    Music,         // 32 s loop (16 bars at 120 bpm) that wraps without a seam
    KnifeHit,      // the blade meeting a body
    WeaponDraw,    // a weapon brought up: cloth, then the grip seating
    Jump,          // a short breath and the push-off
    Land,          // a heavy step back onto the ground
    ZombieAttack,  // a snarl over the swing of the arms
    HitTick,       // a hit confirmed: a dry, bright tick with the hit marker
    Count
};

// The clip's name, e.g. "pistol_shot"; sources and sound lists match clips by it.
std::string_view name(SoundId id);
std::span<const SoundId> allSounds();

// Cached; safe to call from any thread.
AudioClipRef clip(SoundId id);
// By name; unknown names log and return null.
AudioClipRef clip(std::string_view clipName);
// A fresh, uncached rendering (benchmarks, determinism checks).
AudioClipRef render(SoundId id);

// Builds one clip a slice at a time on the calling thread, for a program without threads: each step()
// renders for about its budget, and the finished clip goes into clip()'s cache. The samples are the ones
// render() makes. A clip() of the same sound before the warm-up is done finishes the remaining slices
// there instead of starting over. For one thread only: steps and clip() of that sound on the same thread.
class ClipWarmUp {
public:
    explicit ClipWarmUp(SoundId id);
    ~ClipWarmUp();
    ClipWarmUp(const ClipWarmUp&) = delete;
    ClipWarmUp& operator=(const ClipWarmUp&) = delete;

    // Renders at least one slice and goes on while the budget lasts; true once the clip is in the cache.
    bool step(std::chrono::microseconds budget);
    bool done() const;
    // Slices rendered so far (the music has a few hundred; a short sound is one).
    size_t slicesDone() const;

    struct Work;

private:
    std::unique_ptr<Work> work_;
};

}  // namespace zen::synth
