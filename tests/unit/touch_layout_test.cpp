// The stored touch layout: what the editor writes comes back exactly, and anything else stored under its
// keys gives the standard layout (or the standard opacity) with a log line instead of controls in odd
// places.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/ui/touch_controls.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/misc/TouchLayoutStore.hpp"
#include "game/misc/GameActions.hpp"

namespace zen {
namespace {

using Store = TouchLayoutStore;

struct TouchLayoutStoreTest : ::testing::Test {
    std::shared_ptr<MemoryPrefStore> store = std::make_shared<MemoryPrefStore>();
    TouchLayoutStoreTest() { PlayerPrefs::setStore(store); }
    ~TouchLayoutStoreTest() override { PlayerPrefs::setStore(nullptr); }
};

// The stored text's check sum, computed here on its own so a test can write a text the way a damaged
// or hand-edited profile would hold it.
std::string withSum(const std::string& body) {
    uint32_t h = 2166136261u;
    for (const char c : body) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", h);
    return body + ";#" + sum;
}

void expectStandard(const TouchLayout& l) {
    const TouchLayout s = TouchLayout::standard();
    EXPECT_EQ(l.stickCenter, s.stickCenter);
    EXPECT_EQ(l.stickRadius, s.stickRadius);
    ASSERT_EQ(l.buttons.size(), s.buttons.size());
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        EXPECT_EQ(l.buttons[i].action, s.buttons[i].action);
        EXPECT_EQ(l.buttons[i].center, s.buttons[i].center) << s.buttons[i].label;
        EXPECT_EQ(l.buttons[i].radius, s.buttons[i].radius) << s.buttons[i].label;
        EXPECT_EQ(l.buttons[i].anchor, s.buttons[i].anchor) << s.buttons[i].label;
    }
}

TEST_F(TouchLayoutStoreTest, NothingStoredIsTheStandardLayoutAndWhatIsSavedComesBack) {
    {
        log::Capture logged;
        const TouchLayout fresh = Store::load();
        expectStandard(fresh);
        EXPECT_FLOAT_EQ(fresh.tint.a, Store::defaultOpacity());
        EXPECT_TRUE(logged.lines().empty()) << "a profile without a layout is not a fault";
    }

    TouchLayout l = TouchLayout::standard();
    l.stickCenter = {900, 500};
    l.setStickRadius(150);
    l.button(GameAction::Fire)->center = {150, 300};
    l.button(GameAction::Fire)->radius = 100;
    l.button(GameAction::Pause)->center = {40, 40};
    l.tint.a = 0.5f;
    Store::save(l);
    EXPECT_EQ(PlayerPrefs::getFloat(Store::kOpacityKey), 0.5f);

    const TouchLayout back = Store::load();
    EXPECT_EQ(back.stickCenter, vec2(900, 500));
    EXPECT_EQ(back.stickRadius, 150);
    EXPECT_FLOAT_EQ(back.stickGrabRadius, 150 * 190.0f / 110.0f) << "the grab area grows with the stick";
    EXPECT_EQ(back.button(GameAction::Fire)->center, vec2(150, 300));
    EXPECT_EQ(back.button(GameAction::Fire)->radius, 100);
    EXPECT_EQ(back.button(GameAction::Pause)->center, vec2(40, 40));
    EXPECT_EQ(back.button(GameAction::Jump)->center, TouchLayout::standard().button(GameAction::Jump)->center);
    EXPECT_FLOAT_EQ(back.tint.a, 0.5f);
    EXPECT_EQ(Store::encode(back), Store::encode(l));

    Store::reset();
    EXPECT_FALSE(PlayerPrefs::hasKey(Store::kLayoutKey));
    expectStandard(Store::load());
}

TEST_F(TouchLayoutStoreTest, ADamagedForeignOrOffScreenLayoutFallsBackToTheStandardOneWithALogLine) {
    TouchLayout offScreen = TouchLayout::standard();
    offScreen.button(GameAction::Fire)->center = {1270, 520};  // its circle reaches past the right edge
    TouchLayout tooBig = TouchLayout::standard();
    tooBig.button(GameAction::Jump)->radius = 300;
    TouchLayout stickOff = TouchLayout::standard();
    stickOff.stickCenter = {-40, 530};
    std::string flipped = Store::encode(TouchLayout::standard());
    flipped[flipped.find("R150") + 1] = '2';  // a changed digit, the sum left as it was

    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not ours at all", "hello there"},
        {"a damaged digit", flipped},
        {"cut short", Store::encode(TouchLayout::standard()).substr(0, 40)},
        {"another format", withSum("3;stick=L190,B190,110")},
        {"an edge that is no edge", withSum("2;fire=X150,B180,78")},
        {"an edge of the other axis", withSum("2;fire=B150,R180,78")},
        {"format 2 without edges", withSum("2;fire=1130,540,78")},
        {"past its own edge", withSum("2;fire=R-40,B180,78")},
        {"a control off the screen", Store::encode(offScreen)},
        {"the stick off the screen", Store::encode(stickOff)},
        {"a size out of range", Store::encode(tooBig)},
        {"a control twice", withSum("1;fire=600,400,78;fire=700,400,78")},
        {"not three numbers", withSum("1;fire=600,400")},
        {"not numbers", withSum("1;fire=6e2,400,78")},
        {"no name", withSum("1;=600,400,78")},
        {"a huge number", withSum("1;fire=99999999999,400,78")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::setString(Store::kLayoutKey, c.text);
        log::Capture logged;
        expectStandard(Store::load());
        EXPECT_EQ(logged.count("touch layout"), 1);
    }

    // A value of another type under the key is no layout either.
    PlayerPrefs::setInt(Store::kLayoutKey, 7);
    log::Capture logged;
    expectStandard(Store::load());
    EXPECT_EQ(logged.count("touch layout"), 1);
}

TEST_F(TouchLayoutStoreTest, ControlsTheTextLeavesOutKeepTheirPlaceAndUnknownOnesArePassedOver) {
    // A later build's "lean" control, and a text that names only the fire button.
    PlayerPrefs::setString(Store::kLayoutKey, withSum("1;lean=300,300,40;fire=600,400,90"));
    const TouchLayout l = Store::load();
    EXPECT_EQ(l.button(GameAction::Fire)->center, vec2(600, 400));
    EXPECT_EQ(l.button(GameAction::Fire)->radius, 90);
    const TouchLayout s = TouchLayout::standard();
    EXPECT_EQ(l.stickCenter, s.stickCenter);
    for (GameAction a : {GameAction::Jump, GameAction::Reload, GameAction::Use, GameAction::Pause})
        EXPECT_EQ(l.button(a)->center, s.button(a)->center);
}

// A layout saved by an older build (places from the top-left corner of the 16:9 screen) keeps working: on
// that screen nothing moves, and on a wider one each control stays with the edge it was nearest to.
TEST_F(TouchLayoutStoreTest, AnOlderBuildsLayoutReadsAndEachControlHangsFromItsNearestEdge) {
    PlayerPrefs::setString(Store::kLayoutKey, withSum("1;stick=190,530,110;fire=1140,520,78;jump=300,100,52;use=900,200,42"));
    log::Capture logged;
    const TouchLayout l = Store::load();
    EXPECT_TRUE(logged.lines().empty());
    EXPECT_EQ(l.button(GameAction::Fire)->center, vec2(1140, 520));
    EXPECT_EQ(l.button(GameAction::Fire)->anchor, vec2(1, 1));
    EXPECT_EQ(l.button(GameAction::Jump)->anchor, vec2(0, 0));
    EXPECT_EQ(l.button(GameAction::Use)->anchor, vec2(1, 0));
    EXPECT_EQ(l.stickAnchor, vec2(0, 1));
    const TouchLayout::Placed same = l.place({1280, 720}, {});
    EXPECT_EQ(same.buttons[0], vec2(1140, 520));
    // 20:9: the same distance from the bottom-right corner, the top-left one's from the top-left.
    const ivec2 wide{2400, 1080};
    const float s = l.scaleFor(wide);
    const TouchLayout::Placed far = l.place(wide, {});
    const auto index = [&l](GameAction a) { return static_cast<size_t>(l.button(a) - l.buttons.data()); };
    EXPECT_NEAR(far.buttons[index(GameAction::Fire)].x, 2400 / s - 140, 1e-3f);
    EXPECT_NEAR(far.buttons[index(GameAction::Fire)].y, 1080 / s - 200, 1e-3f);
    EXPECT_EQ(far.buttons[index(GameAction::Jump)], vec2(300, 100));
    EXPECT_NEAR(far.stickCenter.y, 1080 / s - 190, 1e-3f);
    // Written again in the new format, it reads back the same.
    Store::save(l);
    EXPECT_EQ(PlayerPrefs::getString(Store::kLayoutKey).substr(0, 2), "2;");
    EXPECT_EQ(Store::encode(Store::load()), Store::encode(l));
}

TEST_F(TouchLayoutStoreTest, AnOpacityOutOfRangeOrOfAnotherTypeIsTheDefaultWithALogLine) {
    struct Case {
        const char* what;
        PrefStore::Value stored;
        float expected;
        bool logged;
    };
    const Case cases[] = {
        {"in range", 0.2f, 0.2f, false},
        {"the lowest", Store::kMinOpacity, Store::kMinOpacity, false},
        {"too faint", 0.01f, Store::defaultOpacity(), true},
        {"too strong", 3.0f, Store::defaultOpacity(), true},
        {"a whole number", 1, Store::defaultOpacity(), true},
        {"a text", std::string("0.4"), Store::defaultOpacity(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::visit([](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int32_t>) PlayerPrefs::setInt(Store::kOpacityKey, v);
            else if constexpr (std::is_same_v<T, float>) PlayerPrefs::setFloat(Store::kOpacityKey, v);
            else PlayerPrefs::setString(Store::kOpacityKey, v);
        }, c.stored);
        log::Capture logged;
        EXPECT_FLOAT_EQ(Store::load().tint.a, c.expected);
        // The store itself also names a value of the wrong type; this line is the fall-back's own.
        EXPECT_EQ(logged.count("not an opacity"), c.logged ? 1 : 0);
    }
    // Saving brings a value into the range rather than storing what no load would accept.
    TouchLayout l = TouchLayout::standard();
    l.tint.a = 0.95f;
    Store::save(l);
    EXPECT_FLOAT_EQ(Store::load().tint.a, Store::kMaxOpacity);
}

// The device takes a new layout whole: a finger that held a button of the old one holds nothing after.
TEST(TouchLayoutDevice, ASwappedLayoutLetsGoOfHeldButtonsAndAnswersAtTheNewPlaces) {
    World world;
    auto finger = std::make_shared<ScriptedDevice>();
    world.input().addDevice(finger);
    TouchControls& touch = world.createObject("touch").addComponent<TouchControls>();
    const vec2 oldPlace = touch.device()->layout().button(GameAction::Reload)->center;
    finger->pointer(100, PointerEvent::Phase::Down, oldPlace);
    world.step(1 / 60.f);
    EXPECT_TRUE(world.input().getKey(Key::R));

    TouchLayout moved = TouchLayout::standard();
    moved.button(GameAction::Reload)->center = {400, 200};
    touch.device()->setLayout(moved);
    world.step(1 / 60.f);
    EXPECT_FALSE(world.input().getKey(Key::R));
    finger->pointer(100, PointerEvent::Phase::Up, oldPlace);
    finger->pointer(101, PointerEvent::Phase::Down, {400, 200});
    world.step(1 / 60.f);
    EXPECT_TRUE(world.input().getKey(Key::R));
}

}  // namespace
}  // namespace zen
