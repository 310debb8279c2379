/*
 * Synthesises the game's sound effects and music from noise, filters and oscillators, and caches
 * one finished clip per sound. generate() picks a recipe, whose layers are added into a buffer and
 * then shaped and levelled; render() turns that buffer into a new clip on each call, while clip()
 * keeps the first result. ClipWarmUp does the same work ahead of time in slices driven by step(),
 * and hands its clip to the same cache. If clip() is called midway, it runs the registered
 * warm-up's remaining slices itself.
 */
#include "game/misc/GameSounds.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/platform/log.hpp"

namespace zen::synth {
namespace {

// ---------------------------------------------------------------- gunfire

struct ShotParams {
    float length;
    float crack;                 // level of the supersonic/mechanical crack
    // Noise under the crack: the low-pass cutoff glides from bodyCutStart to bodyCutEnd, and
    // bodyDecay is the time constant of the fade in seconds.
    float bodyCutStart, bodyCutEnd, bodyDecay, body;
    // A sine falling from thumpStart towards thumpEnd in Hz, which gives the shot its weight.
    float thumpStart, thumpEnd, thumpDecay, thump;
    float tailCut, tailDecay, tail;
    float echoDelay, echo;       // one slap-back from the surroundings
    // Handed to softClip after the layers are summed, so it colours the whole mix.
    float drive;
    uint64_t seed;
};

// Sums four layers per sample. The three noise layers filter the same random value, so they are
// heard as one event. Each decay is exp(-t / constant), down to about 37% after one constant: the
// crack, at 4 ms, is nearly gone by 20 ms.
Buffer shot(const ShotParams& p) {
    Buffer b = makeBuffer(p.length);
    Noise noise(p.seed);
    OnePole crackHp, body1, body2, tailLp;
    crackHp.setCutoff(2500);
    tailLp.setCutoff(p.tailCut);
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float n = noise.next();
        const float crack = crackHp.highpass(n) * std::exp(-t / 0.004f) * p.crack;
        // Refreshing the cutoff every 32 samples spares an exp and two filter set-ups in between;
        // i = 0 passes the test, so both filters are set before first use. The glide takes twice
        // bodyDecay: the pistol (4000 to 500 Hz, 0.05 s) is at 500 + 3500 * 0.37, about 1790 Hz,
        // after 0.1 s.
        if ((i & 31) == 0) {
            const float k = std::exp(-t / (p.bodyDecay * 2.0f));
            const float cut = p.bodyCutEnd + (p.bodyCutStart - p.bodyCutEnd) * k;
            body1.setCutoff(cut);
            body2.setCutoff(cut);
        }
        const float body = body2.lowpass(body1.lowpass(n)) * std::exp(-t / p.bodyDecay) * p.body;
        const float f = p.thumpEnd + (p.thumpStart - p.thumpEnd) * std::exp(-t / 0.025f);
        // The phase is accumulated because f changes with every sample; sin(kTwoPi * f * t) would
        // give the wrong pitch while f falls. The pistol starts at 180 Hz and is near 110 Hz after
        // 25 ms.
        phase += kTwoPi * f / kRate;
        const float thump = std::sin(phase) * std::exp(-t / p.thumpDecay) * p.thump;
        // The second exponential swells the tail in over about 8 ms, so it follows the crack
        // instead of adding to it.
        const float tail = tailLp.lowpass(n) * std::exp(-t / p.tailDecay) * (1.0f - std::exp(-t / 0.008f)) * p.tail;
        b[i] = crack + body + thump + tail;
    }
    if (p.echo > 0) {
        const auto d = static_cast<size_t>(p.echoDelay * kRate);
        OnePole dull;
        dull.setCutoff(1500);
        // Runs from the end to the start so that b[i - d] is still dry when it is read. Going
        // forwards would echo the echoes and make a repeating train. Samples before d have no
        // source and stay as they are, and a delay longer than the buffer adds nothing.
        for (size_t i = b.size(); i-- > d;) b[i] += dull.lowpass(b[i - d]) * p.echo;
    }
    softClip(b, p.drive);
    fadeEdges(b, 0.0005f, 0.02f);
    normalize(b, 0.9f);
    return b;
}

// A metallic click: a noise burst through a ringing band-pass plus a dull knock.
void addClick(Buffer& b, float at, float hz, float q, float decay, float level, uint64_t seed) {
    Noise noise(seed);
    BandPass ring;
    ring.set(hz, q);
    OnePole knock;
    knock.setCutoff(600);
    const auto start = static_cast<size_t>(at * kRate);
    // Eight decay constants bring the ring down to about 0.03%, so nothing audible is cut off: a
    // decay of 0.012 s gives 0.106 s. The loop also stops at the end of the buffer, so a late
    // click is shortened, not written past it.
    const auto len = static_cast<size_t>((decay * 8 + 0.01f) * kRate);
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The burst lasts a few milliseconds and drives both filters; the ringing after it is the
        // band-pass's own, faded by the slower decay.
        const float burst = noise.next() * std::exp(-t / 0.0015f);
        b[start + i] += (ring.process(burst) * 6.0f * std::exp(-t / decay) + knock.lowpass(burst) * 1.5f) * level;
    }
}

