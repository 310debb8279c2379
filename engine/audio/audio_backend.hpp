#pragma once
// Where the mixed sound goes. The audio system talks to one backend: the silent one (headless runs and
// tests; it keeps a record of what was played) or the SDL device. SDL stays behind this header.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/mixer.hpp"

namespace zen {

struct PlayEvent {
    std::string clip;
    float volume = 0;      // source volume x one-shot scale (0 when muted), before distance and buses
    std::string source;    // name of the source's object
    bool oneShot = false;
    AudioBus bus = AudioBus::Sfx;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;
    virtual int sampleRate() const = 0;
    // The voice commands of one frame, in order. Called on the game thread; must not block for long.
    virtual void submit(std::vector<VoiceCommand>& commands) = 0;
    // Every play request that reached a voice.
    virtual void notePlay(const PlayEvent& /*event*/) {}
};

// Plays nothing out loud. Counts plays by clip name, keeps the most recent plays in full, and keeps a
// mixer that tests can render offline to hear (in numbers) what a device would have played. A headless
// match with a crowd plays sounds for as long as it runs: the record stays the same size.
class SilentAudioBackend : public AudioBackend {
public:
    static constexpr size_t kRecentPlays = 512;

    explicit SilentAudioBackend(int sampleRate = 48000) : mixer_(sampleRate) {}

    std::string_view name() const override { return "silent"; }
    int sampleRate() const override { return mixer_.outputRate(); }
    void submit(std::vector<VoiceCommand>& commands) override;
    void notePlay(const PlayEvent& event) override;

    // Since the start or the last clearEvents.
    int playCount(std::string_view clipName) const;
    int totalPlays() const;
    // The last kRecentPlays plays, oldest first.
    const std::deque<PlayEvent>& events() const { return recent_; }
    void clearEvents();

    // Mixes the next `frames` stereo frames of what has been submitted so far.
    std::vector<float> render(int frames);
    Mixer& mixer() { return mixer_; }

private:
    Mixer mixer_;
    std::deque<PlayEvent> recent_;
    std::map<std::string, int64_t, std::less<>> counts_;  // by clip name: the game's clips are a fixed set
    int64_t total_ = 0;
};

// The SDL2 audio device. Mixing runs in SDL's audio callback; the game thread only appends to a
// mutex-guarded inbox that the callback takes over with a try-lock, so neither side waits on the other
// for more than a swap.
class SdlAudioBackend : public AudioBackend {
public:
    // Null (and a log line) when the audio subsystem or the device cannot be opened.
    static std::unique_ptr<SdlAudioBackend> open(int preferredRate = 48000);
    ~SdlAudioBackend() override;

    std::string_view name() const override { return "sdl"; }
    int sampleRate() const override;
    void submit(std::vector<VoiceCommand>& commands) override;
    // Stereo frames mixed by the device callback so far.
    uint64_t framesMixed() const;

    struct Impl;

private:
    explicit SdlAudioBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zen
