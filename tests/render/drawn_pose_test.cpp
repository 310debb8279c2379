// Moving bodies are drawn between physics steps: the picture advances evenly at any frame rate while the
// transforms keep the stepped poses, and a body put somewhere by hand is drawn there at once.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render_system.hpp"

namespace zen {
namespace {

constexpr float kSpeed = 3.0f;

class DrawnPoseFixture : public ::testing::Test {
protected:
    DrawnPoseFixture() : renderer(world.addSystem<RenderSystem>(world)) {
        GameObject& cam = world.createObject("Camera");
        cam.transform().setPosition({0, 2, -60});
        cam.addComponent<Camera>().farClipPlane = 500;
        cam.setTag("MainCamera");

        // A body sliding along x with no gravity or drag; what is drawn is a box on a child object.
        GameObject& crate = world.createObject("Crate");
        crate.addComponent<BoxCollider>();
        body = &crate.addComponent<Rigidbody>();
        body->setUseGravity(false);
        body->setVelocity({kSpeed, 0, 0});
        GameObject& shell = world.createObject("Shell", &crate.transform());
        shell.transform().setLocalPosition({0, 0.5f, 0});
        box = &shell.addComponent<MeshRenderer>();
        box->mesh = Mesh::box();
        box->setMaterial(Material::make("Crate", colors::white));
    }

    // Where the box was drawn in the last frame.
    vec3 drawnPosition() {
        const auto& frame = static_cast<NullRenderBackend&>(renderer.backend()).lastFrame();
        for (const CameraPass& pass : frame.cameras)
            for (const DrawItem& d : pass.opaque)
                if (d.renderer == box) return vec3(d.model[3]);
        ADD_FAILURE() << "the box was not drawn";
        return vec3{std::nanf("")};
    }

    World world;
    RenderSystem& renderer;
    Rigidbody* body = nullptr;
    MeshRenderer* box = nullptr;
};

TEST_F(DrawnPoseFixture, ConstantSpeedAdvancesByEqualStepsPerDrawnFrame) {
    for (const int rate : {60, 144}) {
        SCOPED_TRACE(rate);
        const float dt = 1.0f / static_cast<float>(rate);
        body->transform().setPosition({0, 0, 0});
        body->setVelocity({kSpeed, 0, 0});
        for (int i = 0; i < 10; ++i) world.step(dt);  // settle into the step rhythm

        vec3 lastDrawn = drawnPosition();
        float lastStepped = body->transform().position().x;
        int framesWithoutStep = 0;
        for (int i = 0; i < 2 * rate; ++i) {
            world.step(dt);
            const vec3 drawn = drawnPosition();
            EXPECT_NEAR(drawn.x - lastDrawn.x, kSpeed * dt, 2e-5f) << "frame " << i;
            EXPECT_NEAR(drawn.y, 0.5f, 1e-4f);
            // The transform keeps the physics steps: some frames it does not move at all.
            const float stepped = body->transform().position().x;
            if (stepped == lastStepped) ++framesWithoutStep;
            lastDrawn = drawn;
            lastStepped = stepped;
        }
        // Two seconds at 0.02 s steps are 100 steps, whatever the frame rate.
        EXPECT_NEAR(2 * rate - framesWithoutStep, 100, 1) << "frames that ran a step";
    }
}

TEST_F(DrawnPoseFixture, TeleportsSnapInsteadOfSweeping) {
    for (int i = 0; i < 30; ++i) world.step(1.0f / 144);
    ASSERT_LT(drawnPosition().x, 2.0f);

    // Put there between frames, as a spawn point or a respawn does.
    body->transform().setPosition({20, 0, 0});
    world.step(1.0f / 144);
    EXPECT_GE(drawnPosition().x, 20.0f - 1e-4f);
    EXPECT_LE(drawnPosition().x, 20.0f + kSpeed * 0.02f + 1e-4f);
    float last = drawnPosition().x;
    for (int i = 0; i < 20; ++i) {
        world.step(1.0f / 144);
        const float x = drawnPosition().x;
        EXPECT_GE(x, 20.0f - 1e-4f) << "frame " << i;
        EXPECT_GE(x, last - 1e-5f) << "frame " << i;
        last = x;
    }

    // Set in the middle of a frame after the steps (Update or LateUpdate): drawn where it was set.
    world.step(1.0f / 144);
    body->transform().setPosition({-15, 0, 0});
    renderer.render();
    renderer.endFrame();
    EXPECT_NEAR(drawnPosition().x, -15.0f, 1e-4f);
}

TEST_F(DrawnPoseFixture, BodiesAtRestOrGoneAreDrawnWhereTheyAre) {
    body->setVelocity({0, 0, 0});
    body->transform().setPosition({1, 0, 0});
    for (int i = 0; i < 7; ++i) world.step(1.0f / 90);
    EXPECT_NEAR(drawnPosition().x, 1.0f, 1e-5f);

    body->setVelocity({kSpeed, 0, 0});
    for (int i = 0; i < 7; ++i) world.step(1.0f / 90);
    EXPECT_TRUE(world.drawnPoses().tracks(body->transform()));
    body->setIsKinematic(true);
    world.step(1.0f / 90);
    EXPECT_FALSE(world.drawnPoses().tracks(body->transform()));
    EXPECT_NEAR(drawnPosition().x, body->transform().position().x, 1e-5f);

    body->setIsKinematic(false);
    body->setVelocity({kSpeed, 0, 0});
    for (int i = 0; i < 7; ++i) world.step(1.0f / 90);
    world.destroy(*body);
    world.step(1.0f / 90);
    EXPECT_EQ(world.drawnPoses().size(), 0u);
}

}  // namespace
}  // namespace zen
