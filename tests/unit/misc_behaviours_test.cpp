// The small presentation and utility behaviours.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/misc/Blink.hpp"
#include "game/misc/DragMouseOrbit.hpp"
#include "game/misc/EnvPatchLoader.hpp"
#include "game/misc/FPSDisplay.hpp"
#include "game/misc/FontFix.hpp"
#include "game/misc/HideGameobject.hpp"
#include "game/misc/ObjectPool.hpp"
#include "game/misc/OnOffManager.hpp"
#include "game/misc/PlayServices.hpp"
#include "game/misc/PlayerUIManager.hpp"
#include "game/misc/RotateAround.hpp"
#include "game/misc/RotateObject.hpp"
#include "game/misc/TyreRotation.hpp"
#include "support/probe.hpp"

namespace zen {
namespace {

// Each test gets its own world with a scripted input device, and time advances only through
// frames(), at 1/60 s per frame.
struct MiscFixture : ::testing::Test {
    World world;
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    MiscFixture() { world.input().addDevice(device); }
    void frames(int n = 1) { test::run(world, n); }
};

// ---- object pool ----

struct MiscPool : MiscFixture {
    ObjectPool* pool = nullptr;
    void SetUp() override {
        auto& p = world.createObject("pool").addComponent<ObjectPool>();
        p.objectPrefabs = {makePrefab("Bullet", [](GameObject&) {}), makePrefab("Spark", [](GameObject&) {})};
        // Amounts pair with prefabs by index. The list is one entry short on purpose, so that the
        // second prefab falls back to defaultBufferAmount.
        p.amountToBuffer = {3};  // Spark takes the default amount
        p.defaultBufferAmount = 2;
        pool = &p;
        // Gives the pool a frame to start up before a test counts its copies.
        frames();
    }
};

TEST_F(MiscPool, BuffersIdleCopiesUnderTheContainer) {
    EXPECT_EQ(ObjectPool::instance.get(), pool);
    EXPECT_EQ(pool->pooledCount("Bullet"), 3);
    EXPECT_EQ(pool->pooledCount("Spark"), 2);
    GameObject* container = pool->containerObject.get();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->name(), "ObjectPool");
    // Three Bullets and two Sparks share the one container.
    ASSERT_EQ(container->transform().childCount(), 5);
    for (const Transform* t : container->transform().children()) EXPECT_FALSE(t->gameObject().activeSelf());
    EXPECT_EQ(world.find("Bullet"), nullptr);  // idle copies are inactive
}

TEST_F(MiscPool, HandsOutPooledCopiesThenFreshOnesOrNothing) {
    std::vector<GameObject*> out;
    // The last argument restricts the call to pooled copies. Three calls use up all three Bullets,
    // and the loop index ends up as z, which tells the copies apart.
    for (int i = 0; i < 3; ++i) out.push_back(pool->GetObjectForType("Bullet", vec3{1, 2, float(i)}, true));
    for (GameObject* g : out) {
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->activeInHierarchy());
        EXPECT_EQ(g->name(), "Bullet");
        EXPECT_EQ(g->transform().parent(), nullptr);
    }
    EXPECT_EQ(out[2]->transform().position(), vec3(1, 2, 2));
    // The pool is now empty and fresh copies are not allowed, so the caller has to expect null.
    EXPECT_EQ(pool->GetObjectForType("Bullet", true), nullptr);
    // A name without a prefab gives null even when fresh copies are allowed.
    EXPECT_EQ(pool->GetObjectForType("Rocket", false), nullptr);

    // With false an empty pool makes a new copy. Unlike a pooled one it keeps the "(Clone)" suffix
    // in its name and ignores the position passed in.
    GameObject* fresh = pool->GetObjectForType("Bullet", vec3{9, 9, 9}, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name(), "Bullet(Clone)");
    EXPECT_EQ(fresh->transform().position(), vec3(0));  // fresh copies are not placed
    // Its name is not the template's, so pooling it leaves it where it is.
    pool->PoolObject(*fresh);
    EXPECT_TRUE(fresh->activeSelf());
    EXPECT_EQ(fresh->transform().parent(), nullptr);

