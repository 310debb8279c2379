#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/sdk/ads_screen.hpp"
#include "engine/ui/ui_system.hpp"

using namespace zen;

TEST(InputCapture, AnOverlayTakesKeysButtonsAndAxesButLeavesThePointer) {
    World world;
    auto device = std::make_shared<ScriptedDevice>();
    world.input().addDevice(device);
    device->setKey(Key::Space, true);
    device->setAxis("Horizontal", 1.0f);
    device->setMouseButton(0, true);
    world.step(1 / 60.f);
    ASSERT_TRUE(world.input().getKey(Key::Space));
    ASSERT_TRUE(world.input().getButton("Fire1"));

    GameObject& overlay = world.createObject("Overlay");
    world.input().captureWhileAlive(overlay.anchor());
    device->pointer(0, PointerEvent::Phase::Down, {10, 20});
    world.step(1 / 60.f);
    EXPECT_FALSE(world.input().getKey(Key::Space));
    EXPECT_FALSE(world.input().getButton("Jump"));
    EXPECT_FALSE(world.input().getButton("Fire1"));
    EXPECT_EQ(world.input().getAxisRaw("Horizontal"), 0.0f);
    ASSERT_EQ(world.input().pointerEvents().size(), 1u);
    EXPECT_EQ(world.input().pointerEvents()[0].position, vec2(10, 20));

    world.destroy(overlay);  // the capture ends with its object, however it goes
    world.step(1 / 60.f);
    world.step(1 / 60.f);
    EXPECT_FALSE(world.input().captured());
    EXPECT_TRUE(world.input().getKey(Key::Space));
}

TEST(InputCapture, AFullScreenAdHoldsTheInputUntilClosed) {
    World world;
    adsdk::FullScreenAd ad;
    ad.open(world, {"Test Ad", "Zentra", Color{0, 0, 0, 1}, 0, false}, {});
    EXPECT_TRUE(world.input().captured());
    ad.close();
    world.step(1 / 60.f);
    EXPECT_FALSE(world.input().captured());
}

// A mouse press that begins on a UI control is the UI's: it clicks the control and reaches none of the
// game's buttons or look, for as long as it is held. It used to fire the gun behind every menu click.
TEST(InputCapture, APressThatBeginsOnTheUiNeverReachesTheGame) {
    World world;
    world.ensureSystem<UiSystem>();
    auto mouse = std::make_shared<ScriptedDevice>();
    world.input().addDevice(mouse);
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    canvas.addComponent<UiRect>();
    GameObject& buttonObj = canvas.addChild("Button");
    buttonObj.addComponent<UiRect>().place({0, 0}, {100, 100}, {200, 100});  // pixels 100..300 x 100..200
    buttonObj.addComponent<Image>();
    int clicks = 0;
    buttonObj.addComponent<Button>().onClick.addListener([&clicks] { ++clicks; });
    GameObject& panelObj = canvas.addChild("Panel");
    panelObj.addComponent<UiRect>().place({0, 0}, {100, 400}, {200, 100});
    panelObj.addComponent<Image>();  // no button, but a plate the press lands on
    world.step(1 / 60.f);
    Input& in = world.input();

    struct Case {
        const char* what;
        vec2 at;
        bool onUi;
    };
    for (const Case c : {Case{"button", {200, 150}, true}, Case{"panel", {200, 450}, true}, Case{"world", {900, 500}, false}}) {
        SCOPED_TRACE(c.what);
        const int before = clicks;
        for (const int b : {0, 1}) {
            mouse->setMousePosition(c.at);
            mouse->pointer(b, PointerEvent::Phase::Down, c.at);
            mouse->setMouseButton(b, true);
            world.step(1 / 60.f);
            mouse->addMouseDelta({30, 10});
            world.step(1 / 60.f);  // held and dragged
            EXPECT_EQ(in.getButton(b == 0 ? "Fire1" : "Fire2"), !c.onUi);
            EXPECT_EQ(in.getMouseButton(b), !c.onUi);
            EXPECT_EQ(in.mouseButtonOnUi(b), c.onUi);
            EXPECT_EQ(in.getAxisRaw("Mouse X") != 0, !c.onUi);
            mouse->pointer(b, PointerEvent::Phase::Up, c.at);
            mouse->setMouseButton(b, false);
            world.step(1 / 60.f);
            EXPECT_FALSE(in.mouseButtonOnUi(b));
        }
        EXPECT_EQ(clicks - before, c.what == std::string("button") ? 2 : 0);
    }
    // A press over the world that is dragged onto a control stays the game's until it is let go.
    mouse->pointer(0, PointerEvent::Phase::Down, {900, 500});
    mouse->setMouseButton(0, true);
    world.step(1 / 60.f);
    mouse->pointer(0, PointerEvent::Phase::Move, {200, 150});
    world.step(1 / 60.f);
    EXPECT_TRUE(in.getButton("Fire1"));
    // Left Control fires whatever the pointer does.
    mouse->setMouseButton(0, false);
    mouse->pointer(0, PointerEvent::Phase::Up, {200, 150});
    mouse->pointer(0, PointerEvent::Phase::Down, {200, 150});
    mouse->setMouseButton(0, true);
    mouse->setKey(Key::LeftControl, true);
    world.step(1 / 60.f);
    EXPECT_FALSE(in.getMouseButton(0));
    EXPECT_TRUE(in.getButton("Fire1"));
}
