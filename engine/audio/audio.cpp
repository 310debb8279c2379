/*
 * Turns play, pause and stop requests from sources into voice slots and queued commands for a
 * backend. Sources and listeners reach the system through the world; each slot mirrors one backend
 * voice, and slot index and command slot are the same number. Requests change the slots at once
 * and append commands, and endFrame advances the slots, adds gain and pitch updates, then submits
 * the queue in order. Playing state is therefore read from the slots, not asked of the backend.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"

namespace zen {
namespace {
// The volume setters pass their present value as fallback, so a non-finite input leaves the
// setting unchanged.
float sane01(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; }
// Zero, negative and non-finite pitches become normal speed, not silence or reverse playback.
float sanePitch(float p) { return std::isfinite(p) && p > 0 ? std::clamp(p, 0.01f, 8.0f) : 1.0f; }

// Logarithmic rolloff: full volume up to minDistance, then minDistance / distance, held beyond maxDistance.
float rolloff(float distance, float minDistance, float maxDistance) {
    // lo stays above zero and hi is never below lo, which std::clamp requires. With minDistance 2
    // and maxDistance 10, distance 8 gives 2 / 8 = 0.25, and anything past 10 stays at 0.2.
    const float lo = std::isfinite(minDistance) ? std::max(minDistance, 0.01f) : 1.0f;
    const float hi = std::isfinite(maxDistance) ? std::max(maxDistance, lo) : 500.0f;
    return lo / std::clamp(distance, lo, hi);
}
}  // namespace

// ---------------------------------------------------------------- AudioSource

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        log::debug("AudioSource on '{}' is inactive; play() stays silent", gameObject().name());
        return;
    }
    if (!clip) {
        log::warn("AudioSource on '{}': play() without a clip", gameObject().name());
        return;
    }
    // The new main voice starts unpaused, so the source's flag has to agree. One-shots of this
    // source that were paused earlier stay paused in their slots.
    paused_ = false;
    world().ensureSystem<AudioSystem>().start(*this, clip, 1.0f, false);
}

void AudioSource::playOneShot(AudioClipRef oneShot, float volumeScale) {
    if (!isActiveAndEnabled()) {
        log::debug("AudioSource on '{}' is inactive; playOneShot stays silent", gameObject().name());
        return;
    }
    if (!oneShot) {
        log::warn("AudioSource on '{}': playOneShot without a clip", gameObject().name());
        return;
    }
    world().ensureSystem<AudioSystem>().start(*this, std::move(oneShot), volumeScale, true);
}

void AudioSource::stop() {
    paused_ = false;
    // Looked up without creating it: if no audio system exists yet, there is nothing to stop.
    if (AudioSystem* system = world().system<AudioSystem>()) system->stopSource(*this, true);
}

bool AudioSource::isPlaying() const {
    const AudioSystem* system = world().system<AudioSystem>();
    return system && system->sourcePlaying(*this);
}

void AudioSource::pause() {
    paused_ = true;
    if (AudioSystem* system = world().system<AudioSystem>()) system->pauseSource(*this, true);
}

void AudioSource::unPause() {
    paused_ = false;
    if (AudioSystem* system = world().system<AudioSystem>()) system->pauseSource(*this, false);
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

// Releases one-shots as well as the main voice and drops the pause flag, so a re-enabled source
// does not come back paused.
void AudioSource::onDisable() {
    paused_ = false;
    if (AudioSystem* system = world().system<AudioSystem>()) system->stopSource(*this, true);
}

// ---------------------------------------------------------------- AudioListener

void AudioListener::onEnable() { world().ensureSystem<AudioSystem>().addListener(*this); }

void AudioListener::onDisable() {
    if (AudioSystem* system = world().system<AudioSystem>()) system->removeListener(*this);
}

// ---------------------------------------------------------------- AudioSystem

AudioSystem::AudioSystem(World& world) : AudioSystem(world, nullptr) {}

AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioBackend> backend)
    : world_(&world), backend_(backend ? std::move(backend) : std::make_unique<SilentAudioBackend>()) {
    commands_.reserve(64);
    // Queues the bus volumes first, so the backend gets them ahead of any voice started later.
    pushBuses();
}

AudioSystem::~AudioSystem() = default;

bool AudioSystem::useSdl() {
    auto sdl = SdlAudioBackend::open();
    if (!sdl) return false;
    setBackend(std::move(sdl));
    return true;
}

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) backend = std::make_unique<SilentAudioBackend>();
    // What the old backend was playing is not carried over; sources start afresh on the new one.
    for (Slot& s : slots_) s = Slot{};
    // Queued commands refer to slots that were just reset, so they are dropped before the bus
    // volumes are queued for the new backend.
    commands_.clear();
    backend_ = std::move(backend);
    pushBuses();
}

void AudioSystem::pushBuses() {
    VoiceCommand c;
    c.kind = VoiceCommand::Kind::Buses;
    // A voice started during the system pause is not marked held; it is this zero master volume
    // that silences it while its position runs on.
    c.master = paused_ ? 0.0f : master_;  // the setting survives the pause
    c.sfx = sfx_;
    c.music = music_;
    commands_.push_back(std::move(c));
}

void AudioSystem::setMasterVolume(float v) {
    master_ = sane01(v, master_);
    pushBuses();
}
void AudioSystem::setSfxVolume(float v) {
    sfx_ = sane01(v, sfx_);
    pushBuses();
}
void AudioSystem::setMusicVolume(float v) {
    music_ = sane01(v, music_);
    pushBuses();
}

void AudioSystem::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (int i = 0; i < kMaxVoices; ++i) {
        Slot& s = slots_[static_cast<size_t>(i)];
        if (!s.active) continue;
        // Taken before the flag changes, so that sendHold can compare the silence before and
        // after.
        const bool wasQuiet = s.paused || s.held;
        s.held = paused;
        sendHold(i, wasQuiet);
    }
    pushBuses();
}

// Tells the mixer when a voice's silence changed, whether its source or the system's pause did it.
void AudioSystem::sendHold(int index, bool wasQuiet) {
    // A voice is quiet while either flag is set, and only a change of that combined state sends a
    // command. If a source pauses its voice and the system then pauses and resumes, neither system
    // step sends anything, and the voice stays paused.
    const Slot& s = slots_[static_cast<size_t>(index)];
    const bool quiet = s.paused || s.held;
    if (quiet == wasQuiet) return;
    VoiceCommand c;
    c.kind = quiet ? VoiceCommand::Kind::Pause : VoiceCommand::Kind::Resume;
    c.slot = index;
    commands_.push_back(std::move(c));
}

int AudioSystem::activeVoiceCount() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.active; }));
}

const AudioListener* AudioSystem::listener() const {
    for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it)
        if ((*it)->isActiveAndEnabled()) return *it;
    return nullptr;
}

void AudioSystem::addListener(AudioListener& l) {
    // Removing first prevents duplicates and moves a listener that is added again to the end,
    // where listener() looks first.
    removeListener(l);
    listeners_.push_back(&l);
    if (listeners_.size() > 1)
        log::debug("Audio: {} listeners enabled; '{}' is now the ears", listeners_.size(), l.gameObject().name());
}

void AudioSystem::removeListener(const AudioListener& l) { std::erase(listeners_, &l); }

// Works out stereo gains from volume, distance and direction. spatialBlend fades between the flat
// and the positioned result: attenuation 0.25 at blend 0.5 gives 1 + (0.25 - 1) * 0.5 = 0.625 of
// the volume. Without an active listener, attenuation stays 1 and pan 0.
void AudioSystem::computeGains(const AudioSource& src, float volumeScale, float& left, float& right) const {
    const float volume = src.mute ? 0.0f : sane01(src.volume, 1.0f) * std::max(0.0f, volumeScale);
    const float blend = sane01(src.spatialBlend, 0.0f);
    float attenuation = 1, pan = 0;
    if (blend > 0) {
        if (const AudioListener* ears = listener()) {
            const Transform& t = ears->transform();
            const vec3 offset = src.transform().position() - t.position();
            const float distance = glm::length(offset);
            attenuation = rolloff(distance, src.minDistance, src.maxDistance);
            // When source and listener practically coincide there is no usable direction, and the
            // division could be by zero, so the sound stays centred.
            if (distance > 1e-4f) pan = math::clamp(glm::dot(offset / distance, t.right()), -1.0f, 1.0f);
        }
    }
    const float gain = volume * (1.0f + (attenuation - 1.0f) * blend);
    const float p = pan * blend;
    // Panning only lowers the far side and never boosts the near one: p = 0.5 gives left half the
    // gain and right all of it.
    left = gain * std::min(1.0f, 1.0f - p);
    right = gain * std::min(1.0f, 1.0f + p);
}

int AudioSystem::allocateSlot() {
    for (int i = 0; i < kMaxVoices; ++i)
        if (!slots_[static_cast<size_t>(i)].active) return i;
    // Full: take the one-shot with the least loudness left (its gain times the part still to play; shots
    // decay, so this is close to how loud it sounds now), the oldest on a tie. Loops go last.
    int best = -1;
    // The first pass skips loops; the second runs only if every slot holds a loop, so best is
    // always set after it. A one-shot with gain 0.8 that is 90% played scores 0.08 and gives way
    // before a new one with gain 0.2.
    float bestScore = 0;
    for (int pass = 0; pass < 2 && best < 0; ++pass) {
        for (int i = 0; i < kMaxVoices; ++i) {
            const Slot& s = slots_[static_cast<size_t>(i)];
            if (pass == 0 && s.loop) continue;
            // At least 1, so an empty clip cannot cause a division by zero.
            const auto frames = static_cast<double>(std::max<size_t>(s.clip ? s.clip->frameCount() : 1, 1));
            const float left = s.loop ? 1.0f : static_cast<float>(std::max(0.0, 1.0 - s.position / frames));
            const float score = std::max(s.gainLeft, s.gainRight) * left;
            if (best < 0 || score < bestScore ||
                (score == bestScore && s.serial < slots_[static_cast<size_t>(best)].serial)) {
                best = i;
                bestScore = score;
            }
        }
    }
    log::debug("Audio: all {} voices busy; '{}' gives way", kMaxVoices,
               slots_[static_cast<size_t>(best)].clip ? slots_[static_cast<size_t>(best)].clip->name() : "?");
    return best;
}

void AudioSystem::start(AudioSource& source, AudioClipRef clip, float volumeScale, bool oneShot) {
    if (!clip) return;
    if (!std::isfinite(volumeScale)) {
        log::warn("AudioSource on '{}': volume scale is not a number, using 1", source.gameObject().name());
        volumeScale = 1;
    }
    if (!oneShot) {
        // play() restarts: the previous main voice of this source ends here.
        for (int i = 0; i < kMaxVoices; ++i) {
            // Releasing before allocateSlot frees this source's old slot, so a restart with all
            // voices busy does not take another sound's voice.
            const Slot& s = slots_[static_cast<size_t>(i)];
            if (s.active && s.owner == &source && !s.oneShot) release(i);
        }
    }
    const int index = allocateSlot();
    Slot& s = slots_[static_cast<size_t>(index)];
    // A slot taken over from another sound is overwritten without a Stop command; the Start queued
    // below uses the same index.
    s = Slot{};
    s.active = true;
    s.oneShot = oneShot;
    s.loop = !oneShot && source.loop;
    s.fresh = true;
    // owner is a raw pointer used only to compare identity, while source is the reference endFrame
    // checks before it reads the component.
    s.owner = &source;
    s.source = &source;
    s.clip = clip;
    s.volumeScale = volumeScale;
    s.serial = nextSerial_++;
    s.pitch = sanePitch(source.pitch);
    computeGains(source, volumeScale, s.gainLeft, s.gainRight);

    VoiceCommand c;
    c.kind = VoiceCommand::Kind::Start;
    c.slot = index;
    c.clip = clip;
    c.gainLeft = s.gainLeft;
    c.gainRight = s.gainRight;
    c.pitch = s.pitch;
    c.loop = s.loop;
    c.bus = source.bus;
    commands_.push_back(std::move(c));

    // Written over the last note, so its strings keep their room: a play allocates nothing.
    PlayEvent& e = note_;
    e.clip.assign(clip->name());
    // Distance and bus volumes are left out, so the record shows what was asked for, not what is
    // heard.
    e.volume = source.mute ? 0.0f : sane01(source.volume, 1.0f) * std::max(0.0f, volumeScale);
    e.source.assign(source.gameObject().name());
    e.oneShot = oneShot;
    e.bus = source.bus;
    backend_->notePlay(e);
}

void AudioSystem::release(int index) {
    Slot& s = slots_[static_cast<size_t>(index)];
    if (!s.active) return;
    // The slot is free at once, so a sound started later in the same frame may reuse the index;
    // its Start is queued after this Stop, and that order must be kept.
    s = Slot{};
    VoiceCommand c;
    c.kind = VoiceCommand::Kind::Stop;
    c.slot = index;
    commands_.push_back(std::move(c));
}

void AudioSystem::stopSource(const AudioSource& source, bool oneShotsToo) {
    for (int i = 0; i < kMaxVoices; ++i) {
        const Slot& s = slots_[static_cast<size_t>(i)];
        if (s.active && s.owner == &source && (oneShotsToo || !s.oneShot)) release(i);
    }
}

void AudioSystem::pauseSource(const AudioSource& source, bool paused) {
    for (int i = 0; i < kMaxVoices; ++i) {
        Slot& s = slots_[static_cast<size_t>(i)];
        if (!s.active || s.owner != &source || s.paused == paused) continue;
        // Only the source's own flag changes here; a voice that the system also holds stays quiet
        // when its source is unpaused.
        const bool wasQuiet = s.paused || s.held;
        s.paused = paused;
        sendHold(i, wasQuiet);
    }
}

bool AudioSystem::sourcePlaying(const AudioSource& source) const {
    // The held flag is ignored on purpose of the interface: a system pause does not make a source
    // report that it stopped.
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const Slot& s) { return s.active && s.owner == &source && !s.paused; });
}

void AudioSystem::endFrame() {
    const double dt = world_->time().unscaledDeltaTime();
    bool anySpatial = false;
    for (int i = 0; i < kMaxVoices; ++i) {
        Slot& s = slots_[static_cast<size_t>(i)];
        if (!s.active) continue;
        const AudioSource* src = s.source.get();
        // Catches sources that are gone or inactive; their voices, loops included, get a Stop.
        if (!src || !src->isActiveAndEnabled()) {
            release(i);
            continue;
        }
        // The frame time just measured belongs to the time before the sound began, so a fresh
        // voice does not advance yet.
        if (s.fresh) {
            s.fresh = false;
        } else if (!s.paused && !s.held) {
            // Position counts clip frames, not seconds: 0.01 s of a 48000 Hz clip at pitch 2
            // advances it by 960.
            s.position += dt * s.clip->sampleRate() * s.pitch;
            const auto frames = static_cast<double>(s.clip->frameCount());
            if (s.loop) {
                if (frames > 0) s.position = std::fmod(s.position, frames);
            } else if (s.position >= frames) {
                s = Slot{};  // the mixer's voice runs out by itself
                continue;
            }
        }
        // Follow moving sources and changed volume, mute or pitch.
        float left = 0, right = 0;
        // One-shots keep the scale and pitch they started with, but still follow the source's
        // volume, mute and position.
        const float scale = s.oneShot ? s.volumeScale : 1.0f;
        computeGains(*src, scale, left, right);
        const float pitch = s.oneShot ? s.pitch : sanePitch(src->pitch);
        anySpatial = anySpatial || src->spatialBlend > 0;
        // The comparison is with the values last sent, so small changes add up until they pass the
        // threshold and a slow fade is not lost.
        if (std::fabs(left - s.gainLeft) > 1e-4f || std::fabs(right - s.gainRight) > 1e-4f || pitch != s.pitch) {
            s.gainLeft = left;
            s.gainRight = right;
            s.pitch = pitch;
            VoiceCommand c;
            c.kind = VoiceCommand::Kind::Update;
            c.slot = i;
            c.gainLeft = left;
            c.gainRight = right;
            c.pitch = pitch;
            commands_.push_back(std::move(c));
        }
    }
    if (anySpatial && !listener() && !warnedNoListener_) {
        warnedNoListener_ = true;
        log::info("Audio: 3D sources play but no audio listener is enabled; they are heard unattenuated");
    }
    if (!commands_.empty()) backend_->submit(commands_);
    // Clears the queue even if the backend left it filled, and keeps its capacity for the next
    // frame.
    commands_.clear();
}

}  // namespace zen
