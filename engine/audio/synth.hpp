#pragma once
// The building blocks of sounds made from code: sample buffers, a noise generator of our own, filters,
// envelopes and the oscillators and drums of a small music engine. Every block is deterministic (fixed
// seeds, no clocks), so a sound built from them is the same on every run and every device.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zen::synth {

inline constexpr int kSampleRate = 48000;
inline constexpr float kRate = static_cast<float>(kSampleRate);
inline constexpr float kPi = 3.14159265359f;
inline constexpr float kTwoPi = 2.0f * kPi;

// Mono samples at kSampleRate.
using Buffer = std::vector<float>;

// Silence `seconds` long.
Buffer makeBuffer(float seconds);

// Our own generator so every platform makes the same noise.
struct Noise {
    uint64_t state;
    explicit Noise(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    float next() {  // -1..1
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const uint64_t v = state * 0x2545F4914F6CDD1DULL;
        return static_cast<float>(v >> 40) / static_cast<float>(1ULL << 23) - 1.0f;
    }
};

struct OnePole {
    float a = 1, z = 0;
    void setCutoff(float hz);
    float lowpass(float x) { return z += a * (x - z); }
    float highpass(float x) { return x - lowpass(x); }
};

// Resonant band-pass (constant peak gain), for formants, clicks and swishes.
struct BandPass {
    float b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void set(float hz, float q);
    float process(float x) {
        const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

float midiHz(float note);
// Scales the buffer so its loudest sample is `peak`.
void normalize(Buffer& b, float peak);
// Short fades at both ends so no clip starts or stops with a click.
void fadeEdges(Buffer& b, float inSeconds, float outSeconds);
void softClip(Buffer& b, float drive);
// Adds `src` into `b` from `at` seconds on, scaled by `level`.
void mixIn(Buffer& b, const Buffer& src, float at, float level);

// ---- the music engine

enum class Wave { Sine, Triangle, Saw, Bell };

struct Note {
    float start, length, hz, level;
    float attack, release;
    Wave wave;
    float cutoff = 0;  // 0 = no filter
    float detuneCents = 0;
};

// One period of a wave at `phase` (0..1).
float waveAt(Wave w, float phase);
// Adds a tone into `b` at its start; with `wrap`, writes wrap around the end so loops join without a seam.
void addNote(Buffer& b, const Note& n, bool wrap);
// Adds a drum hit at `at` seconds, wrapping around the end: kind 0 a kick, 1 a soft snare, 2 a closed hat.
void addDrum(Buffer& b, float at, int kind, uint64_t seed);

}  // namespace zen::synth
