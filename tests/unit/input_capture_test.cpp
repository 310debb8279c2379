#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/sdk/ads_screen.hpp"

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
