// The first-person view: look smoothing, aiming, the camera kick, the head bob and the weapon sway.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.hpp"
#include "game/player/aimScript.hpp"
#include "game/player/headBobber.hpp"
#include "engine/ui/touch_controls.hpp"
#include "game/misc/ControlSettings.hpp"
#include "game/player/wepSway.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "player_fixture.hpp"
#include "game/misc/GameActions.hpp"

using namespace zen;
using namespace zen::test;

namespace {

// Maps an angle to the range from -180 up to but not including 180, so that small turns either way
// compare as small numbers. For example 354 becomes 894, then 174 after the modulo, then -6.
// Inputs below -540 would fall outside the range.
float signedAngle(float degrees) { return std::fmod(degrees + 540.0f, 360.0f) - 180.0f; }

}  // namespace

TEST(PlayerLook, SmoothedDeltasApproachSensitivityTimesInputAndTurnBodyAndCamera) {
    PlayerWorld w;
    // Set before the component's first frame, which is when the check below expects the stored
    // value to have been picked up.
    PlayerPrefsManager::SetSensitivity(5);
    GameObject& body = w.world.createObject("Body");
    GameObject& cam = body.addChild("Cam");
    auto& look = cam.addComponent<mouseLook>();
    look.character = &body;
    w.frames(1);
    EXPECT_FLOAT_EQ(look.sensitivity, 5);

    // Each frame covers half of the remaining way to 10: from 0 to 5, then 7.5, 8.75 and 9.375.
    // The body turns by the sum of these deltas, 30.625 degrees, which is what yaw adds up.
    const float expected[] = {5, 7.5f, 8.75f, 9.375f};
    float yaw = 0;
    for (float e : expected) {
        w.pad->addLook("Mouse X", 1);
        w.frames(1);
        yaw += e;
        EXPECT_FLOAT_EQ(look.smoothedDelta().x, e);
    }
    EXPECT_NEAR(signedAngle(body.transform().eulerAngles().y), yaw, 1e-3f);

    // Look up: positive input gives a negative (upward) pitch.
    look.setEnabled(false);
    // This input arrives while the component is off and must be lost, not saved up. The smoothed
    // delta from before does survive, which the last check of this test counts on.
    w.pad->addLook("Mouse X", 1);
    w.frames(3);
    EXPECT_NEAR(look.lookAngles().x, yaw, 1e-3f);  // frozen while disabled
    look.setEnabled(true);
    // Sixty frames of steady input ask for far more than the limit, so the pitch can be compared
    // with the limit exactly.
    for (int i = 0; i < 60; ++i) {
        w.pad->addLook("Mouse Y", 1);
        w.frames(1);
    }
    EXPECT_FLOAT_EQ(look.lookAngles().y, mouseLook::kPitchLimit);
    EXPECT_LT(math::angle(cam.transform().localRotation(), math::angleAxis(-mouseLook::kPitchLimit, math::right)), 0.01f);
    // The smoothed yaw delta (9.375) runs out over the following frames: 9.375 * (1/2 + 1/4 + ...).
    EXPECT_NEAR(look.lookAngles().x, yaw + 9.375f, 1e-3f);
}

TEST(PlayerLook, ThePitchStopsShortOfStraightUpAndDownKickIncluded) {
    // It used to carry on over the top: the view turned upside down and left and right swapped.
    for (const float way : {1.0f, -1.0f}) {
        SCOPED_TRACE(way);
        PlayerWorld w;
        PlayerPrefsManager::SetSensitivity(5);
        GameObject& body = w.world.createObject("Body");
        // The kick turns an object between the body and the camera, so the direction of view
        // combines the kick with the camera's own pitch. Clamping the camera's pitch alone would
        // let the sum pass the limit.
        GameObject& kickObj = body.addChild("Recoil");
        GameObject& cam = kickObj.addChild("Cam");
        auto& look = cam.addComponent<mouseLook>();
        look.character = &body;
        w.frames(1);
        for (int i = 0; i < 120; ++i) {
            w.pad->addLook("Mouse Y", way * 3);
            w.frames(1);
        }
        EXPECT_FLOAT_EQ(look.lookAngles().y, way * mouseLook::kPitchLimit);
        // A kick of 8 degrees the same way: the view as a whole still stops at the limit.
        kickObj.transform().setLocalRotation(math::angleAxis(-way * 8.0f, math::right));
        w.pad->addLook("Mouse Y", way * 3);
        w.frames(1);
        const vec3 f = cam.transform().forward();
        // The height of the forward vector gives the elevation of the whole view, with the
        // parent's kick included, which the camera's local angle would not show.
        const float up = std::asin(f.y) * math::rad2deg;
        EXPECT_NEAR(up, way * mouseLook::kPitchLimit, 0.05f);
        // The body faces along positive z. A view that had gone over the top would point backwards
        // and make this negative.
        EXPECT_GT(f.z, 0.0f) << "still facing the way the body faces";
        // Back down from the limit at once: the clamp keeps no debt of turned-away input.
        kickObj.transform().setLocalRotation(math::identity);
        // One frame is not enough, because the smoothed delta must first turn round. With the
        // halving seen in the first look test it goes from about 30 towards -20: 5, then -7.5,
        // then -13.75, so the first frame still pushes against the limit.
        for (int i = 0; i < 3; ++i) {
            w.pad->addLook("Mouse Y", -way * 2);
            w.frames(1);
        }
        EXPECT_LT(std::fabs(look.lookAngles().y), mouseLook::kPitchLimit);
    }
}