// A magazine or slide scraping along: band-passed noise with a bell-shaped envelope.
void addSlide(Buffer& b, float at, float seconds, float hz, float level, uint64_t seed) {
    Noise noise(seed);
    BandPass bp;
    bp.set(hz, 1.5f);
    const auto start = static_cast<size_t>(at * kRate);
    const auto len = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < len && start + i < b.size(); ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(len);
        // Squared below, the sine starts and ends at zero with no slope, so the scrape has no
        // click at its edges; a quarter of the way in the envelope is 0.5.
        const float env = std::sin(kPi * x);
        b[start + i] += bp.process(noise.next()) * env * env * level;
    }
}

// A click, a scrape, then a duller knock at 0.17 s. Consecutive seeds give each layer different
// noise.
Buffer magOut(uint64_t seed) {
    Buffer b = makeBuffer(0.4f);
    addClick(b, 0.01f, 3200, 9, 0.012f, 0.8f, seed);
    addSlide(b, 0.03f, 0.12f, 1400, 0.5f, seed + 1);
    addClick(b, 0.17f, 900, 4, 0.02f, 0.5f, seed + 2);
    fadeEdges(b, 0.001f, 0.02f);
    normalize(b, 0.7f);
    return b;
}

// Here the scrape comes first and the main click lands as it ends, at 0.1 s, with a brighter one
// 30 ms later.
Buffer magIn(uint64_t seed) {
    Buffer b = makeBuffer(0.4f);
    addSlide(b, 0.0f, 0.1f, 1200, 0.5f, seed);
    addClick(b, 0.1f, 2600, 8, 0.015f, 1.0f, seed + 1);
    addClick(b, 0.13f, 4200, 10, 0.01f, 0.6f, seed + 2);
    fadeEdges(b, 0.001f, 0.02f);
    normalize(b, 0.75f);
    return b;
}

Buffer reload() {
    Buffer b = makeBuffer(1.8f);
    const Buffer out = magOut(71), in = magIn(72);
    // No bounds test is needed here: 0.4 s of samples fit into 1.8 s. Shortening the reload buffer
    // below that would break this loop, while the one for magIn checks its end.
    for (size_t i = 0; i < out.size(); ++i) b[i] += out[i];
    const auto at = static_cast<size_t>(0.8f * kRate);
    for (size_t i = 0; i < in.size() && at + i < b.size(); ++i) b[at + i] += in[i];
    // The charging handle: pulled back, then released forward.
    addSlide(b, 1.3f, 0.08f, 1800, 0.35f, 73);
    addClick(b, 1.36f, 3000, 7, 0.012f, 0.7f, 74);
    addClick(b, 1.46f, 2200, 6, 0.018f, 0.9f, 75);
    fadeEdges(b, 0.001f, 0.03f);
    normalize(b, 0.75f);
    return b;
}

Buffer emptyClick() {
    Buffer b = makeBuffer(0.12f);
    addClick(b, 0.002f, 3800, 12, 0.008f, 1.0f, 81);
    addClick(b, 0.03f, 1500, 5, 0.01f, 0.3f, 82);
    fadeEdges(b, 0.0005f, 0.01f);
    normalize(b, 0.6f);
    return b;
}

// ---------------------------------------------------------------- heavy

Buffer launcherThump() {
    Buffer b = makeBuffer(0.8f);
    Noise noise(91);
    OnePole lp;
    lp.setCutoff(900);
    BandPass whoosh;
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float f = 45.0f + 70.0f * std::exp(-t / 0.04f);
        phase += kTwoPi * f / kRate;
        // The centre climbs from 700 Hz to about 2700 Hz over the 0.8 s. Index 0 passes the test,
        // so the filter is set before its first process().
        if ((i & 63) == 0) whoosh.set(700.0f + 2500.0f * t, 2.0f);
        const float n = noise.next();
        b[i] = std::sin(phase) * std::exp(-t / 0.12f) + lp.lowpass(n) * std::exp(-t / 0.06f) * 0.8f +
               whoosh.process(n) * std::exp(-t / 0.25f) * (1.0f - std::exp(-t / 0.05f)) * 0.6f;
    }
    softClip(b, 1.5f);
    fadeEdges(b, 0.0005f, 0.05f);
    normalize(b, 0.9f);
    return b;
}

