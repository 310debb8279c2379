#pragma once
// The software mixer: a fixed set of voices that play clips into an interleaved stereo float buffer,
// followed by a peak limiter, so any number of loud voices stays inside [-1, 1]. The game thread decides
// which voice plays what and sends commands; whoever owns the mixer (the audio thread, or a test) applies
// them between blocks. Nothing here allocates or logs while mixing.
#include <array>
#include <cstdint>

#include "engine/audio/audio_clip.hpp"

namespace zen {

enum class AudioBus : uint8_t { Sfx, Music };

struct VoiceCommand {
    enum class Kind : uint8_t { Start, Stop, Update, Pause, Resume, Buses, StopAll };
    Kind kind = Kind::Stop;
    int slot = -1;
    AudioClipRef clip;        // Start
    float gainLeft = 0;       // Start, Update
    float gainRight = 0;
    float pitch = 1;          // Start, Update
    bool loop = false;        // Start
    AudioBus bus = AudioBus::Sfx;
    float master = 1;         // Buses
    float sfx = 1;
    float music = 1;
};

class Mixer {
public:
    static constexpr int kVoices = 48;

    explicit Mixer(int outputRate = 48000);

    int outputRate() const { return outputRate_; }
    void apply(const VoiceCommand& command);
    // Mixes `frames` stereo frames into `out` (overwriting it) and advances every voice.
    void mix(float* out, int frames);
    int activeVoices() const;
    bool voiceActive(int slot) const;

private:
    struct Voice {
        AudioClipRef clip;
        double position = 0;  // in clip frames
        double step = 1;      // clip frames per output frame
        float gainLeft = 0, gainRight = 0;      // current, ramped towards the targets per block
        float targetLeft = 0, targetRight = 0;  // before the bus gain
        AudioBus bus = AudioBus::Sfx;
        bool active = false;
        bool loop = false;
        bool paused = false;
        bool stopping = false;  // fading to silence, freed at the end of the block
    };
    double stepFor(const AudioClip& clip, float pitch) const;
    float busGain(AudioBus bus) const;

    int outputRate_;
    std::array<Voice, kVoices> voices_{};
    float master_ = 1, sfx_ = 1, music_ = 1;
    float limiterGain_ = 1;
    float limiterRelease_;
};

}  // namespace zen
