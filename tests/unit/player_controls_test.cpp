// The character controller: damage and death, movement on the locked spot, jump, crouch, sprint, pause.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_world.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/combat/SetName.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "player_fixture.hpp"

using namespace zen;
using namespace zen::test;
using P = PlayerPrefsManager;

TEST(PlayerDamage, BodyAndHeadHitsCostOnceOrFourTimesAndAHeadHitKillsFromFull) {
    struct Case {
        const char* collider;
        int expectedHealth;
        bool dies;
    };
    // From 100 health, a torso hit of 30 leaves 70, while a head hit costs 30 × 4 = 120 and leaves
    // -20. Health is not clamped at zero, and the read-out shows the negative number.
    for (const Case c : {Case{"Torso", 70, false}, Case{"Head", -20, true}}) {
        SCOPED_TRACE(c.collider);
        PlayerWorld w;
        w.floor();
        Hero h = makeHero(w.world);
        h.cc->bloodyScreens = {std::make_shared<Texture>("blood", 4, 4)};
        w.frames(2);

        // Health, attacker, recoil, overlay and the dead flag all change inside this call. They
        // are read before the next frame because a lethal hit removes the character in that frame,
        // and its component pointers go with it.
        h.cc->ApplyDamage(30, "Viper1", c.collider);
        EXPECT_EQ(h.cc->health, c.expectedHealth);
        EXPECT_EQ(h.cc->lastAttacker(), "Viper1");
        EXPECT_GT(h.kick->recoil, 0.0f);  // every hit kicks the camera, the lethal one too
        EXPECT_FLOAT_EQ(h.cc->bloodOverlay(), 1.0f);
        EXPECT_EQ(h.cc->isDead(), c.dies);

        w.frames(1);
        // The text sits on its own HealthUI object, so it can still be read after the character is
        // gone.
        EXPECT_EQ(h.hp->text, "HP: " + std::to_string(c.expectedHealth));
        EXPECT_EQ(w.world.find("Hero") != nullptr, !c.dies);
        EXPECT_EQ(w.world.find("Ragdoll(Clone)") != nullptr, c.dies);
        // Each PlayerWorld installs an empty profile store, so the count starts at 0 for both
        // cases.
        EXPECT_EQ(PlayerPrefs::getInt("deaths"), c.dies ? 1 : 0);
    }
}

TEST(PlayerDamage, TheHealthReadOutFollowsTheLastHitAndTheOverlayFadesInOneSecond) {
    PlayerWorld w;
    w.floor();
    Hero h = makeHero(w.world);
    h.cc->bloodyScreens = {std::make_shared<Texture>("blood", 4, 4)};
    w.frames(1);
    h.cc->ApplyDamage(10, "Viper1", "Torso");
    // Both hits land between two frames, so the next read-out shows their sum: 100 - 10 - 25 = 65.
    h.cc->ApplyDamage(25, "Ghost2", "Torso");
    w.frames(1);
    EXPECT_EQ(h.hp->text, "HP: 65");
    EXPECT_EQ(h.cc->lastAttacker(), "Ghost2");
    // One frame has already passed, so 31 frames of fading leave about 1 - 31 / 60 = 0.48, which
    // the tolerance of 0.05 covers.
    w.seconds(0.5f);
    EXPECT_NEAR(h.cc->bloodOverlay(), 0.5f, 0.05f);
    w.seconds(0.6f);
    // The overlay may end slightly below zero, so the check is for at most zero and not for
    // equality.
    EXPECT_LE(h.cc->bloodOverlay(), 0.0f);
}