// Noise through two low-passes in series, closing from 3150 Hz towards 150 Hz, makes the rumble;
// the series gives a steeper cut than one filter. Under it a sine falls from 68 Hz towards 28 Hz,
// and crackles lie on top.
Buffer explosion() {
    Buffer b = makeBuffer(2.4f);
    Noise noise(101), sparks(102);
    OnePole lp1, lp2, hp;
    hp.setCutoff(3000);
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        if ((i & 31) == 0) {
            const float cut = 150.0f + 3000.0f * std::exp(-t / 0.25f);
            lp1.setCutoff(cut);
            lp2.setCutoff(cut);
        }
        const float n = noise.next();
        const float rumble = lp2.lowpass(lp1.lowpass(n)) * std::exp(-t / 0.55f) * (1.0f - std::exp(-t / 0.004f));
        const float f = 28.0f + 40.0f * std::exp(-t / 0.15f);
        phase += kTwoPi * f / kRate;
        const float sub = std::sin(phase) * std::exp(-t / 0.5f) * 0.9f;
        // Debris: sparse crackles over the first second.
        const float s = sparks.next();
        // Only noise values beyond 0.9985 in size get through, which makes the crackles rare and
        // irregular. The high-pass below is fed the zeros in between too, so its state settles
        // after each one.
        const float crackle = (t < 1.2f && std::fabs(s) > 0.9985f) ? s * std::exp(-t / 0.5f) * 3.0f : 0.0f;
        b[i] = rumble * 2.5f + sub + hp.highpass(crackle);
    }
    softClip(b, 2.0f);
    fadeEdges(b, 0.0005f, 0.2f);
    normalize(b, 0.95f);
    return b;
}

// ---------------------------------------------------------------- voices

struct VoiceParams {
    float length;
    float pitchStart, pitchEnd;
    float f1, f2, f3;            // formants
    float attack, decay;
    float breath;
    float jitter;                // random pitch wobble, fraction of f0
    float tremolo;               // roughness, Hz (0 off)
    uint64_t seed;
};

// A pulse train plus breath noise feeds three band-passes side by side, weighted 1, 0.6 and 0.25.
// The pitch glides in a straight line over the length: Grunt1 goes from 140 Hz through 122.5 Hz
// halfway to 105 Hz.
Buffer voice(const VoiceParams& p) {
    Buffer b = makeBuffer(p.length);
    Noise noise(p.seed);
    BandPass form1, form2, form3;
    form1.set(p.f1, 5);
    form2.set(p.f2, 7);
    form3.set(p.f3, 9);
    OnePole wobble;
    wobble.setCutoff(8);
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float x = t / p.length;
        const float n = noise.next();
        // The 8 Hz low-pass turns noise into a slow drift but leaves little of its level, which
        // the factor 20 makes up for.
        const float f0 = (p.pitchStart + (p.pitchEnd - p.pitchStart) * x) * (1.0f + wobble.lowpass(n) * p.jitter * 20);
        // Here phase counts cycles, not radians. The floor below keeps it in 0 to 1, which the
        // pulse formula relies on.
        phase += f0 / kRate;
        phase -= std::floor(phase);
        // A glottal pulse train: a sawtooth with a rounded edge is close enough under formants.
        const float glottis = (2.0f * phase - 1.0f) * (1.0f - phase);
        const float src = glottis + n * p.breath;
        float v = form1.process(src) * 1.0f + form2.process(src) * 0.6f + form3.process(src) * 0.25f;
        // Swings the level between 0.2 and 1.0, so the voice turns rough without dropping out.
        if (p.tremolo > 0) v *= 0.6f + 0.4f * std::sin(kTwoPi * p.tremolo * t);
        const float env = (1.0f - std::exp(-t / p.attack)) * std::exp(-t / p.decay);
        b[i] = v * env;
    }
    softClip(b, 1.2f);
    fadeEdges(b, 0.002f, 0.05f);
    normalize(b, 0.8f);
    return b;
}

// pitch scales the 75 Hz thud and the 700 Hz low-pass together, while the grit filter stays at
// 3000 Hz. A value below 1 sounds heavier: land() passes 0.65, for about 49 Hz and 455 Hz.
Buffer footstep(uint64_t seed, float pitch) {
    Buffer b = makeBuffer(0.22f);
    Noise noise(seed);
    OnePole lp, grit;
    lp.setCutoff(700 * pitch);
    grit.setCutoff(3000);
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        phase += kTwoPi * 75.0f * pitch / kRate;
        const float n = noise.next();
        // Heel then toe: two soft impacts 40 ms apart.
        const float heel = std::exp(-t / 0.03f);
        // Before 40 ms the exponent would be positive and the toe would start near 3, far above
        // the heel's 1, so it is held at 0 until then.
        const float toe = t > 0.04f ? std::exp(-(t - 0.04f) / 0.025f) * 0.6f : 0.0f;
        b[i] = std::sin(phase) * heel * 0.7f + lp.lowpass(n) * (heel + toe) * 1.5f +
               grit.highpass(n) * (heel + toe) * 0.08f;
    }
    fadeEdges(b, 0.001f, 0.03f);
    normalize(b, 0.6f);
    return b;
}

