/*
 * Checks the synthesised game sounds as sample data, without a world or a backend. synth::render()
 * supplies samples to compare against, while synth::clip() hands out one shared clip per sound for
 * the whole process. Because of that sharing, the warm-up test depends on what ran earlier and
 * skips itself if the music already exists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "game/misc/GameSounds.hpp"

using namespace zen;
using synth::SoundId;

namespace {
struct Level {
    float peak = 0;
    float rms = 0;
};
// The sum is kept in double so that a long clip does not lose small squares. Dividing by the frame
// count is right for mono clips, with one sample per frame; an empty clip gives 0 rather than a
// division by zero.
Level measure(const AudioClip& clip) {
    Level l;
    double sum = 0;
    for (float s : clip.samples()) {
        l.peak = std::max(l.peak, std::fabs(s));
        sum += static_cast<double>(s) * s;
    }
    l.rms = clip.frameCount() ? static_cast<float>(std::sqrt(sum / static_cast<double>(clip.frameCount()))) : 0;
    return l;
}
}  // namespace

TEST(Synth, EveryClipIsAudibleUnclippedAndOfSensibleLength) {
    std::set<std::string> names;
    for (SoundId id : synth::allSounds()) {
        const AudioClipRef clip = synth::clip(id);
        ASSERT_NE(clip, nullptr);
        SCOPED_TRACE(clip->name());
        EXPECT_TRUE(names.insert(clip->name()).second) << "names must be unique";
        EXPECT_EQ(clip->sampleRate(), synth::kSampleRate);
        const Level l = measure(*clip);
        EXPECT_LE(l.peak, 1.0f);
        EXPECT_GT(l.peak, 0.3f);
        // A lone spike could satisfy the peak check, so the average level needs a floor too.
        EXPECT_GT(l.rms, 0.005f);
        const float len = clip->length();
        if (id == SoundId::Music) {
            EXPECT_GE(len, 30.0f);
        } else {
            EXPECT_GE(len, 0.02f);
            EXPECT_LE(len, 3.0f);
        }
    }
    EXPECT_GE(names.size(), 20u);
}

TEST(Synth, ClipsAreDeterministicAndBuiltOnce) {
    for (SoundId id : {SoundId::PistolShot, SoundId::Explosion, SoundId::ZombieGrowl, SoundId::Footstep2}) {
        const AudioClipRef a = synth::render(id);
        const AudioClipRef b = synth::render(id);
        // Rendered clips are compared by their samples, cached ones by pointer: the same object
        // must come back whether it is asked for by id or by name.
        EXPECT_EQ(a->samples(), b->samples()) << a->name();
        EXPECT_EQ(synth::clip(id), synth::clip(id));
        EXPECT_EQ(synth::clip(synth::name(id)), synth::clip(id));
    }
    EXPECT_EQ(synth::clip("no_such_sound"), nullptr);
    // The gun kinds sound different from each other, not one shot renamed.
    EXPECT_NE(synth::clip(SoundId::PistolShot)->frameCount(), synth::clip(SoundId::SniperShot)->frameCount());
}

TEST(Synth, MusicLoopsWithoutASeam) {
    const auto& s = synth::clip(SoundId::Music)->samples();
    float largestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
    // The jump from the last sample back to the first may be no larger than the biggest step
    // between neighbours inside the track, so the wrap does not stand out as a click.
    EXPECT_LE(std::fabs(s.front() - s.back()), largestStep);
    EXPECT_GT(std::fabs(s.front()) + std::fabs(s[100]), 0.0f);  // sound carries over the loop point
}

// Without threads the music is made a slice per frame. The slices add up to render()'s samples, and a
// clip() asked for before the last slice finishes that work instead of starting over.
TEST(Synth, TheSlicedMusicWarmUpMakesTheRenderedSamplesAndClipFinishesIt) {
    constexpr std::chrono::microseconds oneSlice{0};  // no budget: exactly one slice a step
    synth::ClipWarmUp warmUp(SoundId::Music);
    if (warmUp.done()) GTEST_SKIP() << "an earlier test in this process already made the music";
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(warmUp.step(oneSlice));
    EXPECT_EQ(warmUp.slicesDone(), 40u);
    const AudioClipRef music = synth::clip(SoundId::Music);
    EXPECT_GT(warmUp.slicesDone(), 200u) << "clip() finished the warm-up's own slices";
    // Once clip() has done the remaining slices, a further step has nothing left to do and reports
    // completion.
    EXPECT_TRUE(warmUp.step(oneSlice));
    EXPECT_TRUE(warmUp.done());
    EXPECT_EQ(music->samples(), synth::render(SoundId::Music)->samples());
    EXPECT_EQ(synth::clip(SoundId::Music), music);

    // Another sound is a single slice, and what it made is the cached clip.
    synth::ClipWarmUp sting(SoundId::LoseSting);
    // An earlier test may have cached this sound too, in which case only the sample comparison
    // below applies.
    if (!sting.done()) {
        EXPECT_TRUE(sting.step(oneSlice));
        EXPECT_EQ(sting.slicesDone(), 1u);
    }
    EXPECT_EQ(synth::clip(SoundId::LoseSting)->samples(), synth::render(SoundId::LoseSting)->samples());
}

TEST(Synth, WavFileHoldsTheClip) {
    const AudioClipRef clip = synth::clip(SoundId::UiClick);
    const auto path = std::filesystem::temp_directory_path() / "zentra_synth_test_click.wav";
    ASSERT_TRUE(writeWav(path.string(), *clip));
    // A 44-byte header, then two bytes for each mono frame: 1000 frames would make 2044 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 44 + 2 * clip->frameCount());
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Twelve bytes cover the RIFF tag, a four-byte size that is not checked, and the WAVE tag at
    // offset 8.
    char header[12] = {};
    ASSERT_EQ(std::fread(header, 1, 12, f), 12u);
    std::fclose(f);
    EXPECT_EQ(std::string(header, 4), "RIFF");
    EXPECT_EQ(std::string(header + 8, 4), "WAVE");
    std::filesystem::remove(path);
    // A path that cannot be opened is reported through the return value.
    EXPECT_FALSE(writeWav("/nonexistent-dir/x.wav", *clip));
}