    pool->PoolObject(*out[0]);
    pool->PoolObject(*out[0]);  // twice must not make it available twice
    EXPECT_FALSE(out[0]->activeSelf());
    // One copy came back although it was handed in twice. Counting it twice would let two callers
    // receive the same object.
    EXPECT_EQ(pool->pooledCount("Bullet"), 1);
    GameObject& spot = world.createObject("spot2");
    // This overload takes the rotation from the transform as well as the position, hence the 90
    // degrees checked below.
    spot.transform().setPositionAndRotation({4, 0, 0}, math::euler(0, 90, 0));
    GameObject* again = pool->GetObjectForType("Bullet", spot.transform(), true);
    EXPECT_EQ(again, out[0]);
    EXPECT_EQ(again->transform().position(), vec3(4, 0, 0));
    EXPECT_NEAR(again->transform().eulerAngles().y, 90, 1e-3);
}

TEST_F(MiscPool, DelayedReturnWaitsAndSkipsObjectsDestroyedMeanwhile) {
    GameObject* a = pool->GetObjectForType("Spark", true);
    GameObject* b = pool->GetObjectForType("Spark", true);
    pool->PoolObject(*a, 1.0f);
    pool->PoolObject(*b, 1.0f);
    // Destroyed while its return is still pending, so the pool must notice this when the second is
    // up.
    world.destroy(*b);
    // 30 frames are 0.5 s, short of the delay; the 40 below bring the total to about 1.17 s, past
    // it.
    test::run(world, 30);
    EXPECT_TRUE(a->activeSelf());
    test::run(world, 40);
    EXPECT_FALSE(a->activeSelf());
    // Both buffered Sparks had been taken and only the surviving one came back.
    EXPECT_EQ(pool->pooledCount("Spark"), 1);
    EXPECT_EQ(pool->GetObjectForType("Spark", true), a);
}

// ---- orbit camera ----

TEST_F(MiscFixture, OrbitCameraKeepsItsDistanceAndPitchLimits) {
    GameObject& target = world.createObject("target");
    target.transform().setPosition({0, 1, 0});
    GameObject& cam = world.createObject("cam");
    auto& orbit = cam.addComponent<DragMouseOrbit>();
    orbit.SetTarget(&target.transform());
    // A slowed clock, to show that the orbit camera puts the time scale back to 1.
    world.time().timeScale = 0.3f;
    frames();
    EXPECT_EQ(world.time().timeScale, 1);
    // No distance was set, so 5 is the component's default.
    EXPECT_NEAR(glm::distance(cam.transform().position(), target.transform().position()), 5, 1e-3);

    struct Case {
        float scroll, lookY, distance;
    };
    // The cases build on each other, as one camera runs through them all. Scrolling by 100 stops
    // at the near limit 0.5, by -100 at the far limit 15, and the two looks keep that 15 while
    // pushing the pitch against each end.
    for (const Case c : {Case{100, 0, 0.5f}, Case{-100, 0, 15}, Case{0, 50, 15}, Case{0, -50, 15}}) {
        device->addScroll(c.scroll);
        device->addLook("Mouse Y", c.lookY);
        frames();
        EXPECT_NEAR(glm::distance(cam.transform().position(), target.transform().position()), c.distance, 1e-3);
        EXPECT_GE(orbit.pitch(), -20 - 1e-3);
        EXPECT_LE(orbit.pitch(), 80 + 1e-3);
    }
    // Spin carries on after the input stops and dies down.
    device->addLook("Mouse X", 1);
    frames();
    const float yaw1 = orbit.yaw();
    frames();
    const float yaw2 = orbit.yaw();
    // Ten seconds for the spin to fade. One frame's turn must then be below a hundredth of the
    // turn measured just after the input.
    frames(600);
    const float yaw3 = orbit.yaw();
    frames();
    EXPECT_GT(std::fabs(yaw2 - yaw1), 0);
    EXPECT_LT(std::fabs(orbit.yaw() - yaw3), std::fabs(yaw2 - yaw1) * 0.01f);
}

TEST(MiscOrbit, ClampAngleWrapsOnceThenClamps) {
    struct Case {
        float angle, expected;
    };
    // One full turn is added or taken off first: -400 becomes -40 and clamps to -20, -380 becomes
    // exactly -20, and 370 becomes 10. Angles such as 100 and -30 are only clamped.
    for (const Case c : {Case{30, 30}, Case{-400, -20}, Case{-380, -20}, Case{370, 10}, Case{100, 80}, Case{-30, -20}})
        EXPECT_FLOAT_EQ(DragMouseOrbit::ClampAngle(c.angle, -20, 80), c.expected) << c.angle;
}

