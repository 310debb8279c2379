/*
 * Drives audio sources through a world and checks both what was recorded and what was mixed. Most
 * tests build a Stage, whose silent backend logs the plays that got through and renders sample
 * blocks on request, so no sound device is needed. The usual order is to start a source, step the
 * world with test::run, then render a block and measure its peak; a throwaway block comes first
 * where an earlier change must settle. The last two tests do without Stage: one feeds commands
 * straight to the mixer, the other tries the SDL backend.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio.hpp"
#include "game/misc/GameSounds.hpp"
#include "support/probe.hpp"

using namespace zen;

namespace {

// Every sample holds the same value, so a rendered peak reads directly as value times gain,
// wherever in the clip the block falls. A length of 0.5 s gives 24000 samples.
AudioClipRef constantClip(const char* name, float seconds, float value = 0.5f) {
    return makeAudioClip(name, 48000, std::vector<float>(static_cast<size_t>(seconds * 48000), value));
}

// Blocks are interleaved stereo: channel 0 is left and 1 is right, hence the start offset and the
// stride of 2. An empty block gives 0.
float peak(const std::vector<float>& block, int channel) {
    float m = 0;
    for (size_t i = static_cast<size_t>(channel); i < block.size(); i += 2) m = std::max(m, std::fabs(block[i]));
    return m;
}

// Member order matters: the audio system is created in the world and the backend reference is
// taken from that system, so each initialiser needs the one above it. Both references are valid
// only as long as the Stage lives.
struct Stage {
    World world;
    AudioSystem& audio = world.ensureSystem<AudioSystem>();
    SilentAudioBackend& silent = *audio.silentBackend();
    AudioSource& addSource(const char* name, vec3 at = vec3{0}) {
        GameObject& obj = world.createObject(name);
        obj.transform().setPosition(at);
        return obj.addComponent<AudioSource>();
    }
};

}  // namespace

TEST(AudioSource, SilentBackendCountsEveryPlayByClipName) {
    Stage s;
    AudioSource& bot = s.addSource("Bot");
    AudioSource& player = s.addSource("Player");
    bot.volume = 0.5f;
    // Two distinct clips that share a name both count, as two sounds in a character's list do.
    bot.playOneShot(constantClip("shot", 0.2f));
    // The two shots reach 0.5 by different routes, the bot through its source volume and the
    // player through the per-shot scale, so the record has to reflect both.
    player.playOneShot(constantClip("shot", 0.2f), 0.5f);
    player.clip = constantClip("reload", 1.0f);
    player.play();
    EXPECT_EQ(s.silent.playCount("shot"), 2);
    EXPECT_EQ(s.silent.playCount("reload"), 1);
    EXPECT_EQ(s.silent.totalPlays(), 3);
    ASSERT_EQ(s.silent.events().size(), 3u);
    EXPECT_EQ(s.silent.events()[0].source, "Bot");
    EXPECT_FLOAT_EQ(s.silent.events()[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(s.silent.events()[1].volume, 0.5f);
    EXPECT_TRUE(s.silent.events()[1].oneShot);
    EXPECT_FALSE(s.silent.events()[2].oneShot);
}

// A crowd plays sounds for as long as a headless match runs: the record keeps the latest plays in full and
// counts all of them, and its size does not follow the number of plays.
TEST(AudioSource, SilentBackendKeepsTheLatestPlaysAndCountsAllOfThemInALongRun) {
    Stage s;
    AudioSource& gun = s.addSource("Gun");
    AudioSource& voice = s.addSource("Voice");
    const AudioClipRef shot = constantClip("shot", 0.01f), growl = constantClip("growl", 0.01f);
    constexpr int kPlays = 20000;
    for (int i = 0; i < kPlays; ++i) {
        // Every fourth play is a growl, which makes 5000 growls and 15000 shots. The final index,
        // 19999, leaves 3 when divided by 4 and 99 when divided by 100, so the last play is a
        // growl at 0.99.
        if (i % 4 == 3)
            voice.playOneShot(growl, static_cast<float>(i % 100) / 100);
        else
            gun.playOneShot(shot);
    }
    EXPECT_EQ(s.silent.totalPlays(), kPlays);
    EXPECT_EQ(s.silent.playCount("shot"), kPlays / 4 * 3);
    EXPECT_EQ(s.silent.playCount("growl"), kPlays / 4);
    EXPECT_EQ(s.silent.playCount("reload"), 0);
    const auto& recent = s.silent.events();
    ASSERT_EQ(recent.size(), SilentAudioBackend::kRecentPlays);
    // Oldest first, and the last one is the last play.
    EXPECT_EQ(recent.back().clip, "growl");
    EXPECT_EQ(recent.back().source, "Voice");
    EXPECT_FLOAT_EQ(recent.back().volume, 0.99f);
    // Index of the oldest play still in the record; its remainder by 4 tells which clip that was,
    // so the check holds if the record's capacity changes.
    const int firstKept = kPlays - static_cast<int>(SilentAudioBackend::kRecentPlays);
    EXPECT_EQ(recent.front().clip, firstKept % 4 == 3 ? "growl" : "shot");
    s.silent.clearEvents();
    EXPECT_EQ(s.silent.totalPlays(), 0);
    EXPECT_EQ(s.silent.playCount("shot"), 0);
    EXPECT_TRUE(s.silent.events().empty());
    gun.playOneShot(shot);
    EXPECT_EQ(s.silent.playCount("shot"), 1);
    EXPECT_EQ(s.silent.events().size(), 1u);
}

TEST(AudioSource, InactiveOrDisabledSourceIsSilentAndDisablingStopsItsVoices) {
    Stage s;
    AudioSource& click = s.addSource("Click");
    click.clip = constantClip("click", 1.0f);
    // Looping keeps the clip from running out, so a later silence can only come from the
    // switch-off.
    click.loop = true;
    click.play();
    click.playOneShot(constantClip("ding", 1.0f));
    test::run(s.world, 2);
    EXPECT_TRUE(click.isPlaying());
    EXPECT_GT(peak(s.silent.render(480), 0), 0.1f);

    click.gameObject().setActive(false);  // the sound setting switches the click's object off
    EXPECT_FALSE(click.isPlaying());
    // Both the looped voice and the one-shot are released at once, before the world takes another
    // step.
    EXPECT_EQ(s.audio.activeVoiceCount(), 0);
    test::run(s.world, 1);
    s.silent.render(480);                          // the stop fades out over one block
    EXPECT_EQ(peak(s.silent.render(480), 0), 0.0f);

    // From here the count covers only the refused attempts: two while the object is inactive and
    // one while the component is disabled. Reactivating the object in between must not start a
    // play either.
    s.silent.clearEvents();
    click.play();
    click.playOneShot(click.clip);
    click.gameObject().setActive(true);
    click.setEnabled(false);
    click.play();
    EXPECT_EQ(s.silent.totalPlays(), 0);
    click.setEnabled(true);
    click.play();  // back on: audible at once
    EXPECT_EQ(s.silent.totalPlays(), 1);
}

TEST(AudioSource, VoiceLastsTheClipLengthOnUnscaledTimeAndLoopsKeepGoing) {
    Stage s;
    AudioSource& once = s.addSource("Once");
    AudioSource& loop = s.addSource("Loop");
    once.clip = constantClip("half", 0.5f);
    loop.clip = constantClip("music", 0.5f);
    loop.loop = true;
    once.play();
    loop.play();
    s.world.time().timeScale = 0;  // the pause menu does not freeze sound
    // A step is 1/60 s, so 27 steps stop three short of the clip's 30, and the 6 that follow end
    // three past it.
    test::run(s.world, 27);        // 0.45 s
    EXPECT_TRUE(once.isPlaying());
    test::run(s.world, 6);  // 0.55 s
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(loop.isPlaying());

    loop.pause();
    EXPECT_FALSE(loop.isPlaying());
    loop.unPause();
    EXPECT_TRUE(loop.isPlaying());
    loop.stop();
    EXPECT_FALSE(loop.isPlaying());
}

TEST(AudioSource, DistanceAttenuatesAndPansFromTheListener) {
    Stage s;
    s.world.createObject("Ears").addComponent<AudioListener>();
    // Starts above full scale so that the first distance passes; after that each level must be
    // strictly lower than the one before.
    float last = 2.0f;
    for (float distance : {0.5f, 2.0f, 8.0f, 32.0f}) {
        SCOPED_TRACE(distance);
        AudioSource& src = s.addSource("Gun", vec3{0, 0, distance});
        src.spatialBlend = 1;
        src.playOneShot(constantClip("tone", 0.5f));
        test::run(s.world, 1);
        const float level = peak(s.silent.render(480), 0);
        EXPECT_LT(level, last);
        last = level;
        // Silences this source and renders its fade away, so the next distance is measured on its
        // own.
        src.gameObject().setActive(false);
        test::run(s.world, 1);
        s.silent.render(480);
    }
    // A 2D source ignores distance; a 3D one to the right is louder on the right.
    AudioSource& flat = s.addSource("Ui", vec3{0, 0, 100});
    // At 100 units a spatial source would be quieter than at 32; the default blend leaves this one
    // at the clip's own 0.5.
    flat.playOneShot(constantClip("tone", 0.5f));
    test::run(s.world, 1);
    EXPECT_NEAR(peak(s.silent.render(480), 0), 0.5f, 1e-3f);
    flat.stop();
    AudioSource& right = s.addSource("Right", vec3{3, 0, 0});
    right.spatialBlend = 1;
    right.playOneShot(constantClip("tone", 0.5f));
    test::run(s.world, 2);
    const auto block = s.silent.render(480);
    EXPECT_GT(peak(block, 1), 2 * peak(block, 0));
}

TEST(AudioSource, BusesSilenceMusicOrEffectsSeparately) {
    Stage s;
    AudioSource& music = s.addSource("Music");
    music.bus = AudioBus::Music;
    music.clip = constantClip("music", 1.0f, 0.25f);
    music.loop = true;
    AudioSource& sfx = s.addSource("Sfx");
    sfx.clip = constantClip("shot", 1.0f, 0.5f);
    music.play();
    sfx.play();
    s.audio.setMusicVolume(0);
    test::run(s.world, 1);
    // This block is discarded so that the measured one has settled gains. With the music muted
    // only the effect's 0.5 is left; in the second half only the music's 0.25 is.
    s.silent.render(480);
    EXPECT_NEAR(peak(s.silent.render(480), 0), 0.5f, 1e-3f);
    s.audio.setMusicVolume(1);
    s.audio.setSfxVolume(0);
    test::run(s.world, 1);
    s.silent.render(480);
    EXPECT_NEAR(peak(s.silent.render(480), 0), 0.25f, 1e-3f);

    // The music setting switches the music's object off and on; on again, it starts over by itself.
    music.playOnAwake = true;
    music.gameObject().setActive(false);
    EXPECT_FALSE(music.isPlaying());
    music.gameObject().setActive(true);
    EXPECT_TRUE(music.isPlaying());
    // One play from the explicit call and one from the reactivation; the bus volume changes add
    // none.
    EXPECT_EQ(s.silent.playCount("music"), 2);
}

TEST(AudioSource, FortyShotsAtOnceStealVoicesAndStayInRange) {
    Stage s;
    std::vector<AudioSource*> guns;
    for (int i = 0; i < 40; ++i) guns.push_back(&s.addSource("Bot"));
    const AudioClipRef shot = synth::clip(synth::SoundId::RifleShot);
    for (int round = 0; round < 2; ++round)
        for (AudioSource* g : guns) g->playOneShot(shot);
    // All 80 requests are counted even though the voices are capped, because the count follows
    // plays and not the voices that survive stealing.
    EXPECT_EQ(s.silent.playCount("rifle_shot"), 80);
    EXPECT_EQ(s.audio.activeVoiceCount(), AudioSystem::kMaxVoices);
    test::run(s.world, 1);
    // Guards against a pass by silence: the range check alone would accept blocks of zeros.
    float loudest = 0;
    for (int block = 0; block < 60; ++block) {
        for (float v : s.silent.render(480)) {
            ASSERT_LE(std::fabs(v), 1.0f);
            loudest = std::max(loudest, std::fabs(v));
        }
    }
    EXPECT_GT(loudest, 0.5f);
}

TEST(AudioMixer, LimiterKeepsFortySimultaneousShotsInsideFullScale) {
    Mixer mixer(48000);
    const AudioClipRef shot = synth::clip(synth::SoundId::ShotgunShot);
    for (int i = 0; i < 40; ++i) {
        VoiceCommand c;
        c.kind = VoiceCommand::Kind::Start;
        c.slot = i;
        c.clip = shot;
        c.gainLeft = c.gainRight = 1.0f;
        // Pitches run from 1.00 to 1.39, so the copies drift apart and end at different times
        // instead of staying one waveform scaled by 40.
        c.pitch = 1.0f + 0.01f * static_cast<float>(i);
        mixer.apply(c);
    }
    // 480 frames of two channels. A hundred such blocks are 48000 frames, one second at the
    // mixer's rate.
    std::vector<float> block(960);
    float loudest = 0;
    for (int n = 0; n < 100; ++n) {
        mixer.mix(block.data(), 480);
        for (float v : block) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LE(std::fabs(v), 1.0f);
            loudest = std::max(loudest, std::fabs(v));
        }
    }
    // The limiter has to hold the sum near full scale, not merely turn everything down.
    EXPECT_GT(loudest, 0.9f);
    EXPECT_EQ(mixer.activeVoices(), 0);  // every shot ran out within the second
}

TEST(AudioSystem, SdlBackendMixesOnTheDummyDriverOrFallsBackToSilent) {
    // Must be set before useSdl() is called. A driver already chosen in the environment is kept,
    // and the setting stays for the rest of the process.
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    World world;
    AudioSystem& audio = world.ensureSystem<AudioSystem>();
    AudioSource& src = world.createObject("Menu").addComponent<AudioSource>();
    if (!audio.useSdl()) {
        EXPECT_NE(audio.silentBackend(), nullptr);
        GTEST_SKIP() << "no SDL audio device here; the silent backend stays in use";
    }
    auto* sdl = dynamic_cast<SdlAudioBackend*>(&audio.backend());
    ASSERT_NE(sdl, nullptr);
    src.playOneShot(synth::clip(synth::SoundId::UiClick));
    test::run(world, 1);
    // Nothing in this loop drives the mixing; it only waits for the backend's frame counter to
    // move, for about a second at 200 waits of 5 ms.
    for (int i = 0; i < 200 && sdl->framesMixed() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(sdl->framesMixed(), 0u);
    EXPECT_TRUE(src.isPlaying());
}
