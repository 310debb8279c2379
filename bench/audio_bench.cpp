// Mixer and synthesiser costs: one device block with a fire fight's worth of voices, and the clips.
#include <benchmark/benchmark.h>

#include "engine/audio/mixer.hpp"
#include "game/misc/GameSounds.hpp"

using namespace zen;

namespace {

// One 10 ms block (480 frames at 48 kHz) with `voices` shots and a looping music voice.
void BM_MixBlock(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    Mixer mixer(48000);
    const AudioClipRef music = synth::clip(synth::SoundId::Music);
    const AudioClipRef shot = synth::clip(synth::SoundId::SniperShot);
    // Starts a voice directly on the mixer by applying one Start command to the given slot, with
    // fixed, uneven left and right gains.
    auto start = [&](int slot, const AudioClipRef& clip, bool loop, float pitch) {
        VoiceCommand c;
        c.kind = VoiceCommand::Kind::Start;
        c.slot = slot;
        c.clip = clip;
        c.gainLeft = 0.6f;
        c.gainRight = 0.4f;
        c.pitch = pitch;
        c.loop = loop;
        mixer.apply(c);
    };
    // Slot 0 takes the music, so Arg(32) means 31 shots plus the music. The shots loop too, or
    // they could run out during the timed blocks and leave less to mix. The pitch rises by 0.007 a
    // slot, from 0.9 to 1.117 at slot 31, so no two voices step through their clip at the same
    // rate.
    for (int i = 0; i < voices; ++i) start(i, i == 0 ? music : shot, true, 0.9f + 0.007f * static_cast<float>(i));
    // Two floats for each of the 480 frames, left and right.
    std::vector<float> block(960);
    for (auto _ : state) {
        mixer.mix(block.data(), 480);
        benchmark::DoNotOptimize(block.data());
    }
    // Counted after the last block, so a figure below the argument shows that voices dropped out.
    state.counters["voices"] = static_cast<double>(mixer.activeVoices());
}
BENCHMARK(BM_MixBlock)->Arg(32)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_SynthAllClips(benchmark::State& state) {
    for (auto _ : state) {
        for (synth::SoundId id : synth::allSounds()) {
            // Left to BM_SynthMusic, so that its cost is not mixed into this figure.
            if (id == synth::SoundId::Music) continue;
            benchmark::DoNotOptimize(synth::render(id));
        }
    }
}
BENCHMARK(BM_SynthAllClips)->Unit(benchmark::kMillisecond);

void BM_SynthMusic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(synth::render(synth::SoundId::Music));
}
BENCHMARK(BM_SynthMusic)->Unit(benchmark::kMillisecond);

}  // namespace