// With no smoothing the delta is simply input times sensitivity, 2 * 3 = 6, and all of it is
// applied in one frame. Upward look is a negative x rotation, read back as 354 degrees and turned
// into -6 by signedAngle.
TEST(PlayerLook, ZeroSmoothingTurnsByTheFullDeltaAtOnce) {
    PlayerWorld w;
    PlayerPrefsManager::SetSensitivity(3);
    auto& look = w.world.createObject("Cam").addComponent<mouseLook>();
    look.smoothing = 0;
    w.frames(1);
    w.pad->addLook("Mouse Y", 2);
    w.frames(1);
    EXPECT_FLOAT_EQ(look.smoothedDelta().y, 6);
    EXPECT_NEAR(signedAngle(look.transform().localEulerAngles().x), -6, 1e-3f);
}

// On a phone the AIM button is the aim: held (or, with toggle aim, tapped on and off) it aims the weapon,
// lets the gyro turn the view in its "while aiming" mode, and dragged it turns the view like the fire
// button. Before it there was no way to aim down the sights by touch at all.
TEST(PlayerAim, TheTouchAimButtonHoldsOrTogglesTheAim) {
    for (const bool toggle : {false, true}) {
        SCOPED_TRACE(toggle ? "toggle" : "hold");
        PlayerWorld w;
        ControlSettings settings;
        settings.toggleAim = toggle;
        settings.gyroAim = ControlSettings::GyroWhileAiming;
        // The settings go to the preferences before the components are created, so that they start
        // with the toggle and gyro modes of this round.
        settings.save();
        PlayerPrefsManager::SetSensitivity(5);
        auto& touch = w.world.createObject("Touch").addComponent<TouchControls>();
        GameObject& camObj = w.world.createObject("Cam");
        auto& camera = camObj.addComponent<Camera>();
        auto& look = camObj.addComponent<mouseLook>();
        GameObject& model = w.world.createObject("Model");
        auto& aim = model.addComponent<aimScript>();
        aim.cam = &camera;
        w.frames(2);
        const TouchLayout::Placed at = touch.device()->placed();
        const TouchLayout& layout = touch.device()->layout();
        // The placed positions run parallel to the layout's buttons. Subtracting the start of that
        // array from the button's pointer gives the index to use in both.
        const vec2 aimAt = at.buttons[static_cast<size_t>(layout.button(GameAction::Aim) - layout.buttons.data())];

        w.pad->pointer(100, PointerEvent::Phase::Down, aimAt);
        w.frames(2);
        EXPECT_TRUE(aim.isAiming());
        EXPECT_TRUE(look.gyroActive());
        // The same pointer id continues the touch that began on the button, so this is a drag and
        // not a new touch elsewhere.
        w.pad->pointer(100, PointerEvent::Phase::Move, aimAt + vec2{40, 0});
        w.frames(1);
        EXPECT_GT(look.lookAngles().x, 0.5f) << "a drag on AIM turns the view";
        w.pad->pointer(100, PointerEvent::Phase::Up, aimAt + vec2{40, 0});
        w.frames(2);
        EXPECT_EQ(aim.isAiming(), toggle) << "held, it aims while held; toggled, until the next tap";
        EXPECT_EQ(touch.device()->latched(GameAction::Aim), toggle) << "a toggled aim lights the button";
        // A second, complete tap with a new id. In toggle mode it switches the aim off; in hold
        // mode the aim was already off and the tap ends with the finger up. Both rounds therefore
        // finish in the same state.
        w.pad->tap(aimAt, 101);
        w.frames(3);
        EXPECT_FALSE(aim.isAiming());
        EXPECT_FALSE(look.gyroActive());
        EXPECT_FALSE(touch.device()->latched(GameAction::Aim));
    }
}

