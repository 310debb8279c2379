/*
 * Renders sound into mono float buffers. The helpers shape or combine whole buffers in place,
 * while addNote() and addDrum() run oscillators, noise, filters and envelopes sample by sample and
 * add the result to what the buffer already holds. Times arrive in seconds and are cut down to
 * whole samples at kRate. Because notes and drums add up, a mix can pass 1 until normalize()
 * scales it.
 */
#include "engine/audio/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zen::synth {

Buffer makeBuffer(float seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0f); }

// The clamp to 10..21600 Hz keeps the smoothing factor above 0 and below 1, so the filter neither
// freezes nor overshoots its input.
void OnePole::setCutoff(float hz) { a = 1.0f - std::exp(-kTwoPi * std::clamp(hz, 10.0f, kRate * 0.45f) / kRate); }

// Dividing by a0 here spares process() a division per sample. The coefficient for x1 is zero in
// this filter, which is why process() has no such term.
void BandPass::set(float hz, float q) {
    const float w = kTwoPi * std::clamp(hz, 20.0f, kRate * 0.45f) / kRate;
    const float alpha = std::sin(w) / (2.0f * q);
    const float a0 = 1.0f + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2.0f * std::cos(w) / a0;
    a2 = (1.0f - alpha) / a0;
}

float midiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

void normalize(Buffer& b, float peak) {
    float m = 0;
    for (float s : b) m = std::max(m, std::fabs(s));
    // A silent buffer is left alone, since dividing by its peak would fill it with NaN.
    if (m > 1e-9f)
        for (float& s : b) s *= peak / m;
}

void fadeEdges(Buffer& b, float inSeconds, float outSeconds) {
    const size_t in = std::min(b.size(), static_cast<size_t>(inSeconds * kRate));
    const size_t out = std::min(b.size(), static_cast<size_t>(outSeconds * kRate));
    // The outermost sample is multiplied by 0: a fade of 4 samples scales by 0, 0.25, 0.5 and
    // 0.75. Fades longer than the buffer are shortened to fit.
    for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

void softClip(Buffer& b, float drive) {
    // Scales the curve so an input of 1 still comes out as 1, while quieter samples are lifted
    // relative to it.
    const float norm = 1.0f / std::tanh(drive);
    for (float& s : b) s = std::tanh(s * drive) * norm;
}

void mixIn(Buffer& b, const Buffer& src, float at, float level) {
    const auto start = static_cast<size_t>(at * kRate);
    for (size_t i = 0; i < src.size() && start + i < b.size(); ++i) b[start + i] += src[i] * level;
}

namespace {

// The music renders millions of oscillator samples; a table keeps it to a few milliseconds per second.
struct SineTable {
    static constexpr int kSize = 4096;
    // The extra entry lets at() read values[i + 1] when i is 4095. This holds only while the phase
    // stays below 1.
    std::array<float, kSize + 1> values{};
    SineTable() {
        for (int i = 0; i <= kSize; ++i) values[static_cast<size_t>(i)] = std::sin(kTwoPi * static_cast<float>(i) / kSize);
    }
    float at(float phase) const {  // phase in 0..1
        const float x = phase * kSize;
        const auto i = static_cast<size_t>(x);
        const float f = x - static_cast<float>(i);
        return values[i] + (values[i + 1] - values[i]) * f;
    }
};
const SineTable& sineTable() {
    static const SineTable table;
    return table;
}

}  // namespace

float waveAt(Wave w, float phase) {
    switch (w) {
        case Wave::Sine: return sineTable().at(phase);
        case Wave::Triangle: return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
        case Wave::Saw: return 2.0f * phase - 1.0f;
        case Wave::Bell: {
            float twice = 2.0f * phase;
            if (twice >= 1.0f) twice -= 1.0f;
            return sineTable().at(phase) + 0.35f * sineTable().at(twice);
        }
    }
    return 0;
}

void addNote(Buffer& b, const Note& n, bool wrap) {
    const auto start = static_cast<size_t>(n.start * kRate);
    const auto len = static_cast<size_t>((n.length + n.release) * kRate);
    OnePole f1, f2;
    if (n.cutoff > 0) {
        f1.setCutoff(n.cutoff);
        f2.setCutoff(n.cutoff);
    }
    const float ratio = std::pow(2.0f, n.detuneCents / 1200.0f);
    const auto held = static_cast<size_t>(n.length * kRate);
    // The time constant is 0.3 of the release, so about exp(-3.33), or 3.6 percent, of the level
    // is left when the note is cut off. The floor covers a release of zero.
    const float releaseStep = std::exp(-1.0f / (std::max(n.release * 0.3f, 1e-3f) * kRate));
    const float attackStep = 1.0f / (std::max(n.attack, 1e-4f) * kRate);
    float rise = 0, fall = 1;
    const float incA = n.hz / kRate, incB = n.hz * ratio / kRate;
    // The second oscillator starts at another phase, so a detuned pair does not begin in unison.
    float pa = 0, pb = 0.37f;
    for (size_t i = 0; i < len; ++i) {
        size_t at = start + i;
        if (at >= b.size()) {
            if (!wrap) break;
            at %= b.size();
        }
        rise = std::min(1.0f, rise + attackStep);
        if (i > held) fall *= releaseStep;
        const float env = rise * fall;
        // Phases stay in 0..1 by subtraction: floor() is a library call on baseline x86 and this loop is hot.
        pa += incA;
        if (pa >= 1.0f) pa -= 1.0f;
        float s = waveAt(n.wave, pa);
        if (n.detuneCents != 0) {
            pb += incB;
            if (pb >= 1.0f) pb -= 1.0f;
            s = 0.5f * (s + waveAt(n.wave, pb));
        }
        // Two one-pole filters in series cut the highs more steeply than one.
        if (n.cutoff > 0) s = f2.lowpass(f1.lowpass(s));
        b[at] += s * env * n.level;
    }
}

void addDrum(Buffer& b, float at, int kind, uint64_t seed) {
    Noise noise(seed);
    OnePole hp;
    hp.setCutoff(kind == 2 ? 7000.0f : 1500.0f);
    BandPass snare;
    snare.set(1800, 1.2f);
    // By these lengths the decays below have fallen to about 5, 3 and 2 percent, so the cut is
    // faint.
    const float seconds = kind == 0 ? 0.35f : kind == 1 ? 0.25f : 0.06f;
    const auto start = static_cast<size_t>(at * kRate);
    const auto len = static_cast<size_t>(seconds * kRate);
    float phase = 0;
    for (size_t i = 0; i < len; ++i) {
        const size_t idx = (start + i) % b.size();
        const float t = static_cast<float>(i) / kRate;
        const float n = noise.next();
        float s = 0;
        if (kind == 0) {  // kick
            // The phase is accumulated because the pitch slides from 145 Hz towards 45 Hz, passing
            // about 82 Hz at 0.03 s. Multiplying the current pitch by t instead would bend the
            // sweep.
            phase += kTwoPi * (45.0f + 100.0f * std::exp(-t / 0.03f)) / kRate;
            s = std::sin(phase) * std::exp(-t / 0.12f) * 0.55f;
        } else if (kind == 1) {  // snare, brushed soft
            phase += kTwoPi * 190.0f / kRate;
            s = (snare.process(n) * 0.7f + std::sin(phase) * 0.3f) * std::exp(-t / 0.07f) * 0.22f;
        } else {  // closed hat
            s = hp.highpass(n) * std::exp(-t / 0.015f) * 0.05f;
        }
        b[idx] += s;
    }
}

}  // namespace zen::synth