Buffer knifeSwipe() {
    Buffer b = makeBuffer(0.32f);
    Noise noise(111);
    BandPass bp;
    for (size_t i = 0; i < b.size(); ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(b.size());
        // The centre rises by equal ratios in equal times: 600 Hz at the start, about 1700 Hz
        // halfway, close to 4800 Hz at the end.
        if ((i & 31) == 0) bp.set(600.0f * std::pow(8.0f, x), 2.5f);
        // The power moves the peak forward, to about 37% of the length instead of the middle, so
        // the swipe rises fast and trails off.
        const float env = std::sin(kPi * std::pow(x, 0.7f));
        b[i] = bp.process(noise.next()) * env * env;
    }
    fadeEdges(b, 0.002f, 0.02f);
    normalize(b, 0.7f);
    return b;
}

// A decaying tone with a 2 ms noise burst at its front. level goes to normalize, so it sets the
// finished loudness and not the balance of the two layers.
Buffer tick(float seconds, float toneHz, float toneDecay, float noiseHz, float level, uint64_t seed) {
    Buffer b = makeBuffer(seconds);
    Noise noise(seed);
    BandPass bp;
    bp.set(noiseHz, 4);
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        b[i] = std::sin(kTwoPi * toneHz * t) * std::exp(-t / toneDecay) +
               bp.process(noise.next()) * std::exp(-t / 0.002f) * 2.0f;
    }
    fadeEdges(b, 0.0003f, 0.005f);
    normalize(b, level);
    return b;
}

// The music is a list of parts, one note or drum hit each, mixed in order into one buffer. The sliced
// warm-up mixes the same parts in the same order, so both make the same samples to the bit.
using MusicPart = std::function<void(Buffer&)>;
// In seconds: a bar is 2, and 16 bars fill a 32 s buffer. music() and the sliced warm-up share
// these constants, as their results must match.
constexpr float kMusicBeat = 0.5f;  // 120 bpm
constexpr float kMusicBar = 4 * kMusicBeat;
constexpr int kMusicBars = 16;
constexpr float kMusicPeak = 0.7f;

// Lists the score without rendering it: 48 pad notes, 80 bass notes, 96 arpeggio notes and 172
// drum hits, 396 parts in all. Keep the order stable, since float sums round differently when
// added in another order.
std::vector<MusicPart> musicParts() {
    constexpr float beat = kMusicBeat;
    constexpr float bar = kMusicBar;
    std::vector<MusicPart> parts;
    // Each part holds its own copy of the note, because it runs after this function has returned.
    // The reference to the list is used only while the list is being built.
    const auto note = [&parts](const Note& n) { parts.push_back([n](Buffer& b) { addNote(b, n, true); }); };
    const auto drum = [&parts](float at, int kind, uint64_t seed) {
        parts.push_back([at, kind, seed](Buffer& b) { addDrum(b, at, kind, seed); });
    };
    // A minor: Am - F - C - G, the progression players know from a hundred menus.
    constexpr std::array<std::array<int, 3>, 4> chords{{{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}}};
    // One bass root per chord, as MIDI note numbers in the same order as the chords; change the
    // two tables together.
    constexpr std::array<int, 4> roots{45, 41, 48, 43};
    for (int bi = 0; bi < kMusicBars; ++bi) {
        const auto& chord = chords[static_cast<size_t>(bi % 4)];
        const float t0 = static_cast<float>(bi) * bar;
        // Pad: detuned saws under a low-pass, swelling into each bar.
        for (int n : chord) note({t0, bar, midiHz(static_cast<float>(n)), 0.10f, 0.35f, 0.6f, Wave::Saw, 1100, 7});
        // Bass: root on the beat, a pickup on the off-beats, the fifth on beat three.
        const int root = roots[static_cast<size_t>(bi % 4)];
        // Pairs of a position in beats and semitones above the root. In the first bar, with root
        // 45, the pair {2, 7} plays note 52 at 1.0 s.
        const std::array<std::pair<float, int>, 5> bass{{{0, 0}, {1.5f, 0}, {2, 7}, {3, 0}, {3.5f, 12}}};
        for (auto [pos, interval] : bass)
            note({t0 + pos * beat, 0.35f, midiHz(static_cast<float>(root + interval)), 0.32f, 0.005f, 0.15f, Wave::Sine,
                  0, 0});
        // Arpeggio from the fifth bar on, an octave up, with a different figure in the second half.
        if (bi >= 4) {
            const std::array<int, 8> figureA{0, 1, 2, 1, 0, 1, 2, 3};
            const std::array<int, 8> figureB{2, 1, 0, 1, 3, 2, 1, 2};
            const auto& figure = bi >= 8 ? figureB : figureA;
            for (int e = 0; e < 8; ++e) {
                const int idx = figure[static_cast<size_t>(e)];
                // Index 3 stands for the first chord tone two octaves up and must be caught here,
                // as the chord has just three entries. Over A minor, 0 gives note 69 and 3 gives
                // 81.
                const int n = idx == 3 ? chord[0] + 24 : chord[static_cast<size_t>(idx)] + 12;
                note({t0 + static_cast<float>(e) * beat * 0.5f, 0.12f, midiHz(static_cast<float>(n)), 0.08f, 0.004f,
                      0.35f, Wave::Bell, 0, 0});
            }
        }
        // Drums: kick on one and three, snare on two and four, hats on the eighths (from bar three).
        for (int q = 0; q < 4; ++q) {
            const float at = t0 + static_cast<float>(q) * beat;
            // At most 15 * 16 + 3 = 243, so the offsets of 1000, 2000 and 3000 below keep each
            // hit's seed different from the others.
            const auto seed = static_cast<uint64_t>(bi * 16 + q);
            if (q % 2 == 0) drum(at, 0, seed);
            if (bi >= 2 && q % 2 == 1) drum(at, 1, seed + 1000);
            if (bi >= 2) {
                drum(at, 2, seed + 2000);
                drum(at + beat * 0.5f, 2, seed + 3000);
            }
        }
    }
    return parts;
}