TEST(PlayerAim, AimButtonMovesToTheAimPositionUnlessSprintingAndHidesPartsOnlyWhenThere) {
    struct Case {
        bool aim, shift;
        bool aimed;
    };
    // Covers aiming, aiming while sprinting, which must stay at the hip, and no aiming at all.
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.aim << c.shift);
        PlayerWorld w;
        auto& camera = w.world.createObject("Cam").addComponent<Camera>();
        GameObject& model = w.world.createObject("Model");
        GameObject& body = w.world.createObject("GunBody");
        auto& aim = model.addComponent<aimScript>();
        aim.hipPosition = {0.2f, -0.2f, 0.4f};
        aim.aimPosition = {0, -0.1f, 0.3f};
        // Starts the model at the hip, so the cases that must not aim have nowhere to travel and
        // the aiming case has a real distance to cover.
        model.transform().setLocalPosition(aim.hipPosition);
        aim.cam = &camera;
        aim.objectsToHide = {&body};
        w.frames(1);

        w.pad->setMouseButton(1, c.aim);
        w.pad->setKey(Key::LeftShift, c.shift);
        w.frames(3);
        EXPECT_FALSE(aim.isFullyAimed());  // still on the way
        EXPECT_TRUE(body.activeSelf());
        w.seconds(3);
        EXPECT_EQ(aim.isFullyAimed(), c.aimed);
        // The listed parts vanish only on arrival. Hidden any earlier, they would disappear while
        // the weapon is still plainly moving into place.
        EXPECT_EQ(body.activeSelf(), !c.aimed);
        EXPECT_NEAR(glm::length(model.transform().localPosition() - (c.aimed ? aim.aimPosition : aim.hipPosition)), 0,
                    1e-5f);
        EXPECT_NEAR(camera.fieldOfView, c.aimed ? 45 : 60, 1e-3f);

        w.pad->setMouseButton(1, false);
        // One frame after the release the parts must be back, although the weapon has only begun
        // its way to the hip.
        w.frames(1);
        EXPECT_FALSE(aim.isFullyAimed());
        EXPECT_TRUE(body.activeSelf());
    }
}

TEST(PlayerAim, TheScopeShowsOnlyOnceFullyAimedAndTheCrosshairOnlyWithTheButtonUp) {
    PlayerWorld w;
    auto& ui = w.world.ensureSystem<UiSystem>();
    auto& aim = w.world.createObject("Model").addComponent<aimScript>();
    aim.aimPosition = {0, 0, 1};
    aim.scopeTex = std::make_shared<Texture>("scope", 8, 8);
    aim.crossHair = std::make_shared<Texture>("cross", 33, 17);
    w.frames(1);
    const UiDrawCommand* cross = drawnCommand(ui, aim.crossHair);
    ASSERT_NE(cross, nullptr);
    const ivec2 screen = ui.screenSize();
    // Half of the picture's size is taken in whole pixels: 33 / 2 is 16 and 17 / 2 is 8. The odd
    // sizes make a change in rounding show up.
    EXPECT_EQ(commandTopLeft(ui, *cross), vec2(screen.x / 2 - 16, screen.y / 2 - 8));
    EXPECT_EQ(drawnCommand(ui, aim.scopeTex), nullptr);

    w.pad->setMouseButton(1, true);
    w.frames(2);
    EXPECT_EQ(drawnCommand(ui, aim.crossHair), nullptr);
    EXPECT_EQ(drawnCommand(ui, aim.scopeTex), nullptr);  // travelling: neither picture
    w.seconds(3);
    const UiDrawCommand* scope = drawnCommand(ui, aim.scopeTex);
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(commandTopLeft(ui, *scope), vec2(0, 0));
}

TEST(PlayerRecoil, AShotKicksUpForItsDurationThenSettlesAndANegativeKickOnlySettles) {
    PlayerWorld w;
    auto& kick = w.world.createObject("Recoil").addComponent<camRecoil>();
    w.frames(1);
    kick.StartRecoil(0.2f, 5, 5);
    // maxRecoil_y is only held to a range, from zero to the first argument. The later call with
    // -0.2 mirrors that range below zero.
    EXPECT_GE(kick.maxRecoil_y, 0.0f);
    EXPECT_LE(kick.maxRecoil_y, 0.2f);
    w.frames(6);
    // A negative x rotation tips the view up, so the sign is turned to make an upward kick
    // positive.
    const float pitchUp = -signedAngle(kick.transform().localEulerAngles().x);
    EXPECT_GT(pitchUp, 1.0f);  // towards 5 degrees up
    EXPECT_LT(pitchUp, 5.0f);
    w.frames(8);
    // Exactly zero and not merely small: fourteen frames after the shot the timer must have run
    // out, and only the return to rest is left.
    EXPECT_EQ(kick.recoil, 0.0f);
    w.seconds(5);
    EXPECT_LT(math::angle(kick.transform().localRotation(), math::identity), 0.05f);

    // A knife swipe: no timed kick, the camera only returns towards rest.
    kick.transform().setLocalRotation(math::euler(-4, 0, 0));
    kick.StartRecoil(-0.2f, -5, 5);
    EXPECT_LE(kick.maxRecoil_y, 0.0f);
    EXPECT_GE(kick.maxRecoil_y, -0.2f);
    float previous = math::angle(kick.transform().localRotation(), math::identity);
    // The angle must shrink on each single frame. Comparing only the start and the end would miss
    // a short kick away from rest in between.
    for (int i = 0; i < 30; ++i) {
        w.frames(1);
        const float now = math::angle(kick.transform().localRotation(), math::identity);
        EXPECT_LT(now, previous);
        previous = now;
    }
    EXPECT_EQ(kick.recoil, 0.0f);
}