// ---- drag to turn ----

TEST_F(MiscFixture, DragToTurnBelongsToTheFirstFingerUntilItLifts) {
    GameObject& model = world.createObject("model");
    GameObject& area = world.createObject("area");
    auto& drag = area.addComponent<RotateObject>();
    drag.SetWhatToRotate(&model.transform());
    // The step per drag event is 1 / smoothing, so 0.5 gives 2 degrees.
    drag.smoothing = 0.5f;
    auto e = [](int id, vec2 p) {
        PointerEventData d;
        d.pointerId = id;
        d.position = p;
        return d;
    };
    drag.onPointerDown(e(100, {100, 100}));
    drag.onDrag(e(100, {300, 100}));  // right: turns left about up by 1 / 0.5 degrees
    EXPECT_NEAR(model.transform().eulerAngles().y, 358, 1e-3);
    drag.onDrag(e(100, {900, 100}));  // farther: the same fixed step
    EXPECT_NEAR(model.transform().eulerAngles().y, 356, 1e-3);

    // Compared below after each event that must not turn the model.
    const quat before = model.transform().rotation();
    drag.onPointerDown(e(101, {500, 500}));  // a second finger is ignored
    drag.onDrag(e(101, {500, 100}));
    drag.onPointerUp(e(101, {500, 100}));
    EXPECT_TRUE(drag.dragging());
    // The drag still belongs to pointer 100: neither the press nor the release of 101 took it
    // over.
    EXPECT_EQ(drag.dragPointer(), 100);
    EXPECT_EQ(model.transform().rotation(), before);

    drag.onPointerUp(e(100, {900, 100}));
    EXPECT_FALSE(drag.dragging());
    drag.onDrag(e(100, {0, 100}));  // no drag active
    EXPECT_EQ(model.transform().rotation(), before);
    // With the first finger lifted, the one ignored before may now start a drag of its own.
    drag.onPointerDown(e(101, {500, 500}));
    drag.onDrag(e(101, {500, 500}));  // no movement: no turn, no NaN
    EXPECT_EQ(model.transform().rotation(), before);
    drag.onDrag(e(101, {500, 100}));  // up: turns about forward
    EXPECT_NEAR(model.transform().localEulerAngles().z, 2, 1e-3);
}

// ---- spinners, switches, patches ----

TEST_F(MiscFixture, SpinnersTurnByFrameAndBySecond) {
    auto& tyre = world.createObject("tyre").addComponent<TyreRotation>();
    tyre.speed = 2;
    auto& spin = world.createObject("spin").addComponent<RotateAround>();
    frames(10);
    // 2 degrees per frame over 10 frames, whatever the frame time.
    EXPECT_NEAR(tyre.transform().localEulerAngles().x, 20, 1e-3);
    test::run(world, 10, 1 / 20.f);  // frame time changes nothing for the tyre, everything for the spinner
    EXPECT_NEAR(tyre.transform().localEulerAngles().x, 40, 1e-3);
    // The spinner turns 20 degrees per second: 10 frames of 1/60 s and 10 of 1/20 s make 0.667 s,
    // or about 13.3 degrees.
    EXPECT_NEAR(spin.transform().localEulerAngles().y, 20 * (10 / 60.f + 10 / 20.f), 1e-2);
}

TEST_F(MiscFixture, SwitchesAndPatchesShowAndHideObjects) {
    GameObject& panel = world.createObject("panel");
    auto& switcher = world.createObject("buttons").addComponent<OnOffManager>();
    switcher.SetFasle(&panel);
    EXPECT_FALSE(panel.activeSelf());
    switcher.SetTrue(&panel);
    EXPECT_TRUE(panel.activeSelf());
    {
        log::Capture capture;
        // A button without an object must be reported in the log and otherwise do nothing.
        switcher.SetTrue(nullptr);
        EXPECT_TRUE(capture.contains("no object"));
    }
    panel.addComponent<HideGameobject>().HideThis();
    EXPECT_FALSE(panel.activeSelf());

    auto& patches = world.createObject("env").addComponent<EnvPatchLoader>();
    std::vector<GameObject*> p;
    for (int i = 0; i < 3; ++i) {
        p.push_back(&world.createObject("patch" + std::to_string(i)));
        patches.patches.emplace_back(p.back());
    }
    // Everything is hidden first, so the pattern below comes from LoadPatch(1) alone.
    patches.HideAllPatches();
    patches.LoadPatch(1);
    EXPECT_EQ((std::vector<bool>{p[0]->activeSelf(), p[1]->activeSelf(), p[2]->activeSelf()}),
              (std::vector<bool>{false, true, false}));
    patches.LoadPatch(2);
    EXPECT_TRUE(p[1]->activeSelf());  // the others are not touched
    log::Capture capture;
    patches.LoadPatch(7);
    // Valid indices are 0 to 2. One index past the end and one below zero check both bounds, and
    // each logs once.
    patches.LoadPatch(-1);
    EXPECT_EQ(capture.count("no patch"), 2);
}