Buffer music() {
    Buffer b = makeBuffer(kMusicBar * kMusicBars);
    for (const MusicPart& part : musicParts()) part(b);
    normalize(b, kMusicPeak);
    return b;
}

// The win is a rising run at 0.12 s steps, then the same four notes held together from 0.55 s over
// a low C. The loss steps down every 0.35 s and settles on its long note at 1.05 s, with a bass E
// beneath.
Buffer jingle(bool win) {
    Buffer b = makeBuffer(win ? 1.8f : 2.3f);
    if (win) {
        const std::array<int, 4> run{72, 76, 79, 84};  // C E G C
        for (size_t i = 0; i < run.size(); ++i)
            addNote(b, {0.12f * static_cast<float>(i), 0.1f, midiHz(static_cast<float>(run[i])), 0.3f, 0.004f, 0.25f,
                        Wave::Bell, 0, 0},
                    false);
        for (int n : {72, 76, 79, 84})
            addNote(b, {0.55f, 0.7f, midiHz(static_cast<float>(n)), 0.18f, 0.01f, 0.5f, Wave::Triangle, 0, 4}, false);
        addNote(b, {0.55f, 0.7f, midiHz(48), 0.3f, 0.01f, 0.5f, Wave::Sine, 0, 0}, false);
    } else {
        const std::array<int, 3> fall{67, 66, 65};  // G F# F, then a long E
        for (size_t i = 0; i < fall.size(); ++i)
            addNote(b, {0.35f * static_cast<float>(i), 0.3f, midiHz(static_cast<float>(fall[i])), 0.3f, 0.01f, 0.1f,
                        Wave::Saw, 1400, 8},
                    false);
        addNote(b, {1.05f, 0.8f, midiHz(64), 0.3f, 0.01f, 0.45f, Wave::Saw, 1200, 12}, false);
        addNote(b, {1.05f, 0.8f, midiHz(40), 0.35f, 0.02f, 0.45f, Wave::Sine, 0, 0}, false);
    }
    fadeEdges(b, 0.002f, 0.1f);
    normalize(b, 0.75f);
    return b;
}

// ---------------------------------------------------------------- actions

Buffer knifeHit() {
    // A dull low knock with a short wet slice on top: heard as a hit, not as a shot.
    Buffer b = makeBuffer(0.25f);
    Noise noise(191);
    OnePole body;
    body.setCutoff(450);
    BandPass slice;
    slice.set(2400, 3);
    float phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Falls in a straight line from 110 Hz to 60 Hz over 80 ms. The min holds it there;
        // without it the frequency would pass zero at 0.176 s, inside the 0.25 s buffer.
        phase += kTwoPi * (110.0f - 50.0f * std::min(1.0f, t / 0.08f)) / kRate;
        const float n = noise.next();
        b[i] = std::sin(phase) * std::exp(-t / 0.05f) + body.lowpass(n) * 2.0f * std::exp(-t / 0.04f) +
               slice.process(n) * 0.5f * std::exp(-t / 0.02f);
    }
    softClip(b, 1.5f);
    fadeEdges(b, 0.0005f, 0.03f);
    normalize(b, 0.75f);
    return b;
}

Buffer weaponDraw() {
    Buffer b = makeBuffer(0.35f);
    addSlide(b, 0.0f, 0.16f, 700, 0.4f, 201);   // cloth and hand
    addSlide(b, 0.12f, 0.08f, 1900, 0.3f, 202);  // metal along the holster
    // Lands just after the second scrape ends at 0.2 s, so the movement closes with a clear stop.
    addClick(b, 0.21f, 2800, 8, 0.012f, 0.8f, 203);
    fadeEdges(b, 0.002f, 0.02f);
    normalize(b, 0.55f);
    return b;
}

