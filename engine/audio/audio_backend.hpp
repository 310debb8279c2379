#pragma once
// Where the mixed sound goes. The audio system talks to one backend: the silent one (headless runs and
// tests; it keeps a record of what was played) or the SDL device. SDL stays behind this header.
#include <cstdint>
#include <cstddef>
#include <iterator>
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

// The most recent plays, oldest first, in a ring of fixed size: once it is full, a new play is written
// over the oldest one (reusing its strings), so keeping the record allocates nothing in a long run.
class RecentPlays {
public:
    explicit RecentPlays(size_t capacity) : ring_(capacity) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // i = 0 is the oldest kept.
    const PlayEvent& operator[](size_t i) const { return ring_[(first_ + i) % ring_.size()]; }
    const PlayEvent& front() const { return (*this)[0]; }
    const PlayEvent& back() const { return (*this)[size_ - 1]; }

    void push(const PlayEvent& e) {
        PlayEvent& slot = ring_[(first_ + size_) % ring_.size()];
        slot.clip.assign(e.clip);
        slot.volume = e.volume;
        slot.source.assign(e.source);
        slot.oneShot = e.oneShot;
        slot.bus = e.bus;
        if (size_ < ring_.size())
            ++size_;
        else
            first_ = (first_ + 1) % ring_.size();
    }
    void clear() { first_ = size_ = 0; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PlayEvent;
        using difference_type = std::ptrdiff_t;
        using pointer = const PlayEvent*;
        using reference = const PlayEvent&;
        const_iterator(const RecentPlays* r, size_t i) : r_(r), i_(i) {}
        reference operator*() const { return (*r_)[i_]; }
        pointer operator->() const { return &(*r_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return r_ == o.r_ && i_ == o.i_; }

    private:
        const RecentPlays* r_;
        size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    std::vector<PlayEvent> ring_;
    size_t first_ = 0;
    size_t size_ = 0;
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

    explicit SilentAudioBackend(int sampleRate = 48000) : mixer_(sampleRate), recent_(kRecentPlays) {}

    std::string_view name() const override { return "silent"; }
    int sampleRate() const override { return mixer_.outputRate(); }
    void submit(std::vector<VoiceCommand>& commands) override;
    void notePlay(const PlayEvent& event) override;

    // Since the start or the last clearEvents.
    int playCount(std::string_view clipName) const;
    int totalPlays() const;
    // The last kRecentPlays plays, oldest first.
    const RecentPlays& events() const { return recent_; }
    void clearEvents();

    // Mixes the next `frames` stereo frames of what has been submitted so far.
    std::vector<float> render(int frames);
    Mixer& mixer() { return mixer_; }

private:
    Mixer mixer_;
    RecentPlays recent_;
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