TEST(PlayerHeadBob, RestsAtMidpointWithoutInputAndBobsOncePerCycleWhileMoving) {
    struct Case {
        bool sprint;
        int stepsPerCycle;
    };
    // The step counts follow from the phase speed. At 0.15 per step a full turn of 2 * pi takes
    // about 41.9 steps; sprinting takes two thirds as many, which means a phase speed near 0.225.
    for (const Case c : {Case{false, 42}, Case{true, 28}}) {
        SCOPED_TRACE(c.sprint);
        PlayerWorld w;
        GameObject& holder = w.world.createObject("Holder");
        // The starting height of 3 is far from the rest height, so the 0.6 expected below can only
        // come from the bobber. The x value must stay as it is here.
        holder.transform().setLocalPosition({0.1f, 3, 0.2f});
        auto& bob = holder.addComponent<headBobber>();
        w.frames(2);
        EXPECT_FLOAT_EQ(holder.transform().localPosition().y, 0.6f);
        EXPECT_FLOAT_EQ(bob.curSpeed, 0.15f);

        w.pad->setKey(Key::LeftShift, c.sprint);
        w.pad->setAxis("Vertical", 1);
        int steps = 0, wraps = 0;
        float lowest = 1, highest = 0, firstStep = -1;
        bob.timer = 0;
        auto& probe = holder.addComponent<FixedProbe>();
        float lastTimer = 0;
        probe.fn = [&] {
            ++steps;
            if (firstStep < 0) firstStep = holder.transform().localPosition().y;
            // The timer only grows within a cycle, so a fall in its value marks the start of the
            // next one.
            if (bob.timer < lastTimer) ++wraps;
            lastTimer = bob.timer;
            lowest = std::min(lowest, holder.transform().localPosition().y);
            highest = std::max(highest, holder.transform().localPosition().y);
        };
        while (wraps < 2) w.frames(1);
        EXPECT_FLOAT_EQ(firstStep, 0.6f);  // the wave is sampled before the phase moves on
        // The wave swings 0.1 either side of 0.6. Sampling at separate steps can miss the exact
        // peak, hence the tolerance.
        EXPECT_NEAR(highest, 0.7f, 0.001f);
        EXPECT_NEAR(lowest, 0.5f, 0.001f);
        // The steps cover two cycles, so half of them is one. The tolerance allows for a cycle
        // that is not a whole number of steps.
        EXPECT_NEAR(static_cast<float>(steps) / 2.0f, c.stepsPerCycle, 1.5f);
        EXPECT_FLOAT_EQ(holder.transform().localPosition().x, 0.1f);

        w.pad->clearAxis("Vertical");
        w.frames(3);
        EXPECT_FLOAT_EQ(holder.transform().localPosition().y, 0.6f);
        // Stopping resets the phase as well as the height, so the next walk starts again from the
        // midpoint.
        EXPECT_EQ(bob.timer, 0.0f);
    }
}

TEST(PlayerSway, TheWeaponTiltsWithTheLookAndReturnsToRest) {
    PlayerWorld w;
    auto& sway = w.world.createObject("Holder").addComponent<wepSway>();
    w.frames(1);
    for (int i = 0; i < 10; ++i) {
        w.pad->addLook("Mouse X", 1);
        w.frames(1);
    }
    const vec3 tilted = sway.transform().localEulerAngles();
    // A range is used because the tilt is still approaching its target after ten frames: it must
    // have clearly begun but not gone past 4 degrees.
    EXPECT_GT(signedAngle(tilted.y), 1.0f);  // towards 4 degrees of yaw
    EXPECT_LT(signedAngle(tilted.y), 4.0f);
    w.seconds(4);
    EXPECT_LT(math::angle(sway.transform().localRotation(), math::identity), 0.01f);
}