// A short breathy voice gliding up from 170 to 210 Hz, with a light, raised footstep 20 ms behind
// it for the push-off.
Buffer jump() {
    Buffer b = makeBuffer(0.3f);
    mixIn(b, voice({0.18f, 170, 210, 700, 1250, 2600, 0.006f, 0.05f, 0.6f, 0.01f, 0, 211}), 0.0f, 0.5f);
    mixIn(b, footstep(212, 1.3f), 0.02f, 0.8f);
    fadeEdges(b, 0.001f, 0.03f);
    normalize(b, 0.55f);
    return b;
}

// Two lowered footsteps 25 ms apart, close enough to be heard as one heavy impact; softClip then
// thickens their sum.
Buffer land() {
    Buffer b = makeBuffer(0.3f);
    mixIn(b, footstep(221, 0.65f), 0.0f, 1.0f);
    mixIn(b, footstep(222, 0.8f), 0.025f, 0.6f);  // the second foot a moment later
    softClip(b, 1.3f);
    fadeEdges(b, 0.0005f, 0.04f);
    normalize(b, 0.7f);
    return b;
}

Buffer zombieAttack() {
    Buffer b = makeBuffer(0.75f);
    mixIn(b, voice({0.6f, 95, 70, 700, 1200, 2500, 0.02f, 0.3f, 0.7f, 0.05f, 17, 231}), 0.0f, 1.0f);
    // The 0.32 s swipe starts halfway through the 0.6 s voice and ends at 0.62 s, inside the
    // buffer.
    mixIn(b, knifeSwipe(), 0.3f, 0.6f);
    fadeEdges(b, 0.002f, 0.05f);
    normalize(b, 0.8f);
    return b;
}

Buffer hitTick() {
    // Two bright ticks a few milliseconds apart, dry and short: heard through automatic fire as a hit,
    // never mistaken for a shot, a step or a menu click.
    Buffer b = makeBuffer(0.08f);
    mixIn(b, tick(0.05f, 3300, 0.006f, 7800, 1.0f, 241), 0.0f, 1.0f);
    mixIn(b, tick(0.04f, 2500, 0.005f, 6000, 1.0f, 242), 0.012f, 0.55f);
    fadeEdges(b, 0.0003f, 0.01f);
    normalize(b, 0.6f);
    return b;
}

// ---------------------------------------------------------------- table

constexpr std::array<std::string_view, static_cast<size_t>(SoundId::Count)> kNames{
    "pistol_shot", "rifle_shot", "shotgun_shot", "sniper_shot", "smg_shot", "minigun_shot", "silenced_shot",
    "launcher_thump", "explosion", "mag_out", "mag_in", "reload", "empty_click", "footstep", "footstep2",
    "grunt1", "grunt2", "grunt3", "hurt1", "hurt2", "zombie_growl", "knife_swipe", "ui_click", "typing_tick",
    "win_jingle", "lose_sting", "music", "knife_hit", "weapon_draw", "jump", "land", "zombie_attack", "hit_tick"};

// Counts from 0 to Count - 1 at compile time, so a new sound appears here by itself as long as the
// enum's values have no gaps.
constexpr auto kAll = [] {
    std::array<SoundId, static_cast<size_t>(SoundId::Count)> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<SoundId>(i);
    return all;
}();