TEST(PlayerDeath, TwoLethalHitsInOneFrameDieOnceAndTellTheControllerOnce) {
    for (bool withController : {true, false}) {
        SCOPED_TRACE(withController);
        PlayerWorld w;
        P::SetGameMode(1);  // versus pays 30 per kill, so a second result would show in the balance
        w.floor();
        if (withController) w.world.createObject("GSM").addComponent<GameStateManager>();
        Hero h = makeHero(w.world);
        h.root->addComponent<SetName>().isPlayer = true;
        auto& probe = w.world.createObject("Shooter").addComponent<Probe>();
        w.frames(1);
        h.root->getComponent<SetName>()->kills = 2;
        int hits = 0;
        // Both hits come from a single update, so no frame boundary lies between them. The counter
        // keeps later updates from hitting a character that no longer exists.
        probe.onUpdate = [&](Probe&) {
            if (hits++ > 0) return;
            h.cc->ApplyDamage(60, "Viper1", "Torso");
            h.cc->ApplyDamage(60, "Ghost2", "Head");
        };
        // Watches the character through a Ref, because h.root dangles once the object is
        // destroyed.
        const Ref<GameObject> alive = h.root;
        // Opened just before the deadly frame, so the log holds what the death itself reports.
        log::Capture logs;
        w.frames(1);
        EXPECT_EQ(w.world.findObjectsOfType<ragDoll>().size(), 1u);
        EXPECT_EQ(PlayerPrefs::getInt("deaths"), 1);
        EXPECT_FALSE(alive);
        EXPECT_EQ(logs.contains("no game state controller"), !withController);

        // The extra time lets a second result reach the balance if there were one: 2 kills × 30 =
        // 60 is right, and a double payment would show as 120. Without a controller nothing is
        // paid.
        w.seconds(2.2f);
        EXPECT_EQ(P::GetCash(), withController ? 60 : 0);
        if (withController) {
            EXPECT_EQ(GameStateManager::instance->killReward, 2);
        }
    }
}