TEST_F(MiscFixture, FontFixSetsTheLabelsFontWhenEnabled) {
    GameObject& g = world.createObject("label");
    // Inactive while the components are added, so the font can be assigned before FontFix is
    // enabled for the first time.
    g.setActive(false);
    auto& label = g.addComponent<Text>();
    auto& fix = g.addComponent<FontFix>();
    fix.theFont = std::make_shared<const Font>(Font{"Mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", ""});
    EXPECT_EQ(label.font, nullptr);
    g.setActive(true);
    // The pointers are equal: the label shares the font object and gets no copy.
    EXPECT_EQ(label.font, fix.theFont);
}

// ---- overlay and registrations ----

TEST_F(MiscFixture, FrameTimeOverlayShowsTheSmoothedFrameTime) {
    auto& fps = world.createObject("fps").addComponent<FPSDisplay>();
    // Before any frame the smoothed time is 0, and the label must show 0 fps instead of dividing
    // by it.
    EXPECT_EQ(fps.label(), "0.0 ms (0 fps)");
    // Smoothing starts from 0, so it takes many equal frames to settle at 1/60 s, which is 16.7
    // ms.
    frames(200);
    EXPECT_NEAR(fps.smoothedFrameTime(), 1 / 60.f, 1e-5);
    EXPECT_EQ(fps.label(), "16.7 ms (60 fps)");
    const auto& list = world.ensureSystem<UiSystem>().drawList();
    // Without this check an overlay that draws nothing would pass the loop below.
    ASSERT_FALSE(list.vertices.empty());
    // Dark blue, in the top strip of the screen (2 % of 720 pixels).
    for (const UiVertex& v : list.vertices) {
        EXPECT_EQ(v.color, Color(0, 0, 0.5f, 1));
        // 2 % of 720 is 14.4; the 4 pixels on top leave room for glyphs that reach a little lower.
        EXPECT_LE(v.position.y, 14.4f + 4);
    }
}

TEST_F(MiscFixture, GlobalInstancesRegisterOnCreation) {
    GameObject& first = world.createObject("services");
    auto& services = first.addComponent<PlayServices>();
    EXPECT_EQ(PlayServices::instance.get(), &services);
    // The services object has left the scene it was created in, so a scene change does not take it
    // away.
    EXPECT_EQ(&first.scene(), &world.persistentScene());
    GameObject& second = world.createObject("services again");
    second.addComponent<PlayServices>();
    frames();
    // A second instance removes its whole object within a frame, and the first stays registered.
    EXPECT_EQ(world.find("services again"), nullptr);
    EXPECT_EQ(PlayServices::instance.get(), &services);

    auto& ui = world.createObject("hud").addComponent<PlayerUIManager>();
    EXPECT_EQ(PlayerUIManager::instance.get(), &ui);
}

TEST_F(MiscFixture, BlinkOnlyWaitsOutItsDelay) {
    GameObject& g = world.createObject("blink");
    auto& image = g.addComponent<Image>();
    auto& blink = g.addComponent<Blink>();
    // The delay is 0.5 s and the loop covers four times 15 frames, one second in all, so it
    // samples both sides of the delay's end.
    blink.startRoutine(blink.Flicker(0.5f));
    // Nothing flickers: the graphic keeps its state and colour before, during and after the delay.
    for (int i = 0; i < 4; ++i) {
        frames(15);
        EXPECT_TRUE(image.enabled());
        EXPECT_TRUE(g.activeSelf());
    }
    EXPECT_EQ(image.color, colors::white);
}

}  // namespace
}  // namespace zen