// The rows fill ShotParams and VoiceParams by position, so a field added or moved in either struct
// shifts the numbers in its rows. Seeds are fixed per sound and differ between variants such as
// Footstep and Footstep2.
Buffer generate(SoundId id) {
    switch (id) {
        //                       len   crack cut0  cut1 bodyDec body  th0  th1  thDec thump tailCut tailDec tail  echoD echo drive seed
        case SoundId::PistolShot: return shot({0.45f, 0.9f, 4000, 500, 0.05f, 1.0f, 180, 70, 0.05f, 0.7f, 900, 0.12f, 0.25f, 0.09f, 0.25f, 2.0f, 1});
        case SoundId::RifleShot: return shot({0.55f, 1.2f, 6000, 600, 0.07f, 1.1f, 140, 55, 0.06f, 0.8f, 1100, 0.16f, 0.3f, 0.11f, 0.3f, 2.5f, 2});
        case SoundId::ShotgunShot: return shot({0.8f, 0.8f, 3000, 300, 0.12f, 1.3f, 100, 40, 0.1f, 1.1f, 700, 0.22f, 0.35f, 0.13f, 0.3f, 2.8f, 3});
        case SoundId::SniperShot: return shot({1.3f, 1.6f, 7000, 400, 0.09f, 1.2f, 80, 35, 0.12f, 1.0f, 800, 0.35f, 0.4f, 0.22f, 0.45f, 3.0f, 4});
        case SoundId::SmgShot: return shot({0.3f, 0.9f, 5000, 700, 0.035f, 0.9f, 220, 90, 0.035f, 0.55f, 1200, 0.08f, 0.2f, 0.07f, 0.2f, 2.0f, 5});
        case SoundId::MinigunShot: return shot({0.2f, 0.8f, 5500, 900, 0.025f, 0.9f, 260, 110, 0.025f, 0.5f, 1500, 0.05f, 0.15f, 0.05f, 0.15f, 1.8f, 6});
        case SoundId::SilencedShot: {
            // An echo of 0 skips the slap-back. shot() has already normalised its result, but the
            // click added next changes the peak, so the level is set again afterwards.
            Buffer b = shot({0.3f, 0.1f, 1400, 250, 0.03f, 0.8f, 300, 120, 0.02f, 0.3f, 500, 0.05f, 0.1f, 0, 0, 1.2f, 7});
            addClick(b, 0.012f, 3400, 10, 0.01f, 0.25f, 77);  // the action cycling is louder than the shot
            normalize(b, 0.6f);
            return b;
        }
        case SoundId::LauncherThump: return launcherThump();
        case SoundId::Explosion: return explosion();
        case SoundId::MagOut: return magOut(61);
        case SoundId::MagIn: return magIn(62);
        case SoundId::Reload: return reload();
        case SoundId::EmptyClick: return emptyClick();
        case SoundId::Footstep: return footstep(121, 1.0f);
        case SoundId::Footstep2: return footstep(122, 1.15f);
        //                          len   p0    p1   f1   f2    f3    att    dec   breath jit  trem seed
        case SoundId::Grunt1: return voice({0.35f, 140, 105, 600, 1000, 2450, 0.015f, 0.15f, 0.15f, 0.01f, 0, 131});
        case SoundId::Grunt2: return voice({0.45f, 120, 85, 500, 900, 2300, 0.02f, 0.2f, 0.2f, 0.012f, 0, 132});
        case SoundId::Grunt3: return voice({0.5f, 160, 95, 700, 1150, 2500, 0.01f, 0.22f, 0.25f, 0.015f, 0, 133});
        case SoundId::Hurt1: return voice({0.25f, 210, 170, 750, 1250, 2600, 0.006f, 0.1f, 0.2f, 0.01f, 0, 134});
        case SoundId::Hurt2: return voice({0.3f, 190, 230, 650, 1700, 2700, 0.008f, 0.12f, 0.25f, 0.012f, 0, 135});
        case SoundId::ZombieGrowl: return voice({1.3f, 75, 60, 650, 1050, 2400, 0.12f, 0.9f, 0.6f, 0.04f, 11, 141});
        case SoundId::KnifeSwipe: return knifeSwipe();
        case SoundId::UiClick: return tick(0.06f, 2200, 0.008f, 5000, 0.5f, 151);
        case SoundId::TypingTick: return tick(0.035f, 1300, 0.004f, 3500, 0.35f, 152);
        case SoundId::WinJingle: return jingle(true);
        case SoundId::LoseSting: return jingle(false);
        case SoundId::Music: return music();
        case SoundId::KnifeHit: return knifeHit();
        case SoundId::WeaponDraw: return weaponDraw();
        case SoundId::Jump: return jump();
        case SoundId::Land: return land();
        case SoundId::ZombieAttack: return zombieAttack();
        case SoundId::HitTick: return hitTick();
        // Count is no sound and ends in the empty buffer below. With no default label, the
        // compiler can warn about an id that has no recipe.
        case SoundId::Count: break;
    }
    return {};
}

}  // namespace

// The id is used directly as an index, so kNames must follow the order of SoundId. Count and
// values beyond it give "unknown".
std::string_view name(SoundId id) {
    const auto i = static_cast<size_t>(id);
    return i < kNames.size() ? kNames[i] : std::string_view("unknown");
}

// The span points at a static table and stays valid for the whole run.
std::span<const SoundId> allSounds() { return kAll; }

// Synthesises anew on each call, at full cost; clip() is the way to a shared result. The range
// check also turns away Count, so generate() gets only real sounds.
AudioClipRef render(SoundId id) {
    if (static_cast<size_t>(id) >= kNames.size()) {
        log::warn("synth: no sound with id {}", static_cast<int>(id));
        return nullptr;
    }
    return makeAudioClip(std::string(name(id)), kSampleRate, generate(id));
}

namespace {

// All three arrays are indexed by the sound's enum value. A slot in clips is written only inside
// call_once on its flag, by clip() or by step(), so the first clip stored is never replaced.
struct ClipCache {
    // One flag per sound: a long rendering (the music) on one thread does not hold up a click on another.
    std::array<std::once_flag, static_cast<size_t>(SoundId::Count)> once;
    std::array<AudioClipRef, static_cast<size_t>(SoundId::Count)> clips;
    // A sliced warm-up of the sound under way, which clip() finishes instead of starting over.
    std::array<ClipWarmUp::Work*, static_cast<size_t>(SoundId::Count)> warming{};
};

// A function-local static is built on first use, so callers do not depend on the order in which
// globals are initialised.
ClipCache& clipCache() {
    static ClipCache cache;
    return cache;
}

}  // namespace

