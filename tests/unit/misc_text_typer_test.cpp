/*
 * Checks the letter-by-letter typing of a label against game time. The fixture wires label, sound
 * source and typer on one object, and runTo() steps the world to a given moment, so each test
 * starts a text and reads the label between two letters. Times count from t0, since the fixture
 * has already used one frame.
 */
#include <gtest/gtest.h>

#include "game/misc/TextTyper.hpp"
#include "support/probe.hpp"

using namespace zen;

namespace {
struct TyperFixture {
    World world;
    Text* label = nullptr;
    TextTyper* typer = nullptr;
    AudioSource* source = nullptr;
    TyperFixture() {
        GameObject& g = world.createObject("Typer");
        label = &g.addComponent<Text>();
        source = &g.addComponent<AudioSource>();
        typer = &g.addComponent<TextTyper>();
        typer->textt = label;
        typer->audioSource = source;
        typer->typingSound = makeAudioClip("tick", 44100, std::vector<float>(441, 0.1f));
        world.step(1 / 60.f);
    }
    // Runs until `seconds` of game time have passed since the start of the fixture.
    void runTo(double seconds) {
        while (world.time().time() + 1e-9 < seconds) world.step(1 / 60.f);
    }
};
}  // namespace

// The first letter comes after 0.5 s and the others 0.2 s apart, so "abc" is complete at 0.9 s and
// the typer switches off near 1.9 s.
TEST(MiscTextTyper, TypesLettersOnScheduleThenSwitchesOff) {
    TyperFixture f;
    const double t0 = f.world.time().time();
    f.typer->StartTexting("abc");
    EXPECT_EQ(f.label->text, "");
    f.runTo(t0 + 0.48);
    EXPECT_EQ(f.label->text, "");
    f.runTo(t0 + 0.51);
    EXPECT_EQ(f.label->text, "a");
    f.runTo(t0 + 0.68);
    EXPECT_EQ(f.label->text, "a");
    f.runTo(t0 + 0.72);
    EXPECT_EQ(f.label->text, "ab");
    f.runTo(t0 + 0.92);
    EXPECT_EQ(f.label->text, "abc");
    EXPECT_TRUE(f.typer->enabled());
    f.runTo(t0 + 1.85);
    EXPECT_TRUE(f.typer->enabled());
    f.runTo(t0 + 2.0);  // about a second after the last letter
    EXPECT_FALSE(f.typer->enabled());
    EXPECT_EQ(f.label->text, "abc");
}

TEST(MiscTextTyper, RestartWithDelayStopsEarlierTypingAndClears) {
    TyperFixture f;
    const double t0 = f.world.time().time();
    f.typer->StartTexting("hello world");
    f.runTo(t0 + 0.95);
    EXPECT_EQ(f.label->text, "hel");
    // A delay of 0 drops the initial wait. Had the old typing gone on, its letters would mix with
    // "xy".
    f.typer->StartTexting("xy", 0.0f);
    EXPECT_EQ(f.label->text, "");
    f.runTo(t0 + 1.0);
    EXPECT_EQ(f.label->text, "x");
    f.runTo(t0 + 1.5);
    EXPECT_EQ(f.label->text, "xy");
}

TEST(MiscTextTyper, StopKeepsWhatWasTypedAndAFreshTyperStaysOn) {
    TyperFixture f;
    f.runTo(3.0);
    EXPECT_TRUE(f.typer->enabled());  // nothing to type is not a finished text
    const double t0 = f.world.time().time();
    f.typer->StartTexting("abcd");
    // Letters came at 0.5 and 0.7 s; the third was due at 0.9 s.
    f.runTo(t0 + 0.75);
    f.typer->Stop();
    f.runTo(t0 + 1.5);
    EXPECT_EQ(f.label->text, "ab");
}

TEST(MiscTextTyper, MultiByteLettersAreTypedWhole) {
    TyperFixture f;
    const double t0 = f.world.time().time();
    // Each é is two bytes, and half of one would be invalid UTF-8.
    f.typer->StartTexting("\xC3\xA9t\xC3\xA9");  // "été"
    f.runTo(t0 + 0.51);
    EXPECT_EQ(f.label->text, "\xC3\xA9");
}
