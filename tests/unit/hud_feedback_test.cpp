// What the HUD tells a player in a fight besides the numbers: arcs towards where the hits come from, the
// feed of the last kills, and the tick that goes with the hit marker.
#include <gtest/gtest.h>

#include <cmath>

#include "game/misc/GameSounds.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/gameplay/KillFeed.hpp"
#include "game/player/DamageIndicator.hpp"
#include "opponents_fixture.hpp"
#include "player_fixture.hpp"
#include "weapons_fixture.hpp"

using namespace zen;

namespace {

// ---- damage direction ----

struct Shooter {
    test::PlayerWorld w;
    test::Hero hero;
    DamageIndicator* indicator = nullptr;

    explicit Shooter(float yaw = 0) {
        w.floor();
        hero = test::makeHero(w.world);
        // Turned by the test, not by the look, which would set the yaw back to its own.
        hero.look->character = nullptr;
        hero.root->transform().setEulerAngles({0, yaw, 0});
        indicator = &hero.root->addComponent<DamageIndicator>();
        hero.cc->setEnabled(true);
        w.frames(2);
    }
    // A bot's shot as it arrives: the damage message names the attacker's object.
    void hitFrom(const std::string& name, const vec3& at) {
        GameObject* g = w.world.find(name);
        if (!g) g = &w.world.createObject(name);
        g->transform().setPosition(at);
        hero.cc->ApplyDamage(2, name, "Torso");
    }
    // The arc quads of this frame's draw list, by the band texture they are drawn with.
    std::vector<vec2> arcVertices() const {
        std::vector<vec2> out;
        const UiDrawList& list = w.world.system<UiSystem>()->drawList();
        for (const UiDrawCommand& c : list.commands)
            if (c.texture && c.texture->name() == "DamageArcBand")
                for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i)
                    out.push_back(list.vertices[list.indices[i]].position);
        return out;
    }
    vec2 arcCentre() const {
        const auto v = arcVertices();
        vec2 sum{0};
        for (const vec2& p : v) sum += p;
        return v.empty() ? vec2{-1} : sum / static_cast<float>(v.size());
    }
};