// A rendering job that can stop after any slice and resume. Music takes 398 slices: one to set up,
// 396 parts and one to finish. Any other sound is rendered whole in its first slice.
struct ClipWarmUp::Work {
    SoundId id;
    bool started = false;
    std::vector<MusicPart> parts;  // the music's; another sound is one slice
    // Parts before this index are already mixed into samples, so a resumed job never adds one
    // twice.
    size_t next = 0;
    size_t slices = 0;
    Buffer samples;
    AudioClipRef clip;  // set once every slice is done
    bool cached = false;  // and handed to the cache

    bool finished() const { return clip != nullptr; }

    // One slice: the set-up, one part, or the last touches and the clip.
    void slice() {
        ++slices;
        if (!started) {
            started = true;
            if (id == SoundId::Music) {
                parts = musicParts();
                samples = makeBuffer(kMusicBar * kMusicBars);
            } else {
                clip = render(id);
            }
            return;
        }
        if (next < parts.size()) {
            parts[next++](samples);
            return;
        }
        // The same last step as in music(), which keeps the two results equal. The samples are
        // then moved into the clip and are spent; callers stop at finished(), so no further slice
        // touches them.
        normalize(samples, kMusicPeak);
        parts.clear();
        clip = makeAudioClip(std::string(name(id)), kSampleRate, std::move(samples));
    }

    // Runs what is left with no time limit, so the caller waits for all of it.
    AudioClipRef finishNow() {
        while (!finished()) slice();
        return clip;
    }
};

// Only registers the job; the synthesis starts with the first step(). An id out of range, or a
// sound that already has a clip, counts as cached at once, so step() returns true without working.
ClipWarmUp::ClipWarmUp(SoundId id) : work_(std::make_unique<Work>()) {
    work_->id = id;
    const auto i = static_cast<size_t>(id);
    if (i >= clipCache().warming.size()) {
        log::warn("synth: no sound with id {} to warm up", static_cast<int>(id));
        work_->cached = true;  // nothing to do
        return;
    }
    if (clipCache().clips[i]) {
        work_->cached = true;  // made before: nothing to do
        return;
    }
    // The first warm-up of a sound stays the registered one. A second one still renders for
    // itself, but clip() will not pick up its progress.
    if (!clipCache().warming[i]) clipCache().warming[i] = work_.get();
}

ClipWarmUp::~ClipWarmUp() {
    const auto i = static_cast<size_t>(work_->id);
    // The cache holds a plain pointer to the job, which must go before the job is freed. The
    // comparison leaves another warm-up's registration in place.
    if (i < clipCache().warming.size() && clipCache().warming[i] == work_.get()) clipCache().warming[i] = nullptr;
}

bool ClipWarmUp::step(std::chrono::microseconds budget) {
    if (work_->cached) return true;
    // A slice starts only when one as long as the last would still end within the budget (the first
    // always runs): a step costs about its budget, or one slice when that is longer. Neighbouring slices
    // are alike (the pad's notes, then the bass's...), and one slow slice holds up only one step.
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    while (!work_->finished()) {
        const auto sliceStart = Clock::now();
        work_->slice();
        const auto now = Clock::now();
        // With a 2000 us budget and slices of 600 us, the sums are 1200, 1800 and 2400, so the
        // step ends after the third slice. If that slice completed the clip, it is still handed
        // over below in the same call.
        if (now - begin + (now - sliceStart) > budget) break;
    }
    if (!work_->finished()) return false;
    ClipCache& cache = clipCache();
    const auto i = static_cast<size_t>(work_->id);
    // The clip is complete, so clip() has nothing left to finish here; a registration by another
    // warm-up is left alone.
    if (cache.warming[i] == work_.get()) cache.warming[i] = nullptr;
    // When clip() was asked first, its clip stays: the same samples either way.
    std::call_once(cache.once[i], [&] { cache.clips[i] = work_->clip; });
    work_->cached = true;
    return true;
}

// Set by the constructor or by step(). When clip() finishes the job instead, one more step() is
// needed before this turns true.
bool ClipWarmUp::done() const { return work_->cached; }

// Includes slices that clip() ran through finishNow().
size_t ClipWarmUp::slicesDone() const { return work_->slices; }

AudioClipRef clip(SoundId id) {
    ClipCache& cache = clipCache();
    const auto i = static_cast<size_t>(id);
    // There is no slot for such an id; render() logs the warning and returns null.
    if (i >= cache.clips.size()) return render(id);
    // Callers asking for the same sound at once wait here until the first has stored it. If the
    // rendering throws, the flag stays unset and the next call tries again.
    std::call_once(cache.once[i], [&] {
        ClipWarmUp::Work* warming = cache.warming[i];
        cache.clips[i] = warming ? warming->finishNow() : render(id);
    });
    return cache.clips[i];
}

// Searches the names in order, then goes through the cache, so a clip found by name is the same
// one as by id. An unknown name gives null.
AudioClipRef clip(std::string_view clipName) {
    for (SoundId id : kAll)
        if (name(id) == clipName) return clip(id);
    log::warn("synth: no sound named '{}'", clipName);
    return nullptr;
}

}  // namespace zen::synth