TEST(PlayerDeath, DropsTheWeaponOfTheStoredClassAndRunsTheDeathCamera) {
    struct Case {
        const char* cls;
        const char* classWeapon;
        std::vector<std::string> expectedDrops;
    };
    // The drop is found in steps: the stored class "assault" leads to the key "assaultwep", which
    // holds "AK", and each pickup entry with that name is spawned. Two entries match, so two drops
    // appear. "AWP" matches no entry and drops nothing.
    const Case cases[] = {
        {"", "", {"Unnamed"}},  // a fresh profile matches only a pickup whose weapon has no name
        {"assault", "AK", {"AK", "AK"}},
        {"sniper", "AWP", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        PlayerWorld w;
        w.floor();
        PlayerPrefs::setString("class", c.cls);
        // For the empty class no weapon key is written, so the lookup yields an empty name and
        // finds the entry with the empty name.
        if (*c.cls) PlayerPrefs::setString(std::string(c.cls) + "wep", c.classWeapon);
        std::vector<std::string> spawned;
        // The builder records its label when a pickup is spawned, so spawned lists the drops in
        // order. The label is captured by value because the parameter is gone by the time the
        // builder runs.
        auto pickup = [&](std::string label) {
            return makePrefab("Pickup", [&spawned, label](GameObject&) { spawned.push_back(label); });
        };
        Hero h = makeHero(w.world, at({3, 1, -2}));
        // The AK entries stand first and last, so a search that ended at the first match would
        // miss one.
        h.cc->wepDrops = {{pickup("AK"), "AK"}, {pickup("M4"), "M4"}, {pickup("Unnamed"), ""}, {pickup("AK"), "AK"}};
        w.frames(1);
        h.cc->Die();
        // No frame has run since Die, so the drops, and the ragdoll checked next, must exist as
        // soon as the call returns.
        EXPECT_EQ(spawned, c.expectedDrops);

        GameObject* ragdoll = w.world.find("Ragdoll(Clone)");
        ASSERT_NE(ragdoll, nullptr);
        EXPECT_EQ(ragdoll->transform().position(), vec3(3, 1, -2));
        auto* rd = ragdoll->getComponent<ragDoll>();
        ASSERT_TRUE(rd->fpCam);
        // The template keeps this camera inactive, so being active here shows that the death
        // switched it on. Its listener stays off.
        EXPECT_TRUE(rd->fpCam->activeInHierarchy());
        EXPECT_FALSE(rd->fpCam->getComponent<AudioListener>()->enabled());
        // Passes the camera's 3 seconds but not the ragdoll's own life span, so rd can still be
        // read.
        w.seconds(3.1f);
        EXPECT_FALSE(rd->fpCam);
    }
}

TEST(PlayerDeath, WithoutARagdollTemplateTheCharacterStillDiesCleanly) {
    PlayerWorld w;
    Hero h = makeHero(w.world);
    // makeHero puts in a small ragdoll when the options name none, so the template has to be
    // cleared after the character is built.
    h.cc->ragdoll = nullptr;
    w.frames(1);
    log::Capture logs;
    h.cc->ApplyDamage(500, "Viper1", "Torso");
    w.frames(1);
    EXPECT_TRUE(logs.contains("no ragdoll template"));
    EXPECT_EQ(w.world.find("Hero"), nullptr);
    EXPECT_EQ(PlayerPrefs::getInt("deaths"), 1);
}

TEST(PlayerMovement, InputTargetsTheSpeedOnEachAxisButTheBodyKeepsItsSpot) {
    struct Case {
        float h, v;
        vec3 target;
    };
    // When both axes are in use, each is scaled by 0.7071: 1 × 10 × 0.7071 = 7.071 and 0.5 × 10 ×
    // 0.7071 = 3.5355. The input is not normalised, so half a push stays half the speed.
    const Case cases[] = {
        {1, 1, {7.071f, 0, 7.071f}},
        {1, 0, {10, 0, 0}},
        {0, -1, {0, 0, -10}},
        {-0.5f, 0.5f, {-3.5355f, 0, 3.5355f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
        PlayerWorld w;
        w.floor();
        // Starting away from the origin makes a body that was reset to zero fail the position
        // checks.
        Hero h = makeHero(w.world, at({1.25f, 1, -2.5f}));
        h.cc->setEnabled(true);
        w.seconds(0.5f);
        w.pad->setAxis("Horizontal", c.h);
        w.pad->setAxis("Vertical", c.v);
        w.seconds(1);
        EXPECT_NEAR(h.cc->targetVelocity().x, c.target.x, 1e-3f);
        EXPECT_NEAR(h.cc->targetVelocity().z, c.target.z, 1e-3f);
        // Compared exactly, since a locked body must not drift at all along x or z. Height gets a
        // tolerance because the body rests on the floor by contact.
        EXPECT_EQ(h.root->transform().position().x, 1.25f);
        EXPECT_EQ(h.root->transform().position().z, -2.5f);
        EXPECT_NEAR(h.root->transform().position().y, 1.0f, 0.05f);
        EXPECT_EQ(h.rb->constraints(), 10);
    }
}

TEST(PlayerMovement, TheTargetTurnsWithTheCharacterAndTheBodyStaysUpright) {
    PlayerWorld w;
    w.floor();
    Hero h = makeHero(w.world);
    h.look->character = nullptr;  // the look would set the yaw back to its own
    h.cc->setEnabled(true);
    w.seconds(0.5f);
    // Pitch 20 and roll 10 have to be taken out again while the yaw of 90 survives.
    h.root->transform().setRotation(math::euler(20, 90, 10));
    w.pad->setAxis("Vertical", 1);
    w.seconds(0.2f);
    const vec3 e = h.root->transform().eulerAngles();
    EXPECT_NEAR(e.y, 90, 0.01f);
    // Maps an angle just under 360 to a small negative one, so that both sides of zero pass:
    // 359.995 + 180 = 539.995, which leaves 179.995 and gives -0.005.
    EXPECT_NEAR(std::fmod(e.x + 180, 360) - 180, 0, 0.01f);
    EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 0.01f);
    EXPECT_NEAR(h.cc->targetVelocity().x, 10, 1e-3f);  // forward is +X after a quarter turn right
    EXPECT_NEAR(h.cc->targetVelocity().z, 0, 1e-3f);
}

TEST(PlayerMovement, AJumpLeavesWithTheTakeOffSpeedAndRisesTheJumpHeight) {
    PlayerWorld w;
    w.floor();
    Hero h = makeHero(w.world);
    // The square root of 40, about 6.32, is the take-off speed for a rise of 2 under a pull of 10:
    // 40 / (2 × 10) = 2.
    EXPECT_FLOAT_EQ(h.cc->CalculateJumpVerticalSpeed(), std::sqrt(40.0f));
    float fastestUp = 0;
    // The probe is added after the controller and so runs after it in each fixed step, where it
    // sees the full take-off speed. Sampling once per frame could catch a value already slowed by
    // the pull.
    h.root->addComponent<FixedProbe>().fn = [&] { fastestUp = std::max(fastestUp, h.rb->velocity().y); };
    h.cc->setEnabled(true);
    // Held through the whole jump, so the last check also proves that sideways input does not move
    // the body in the air.
    w.pad->setAxis("Horizontal", 1);
    w.seconds(0.5f);
    const float restY = h.root->transform().position().y;
    EXPECT_FALSE(h.rb->useGravity());

    w.pad->setButton("Jump", true);
    w.frames(1);
    w.pad->setButton("Jump", false);
    float peak = restY;
    // 90 frames are 1.5 seconds, longer than the flight of 2 × 6.32 / 10, about 1.26 seconds, so
    // the body is down again when the loop ends.
    for (int i = 0; i < 90; ++i) {
        w.frames(1);
        peak = std::max(peak, h.root->transform().position().y);
    }
    EXPECT_FLOAT_EQ(fastestUp, std::sqrt(40.0f));
    EXPECT_NEAR(peak - restY, 2.0f, 0.15f);
    EXPECT_NEAR(h.root->transform().position().y, restY, 0.05f);  // landed again on the same spot
    EXPECT_EQ(h.root->transform().position().x, 0.0f);
}

TEST(PlayerMovement, CrouchHalvesTheSpeedAndSprintRaisesIt) {
    PlayerWorld w;
    w.floor();
    Hero h = makeHero(w.world);
    h.cc->setEnabled(true);
    w.seconds(0.5f);
    EXPECT_TRUE(h.cc->isGrounded() || h.cc->curSpeed == 10);

    w.pad->setKey(Key::LeftShift, true);
    w.seconds(0.2f);
    EXPECT_FLOAT_EQ(h.cc->curSpeed, 15);
    w.pad->setKey(Key::LeftShift, false);
    w.seconds(0.2f);
    EXPECT_FLOAT_EQ(h.cc->curSpeed, 10);

    w.pad->setKey(Key::C, true);
    w.seconds(0.5f);
    EXPECT_FLOAT_EQ(h.capsule->height(), 1);
    EXPECT_TRUE(h.cc->isProned());
    EXPECT_FLOAT_EQ(h.cc->curSpeed, 5);
    w.pad->setKey(Key::LeftShift, true);  // no sprinting while crouched
    w.seconds(0.2f);
    EXPECT_FLOAT_EQ(h.cc->curSpeed, 5);
    // Released before standing up, or the speed would return to the sprint value of 15 and not to
    // 10.
    w.pad->setKey(Key::LeftShift, false);

    w.pad->setKey(Key::C, false);
    // One frame is enough for the capsule to regain its height; the speed gets another half second
    // before it is checked.
    w.frames(1);
    EXPECT_FLOAT_EQ(h.capsule->height(), 2);
    EXPECT_FALSE(h.cc->isProned());
    w.seconds(0.5f);
    EXPECT_FLOAT_EQ(h.cc->curSpeed, 10);
}

TEST(PlayerMovement, StandingUpLiftsTheLocalPlayerByTheHeightsDifferenceLessOne) {
    struct Case {
        bool bot;
        float crouchHeight;
        float lift;
    };
    // The lift is the standing height less the crouch height, less one: 2 - 1 - 1 = 0 and 2 - 0.5
    // - 1 = 0.5. A bot gets none.
    for (const Case c : {Case{false, 1, 0}, Case{false, 0.5f, 0.5f}, Case{true, 0.5f, 0}}) {
        SCOPED_TRACE(testing::Message() << c.bot << " " << c.crouchHeight);
        PlayerWorld w;
        HeroOptions o;
        o.bot = c.bot;
        o.tune = [&](characterControls& cc) { cc.crouchHeight = c.crouchHeight; };
        Hero h = makeHero(w.world, o);
        w.frames(1);
        // prone and proneUp are called directly with no frame between them, so neither gravity nor
        // input can change the height being compared.
        h.cc->prone();
        EXPECT_FLOAT_EQ(h.capsule->height(), c.crouchHeight);
        const float y = h.root->transform().position().y;
        h.cc->proneUp();
        EXPECT_FLOAT_EQ(h.capsule->height(), 2);
        EXPECT_FLOAT_EQ(h.root->transform().position().y, y + c.lift);
    }
}

TEST(PlayerPause, PauseKeysToggleTheCursorAndTheLook) {
    PlayerWorld w;
    w.floor();
    Hero h = makeHero(w.world);
    h.cc->setEnabled(true);
    w.frames(1);
    EXPECT_TRUE(w.world.app().cursorLocked());
    EXPECT_FALSE(w.world.app().cursorVisible());
    // The state carries over from key to key: Escape pauses, Tab resumes and P pauses again, so
    // each key is compared with the state it found.
    for (Key key : {Key::Escape, Key::Tab, Key::P}) {
        SCOPED_TRACE(std::string(keyName(key)));
        const bool wasPaused = h.cc->isPaused();
        w.pad->setKey(key, true);
        w.frames(1);
        // The release gets its own frame before the checks, which shows that letting go does not
        // toggle a second time.
        w.pad->setKey(key, false);
        w.frames(1);
        EXPECT_NE(h.cc->isPaused(), wasPaused);
        EXPECT_EQ(h.look->enabled(), !h.cc->isPaused());
        EXPECT_EQ(w.world.app().cursorVisible(), h.cc->isPaused());
        EXPECT_EQ(w.world.app().cursorLocked(), !h.cc->isPaused());
    }
}

TEST(PlayerProfile, AHeadShotNoticeAddsToTheTallies) {
    PlayerWorld w;
    P::SetCash(100);
    Hero h = makeHero(w.world);
    h.cc->gotHeadShot();
    h.cc->gotHeadShot();
    // The notice is set to 3 by each call and not added up, while the tallies grow: 2 × 10 xp and
    // 2 × 15 cash.
    EXPECT_FLOAT_EQ(h.cc->headShotNotice(), 3);
    EXPECT_EQ(PlayerPrefs::getInt("xp"), 20);
    EXPECT_EQ(PlayerPrefs::getInt("cash"), 30);
    EXPECT_EQ(PlayerPrefs::getInt("headshots"), 2);
    EXPECT_EQ(P::GetCash(), 100);  // the balance is a different key
    h.cc->setName("Ace");
    EXPECT_EQ(h.root->name(), "Ace");
}

TEST(PlayerProfile, ACharacterWithoutABodyOrCapsuleSaysSoAndDoesNotMove) {
    PlayerWorld w;
    GameObject& root = w.world.createObject("Bare");
    root.transform().setPosition({0, 1, -5});
    auto& cc = root.addComponent<characterControls>();
    log::Capture logs;
    w.frames(3);
    // With the factor of four the hit would leave 60; 90 shows that the collider's name alone does
    // not make it a head hit.
    cc.ApplyDamage(10, "Viper1", "Head");  // no head collider: a body hit
    EXPECT_EQ(cc.health, 90);
    EXPECT_TRUE(logs.contains("no rigid body"));
    EXPECT_EQ(root.transform().position(), vec3(0, 1, -5));
}