float angleGap(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

TEST(HudDamageIndicator, AnArcPointsToWhereTheHitCameFromAsThePlayerFaces) {
    struct Case {
        const char* what;
        float yaw;      // the player's facing
        vec3 attacker;  // where the shot came from
        float angle;    // screen degrees: 0 top, 90 right, 180 bottom, -90 left
        vec2 side;      // which way from the screen centre the arc sits (signs only)
    };
    const Case cases[] = {
        {"from the left", 0, {-8, 1, 0}, -90, {-1, 0}},
        {"from the right", 0, {8, 1, 0}, 90, {1, 0}},
        {"from behind", 0, {0, 1, -8}, 180, {0, 1}},
        {"from ahead", 0, {0, 1, 8}, 0, {0, -1}},
        {"turned right, the same shot from +X is ahead", 90, {8, 1, 0}, 0, {0, -1}},
        {"turned right, a shot from +Z is on the left", 90, {0, 1, 8}, -90, {-1, 0}},
        {"ahead and to the right", 0, {6, 1, 6}, 45, {1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shooter s(c.yaw);
        s.hitFrom("Viper 1", c.attacker);
        s.w.frames(1);
        const auto shapes = s.indicator->visibleArcs();
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_LT(angleGap(shapes[0].angle, c.angle), 1.0f) << shapes[0].angle;
        // Drawn where it points, at the edge of a ring around the screen centre.
        const vec2 centre = vec2(s.w.world.app().screenSize()) * 0.5f;
        const vec2 arc = s.arcCentre() - centre;
        for (int axis = 0; axis < 2; ++axis) {
            SCOPED_TRACE(axis == 0 ? "across" : "up and down");
            const float offset = arc[axis] * (c.side[axis] < 0 ? -1.0f : 1.0f);
            if (c.side[axis] == 0) {
                EXPECT_LT(std::fabs(arc[axis]), 5.0f);
            } else {
                EXPECT_GT(offset, 50.0f);
            }
        }
    }
}

TEST(HudDamageIndicator, EachHitFadesOverASecondAndSeveralSidesShowSeveralArcs) {
    Shooter s;
    s.hitFrom("Left", {-8, 1, 0});
    s.w.frames(1);
    ASSERT_EQ(s.indicator->visibleArcs().size(), 1u);
    EXPECT_GT(s.indicator->visibleArcs()[0].opacity, 0.95f);
    s.w.seconds(0.5f);
    EXPECT_NEAR(s.indicator->visibleArcs()[0].opacity, 0.5f, 0.05f);

    // Another side adds its own arc; the same attacker again renews its arc instead of stacking one.
    s.hitFrom("Behind", {0, 1, -8});
    s.w.frames(1);
    s.hitFrom("Left", {-8, 1, 0});
    s.w.frames(1);
    auto shapes = s.indicator->visibleArcs();
    ASSERT_EQ(shapes.size(), 2u);
    for (const auto& shape : shapes) EXPECT_GT(shape.opacity, 0.9f);

    s.w.seconds(1.05f);
    EXPECT_TRUE(s.indicator->arcs().empty());
    EXPECT_TRUE(s.arcVertices().empty());

    // A hit whose attacker is not in the scene (gone the same frame, or the world) has no direction.
    const int before = s.hero.cc->health;
    s.hero.cc->ApplyDamage(2, "World", "Torso");
    s.w.frames(1);
    EXPECT_TRUE(s.indicator->arcs().empty());
    EXPECT_EQ(s.hero.cc->health, before - 2);
}

TEST(HudDamageIndicator, NothingIsDrawnWhileTimeIsFrozenOrForACopyNotPlayed) {
    Shooter s;
    s.hitFrom("Left", {-8, 1, 0});
    s.w.frames(1);
    EXPECT_FALSE(s.arcVertices().empty());

    // Paused and results: the arcs wait, undrawn, and neither fade nor vanish meanwhile.
    for (float scale : {0.0f, 1e-7f}) {
        s.w.world.time().timeScale = scale;
        s.w.frames(30);
        EXPECT_TRUE(s.indicator->visibleArcs().empty());
        EXPECT_TRUE(s.arcVertices().empty());
        ASSERT_EQ(s.indicator->arcs().size(), 1u);
    }
    s.w.world.time().timeScale = 1;
    s.w.frames(1);
    EXPECT_FALSE(s.arcVertices().empty());

    // The template's copy that nobody plays (controls off) shows nothing.
    s.hero.cc->setEnabled(false);
    s.w.frames(1);
    EXPECT_TRUE(s.arcVertices().empty());
}

// ---- kill feed ----

struct Feed {
    World world;
    KillFeed* feed = nullptr;
    std::vector<UiRect*> plates;

    Feed() {
        GameObject& canvas = world.createObject("Canvas");
        canvas.addComponent<Canvas>();
        canvas.addComponent<UiRect>();
        GameObject& node = world.createObject("KillFeed", &canvas.transform());
        node.addComponent<UiRect>().stretch();
        feed = &node.addComponent<KillFeed>();
        for (int i = 0; i < 4; ++i) {
            GameObject& row = world.createObject("Row" + std::to_string(i), &node.transform());
            UiRect& r = row.addComponent<UiRect>();
            row.addComponent<Image>().color = Color{0, 0, 0, 0.5f};
            Text& t = world.createObject("Text", &row.transform()).addComponent<Text>();
            t.fontSize = 20;
            GameObject& mark = world.createObject("Mine", &row.transform());
            feed->rows.push_back({&r, &t, &mark.addComponent<Image>()});
            plates.push_back(&r);
        }
    }
    void seconds(float s) { test::run(world, static_cast<int>(s * 60.0f + 0.5f)); }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const auto& row : feed->rows)
            if (row.plate->gameObject().activeSelf()) out.push_back(row.text->text);
        return out;
    }
};

TEST(HudKillFeed, KeepsTheLastLinesInOrderOldestOnTop) {
    Feed f;
    f.seconds(0.1f);
    EXPECT_TRUE(f.shown().empty());
    for (int i = 1; i <= 6; ++i) {
        f.feed->Add("Viper " + std::to_string(i) + " is killed by Ace", i % 2 == 0);
        f.seconds(0.1f);
    }
    const std::vector<std::string> expected{"Viper 3 is killed by Ace", "Viper 4 is killed by Ace",
                                            "Viper 5 is killed by Ace", "Viper 6 is killed by Ace"};
    EXPECT_EQ(f.shown(), expected);
    ASSERT_EQ(f.feed->lines().size(), 4u);
    // The player's own kills carry the mark; each plate fits its line.
    EXPECT_FALSE(f.feed->rows[0].accent->gameObject().activeSelf());
    EXPECT_TRUE(f.feed->rows[1].accent->gameObject().activeSelf());
    f.feed->Add("Cobra 12 is killed by Viper 7 the Longest Named", false);
    f.seconds(0.05f);
    EXPECT_GT(f.plates[3]->sizeDelta.x, f.plates[2]->sizeDelta.x + 60);
}

TEST(HudKillFeed, ALineStaysFullyVisibleThenFadesOutAndItsRowEmpties) {
    Feed f;
    f.feed->Add("Viper 1 is killed by Ace");
    f.seconds(0.5f);
    f.feed->Add("Viper 2 is killed by Ace");
    f.seconds(f.feed->showSeconds - 0.6f);  // the first line just before its fade
    EXPECT_NEAR(f.feed->rows[0].text->color.a, 1.0f, 1e-3f);
    f.seconds(0.1f + f.feed->fadeSeconds / 2);
    EXPECT_NEAR(f.feed->rows[0].text->color.a, 0.5f, 0.06f);
    EXPECT_LT(f.feed->rows[0].plate->gameObject().getComponent<Image>()->color.a, 0.3f);
    f.seconds(f.feed->fadeSeconds / 2 + 0.05f);
    EXPECT_EQ(f.shown(), std::vector<std::string>{"Viper 2 is killed by Ace"});
    f.seconds(1.0f);
    EXPECT_TRUE(f.shown().empty());

    // A paused match holds the feed as it is.
    f.feed->Add("Viper 3 is killed by Ace");
    f.world.time().timeScale = 0;
    f.seconds(10);
    EXPECT_EQ(f.shown().size(), 1u);
}

TEST(HudKillFeed, AnOpponentsDeathPublishesTheKillLineItShows) {
    test::OpponentScene s(0);
    s.addController(false);
    KillFeed& feed = s.world.createObject("KillFeed").addComponent<KillFeed>();
    s.dummy("Grunt", {0, test::kChest, 4}).ApplyDamage(100000, test::kPlayerName, "Body", nullptr);
    s.dummy("Victim", {3, test::kChest, 4}).ApplyDamage(100000, "Shooter", "Body", nullptr);
    ASSERT_EQ(feed.lines().size(), 2u);
    EXPECT_EQ(feed.lines()[0].text, "Grunt is killed by Hero");
    EXPECT_TRUE(feed.lines()[0].byPlayer);
    EXPECT_EQ(feed.lines()[1].text, "Victim is killed by Shooter");
    EXPECT_FALSE(feed.lines()[1].byPlayer);
    EXPECT_EQ(s.stateText->text, "Victim is killed by Shooter");  // the kill line itself is unchanged

    // No feed in the scene: kills go on as before.
    s.world.destroy(feed.gameObject());
    s.run(1);
    EXPECT_EQ(KillFeed::instance.get(), nullptr);
    s.dummy("Third", {-3, test::kChest, 4}).ApplyDamage(100000, test::kPlayerName, "Body", nullptr);
    EXPECT_EQ(s.stateText->text, "Third is killed by Hero");
}

// ---- hit sound ----

TEST(HudHitSound, TicksWithTheHitMarkerOncePerShot) {
    using namespace zen::weapons_test;
    struct Case {
        const char* what;
        int pellets;
        bool onTarget;
        int ticks;
    };
    const Case cases[] = {
        {"a rifle round into an opponent", 0, true, 1},
        {"a shotgun blast, eight pellets", 8, true, 1},
        {"a round into a wall", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeaponsWorld w;
        SilentAudioBackend& heard = *w.world.ensureSystem<AudioSystem>().silentBackend();
        w.box("Target", {0, 1, 6}, {2, 2, 1}, c.onTarget ? "Player" : "Untagged", c.onTarget);
        GunSetup setup;
        setup.pellets = c.pellets;
        setup.singleShot = true;
        gunScript& gun = w.gun(setup);
        gun.gameObject().addComponent<AudioSource>();
        gun.hitSFX = synth::clip(synth::SoundId::HitTick);
        w.frames(20);  // the draw clip is over
        heard.clearEvents();
        w.input->setButton("Fire1", true);
        w.frames(1);
        w.input->setButton("Fire1", false);
        w.frames(1);
        EXPECT_EQ(gun.hitMarkerOpacity() > 0, c.onTarget);
        EXPECT_EQ(heard.playCount("hit_tick"), c.ticks);
    }
}

}  // namespace
