// Layout, pointer routing, text and drawing of the UI system, driven through scripted input.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/engine.hpp"
#include "engine/ui/imgui.hpp"
#include "engine/ui/ui_system.hpp"
#include "support/probe.hpp"

namespace zen {
namespace {

using Phase = PointerEvent::Phase;

// Runs the UI system from input to drawing in a World that has one canvas and one scripted device.
// A test places rects or controls under the canvas, queues pointer or key events on the device and
// calls frames(), which lets the system lay out, route the events and rebuild the draw list. It
// then checks what listeners heard, where rects ended up or which vertices were drawn. Queued
// input has no effect until a frame has run, so each check comes after frames(), or after layout()
// where only positions matter.
struct UiFixture : ::testing::Test {
    World world;
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    GameObject* canvasObject = nullptr;

    UiFixture() {
        world.input().addDevice(device);
        canvasObject = &world.createObject("Canvas");
        canvasObject->addComponent<Canvas>();
        canvasObject->addComponent<UiRect>();
    }
    // The cast is unchecked: it relies on the World of these tests running on HeadlessServices,
    // which is what lets a test set the screen size and safe area.
    HeadlessServices& app() { return static_cast<HeadlessServices&>(world.app()); }
    UiSystem& ui() { return world.ensureSystem<UiSystem>(); }
    void frames(int n = 1) { test::run(world, n); }

    // A control at a top-left position and size in canvas units.
    template <class T>
    T& control(const char* name, vec2 pos, vec2 size, GameObject* parent = nullptr) {
        GameObject& g = (parent ? *parent : *canvasObject).addChild(name);
        g.addComponent<UiRect>().place({0, 0}, pos, size);
        // The image is what makes the control visible, and only a visible control gets pointers,
        // so a control added without one could not be tapped.
        g.addComponent<Image>();
        return g.addComponent<T>();
    }
};

// ---- layout ----

TEST_F(UiFixture, LayoutScalesAnchoredRectsFromTheReferenceResolution) {
    auto& topLeft = canvasObject->addChild("topLeft").addComponent<UiRect>();
    topLeft.place({0, 0}, {100, 50}, {200, 80});
    auto& bottomRight = canvasObject->addChild("bottomRight").addComponent<UiRect>();
    // With the anchor at the bottom-right corner, the offset of -10 is measured to the rect's own
    // bottom-right corner. The checks below therefore expect its far edges 10 units inside the
    // screen, not its near ones.
    bottomRight.place({1, 1}, {-10, -10}, {100, 40});
    auto& panel = canvasObject->addChild("panel").addComponent<UiRect>();
    // The panel has no size of its own: 20 units come off the left and right and 10 off the top
    // and bottom. Its width is thus the screen's less 40 scaled units.
    panel.stretch(20, 10, 20, 10);
    auto& centred = panel.gameObject().addChild("centred").addComponent<UiRect>();  // default: centre anchors
    centred.sizeDelta = {100, 100};

    struct Case {
        ivec2 screen;
        float scale;
    };
    // Width and height count half each: 1920x1080 is 1.5; 2560x1080 is sqrt(2 * 1.5).
    for (const Case c : {Case{{1280, 720}, 1.0f}, Case{{1920, 1080}, 1.5f}, Case{{2560, 1080}, std::sqrt(3.0f)},
                         Case{{640, 360}, 0.5f}}) {
        app().setScreenSize(c.screen);
        // Calling layout() directly is enough here, as no input or drawing is involved. At
        // 1920x1080 the top-left rect must start at (150, 75) and be 300 pixels wide.
        ui().layout();
        const float s = c.scale;
        const vec2 screen = vec2(c.screen);
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        EXPECT_NEAR(topLeft.screenRect().x, 100 * s, 1e-3);
        EXPECT_NEAR(topLeft.screenRect().y, 50 * s, 1e-3);
        EXPECT_NEAR(topLeft.screenRect().width, 200 * s, 1e-3);
        EXPECT_NEAR(bottomRight.screenRect().max().x, screen.x - 10 * s, 1e-2);
        EXPECT_NEAR(bottomRight.screenRect().max().y, screen.y - 10 * s, 1e-2);
        EXPECT_NEAR(bottomRight.screenRect().height, 40 * s, 1e-3);
        EXPECT_NEAR(panel.screenRect().x, 20 * s, 1e-3);
        EXPECT_NEAR(panel.screenRect().width, screen.x - 40 * s, 1e-2);
        EXPECT_NEAR(centred.screenRect().center().x, screen.x / 2, 1e-2);
        EXPECT_NEAR(centred.screenRect().center().y, screen.y / 2, 1e-2);
        EXPECT_NEAR(centred.screenRect().width, 100 * s, 1e-3);
    }
}

// Expand keeps the whole reference resolution inside the safe area on every shape; a FullScreen child of a
// safe-area frame still covers the whole screen.
TEST_F(UiFixture, ExpandFitsTheReferenceInsideTheSafeAreaAndFullScreenIgnoresIt) {
    Canvas& canvas = *canvasObject->getComponent<Canvas>();
    // Expand takes the smaller of the two ratios to 1280x720. For 1920x886 these are 1.5 and about
    // 1.23, so the canvas comes out about 1560 by exactly 720 units: one side fits and the other
    // has room to spare.
    canvas.scaleMode = Canvas::ScaleMode::Expand;
    GameObject& frame = canvasObject->addChild("frame");
    frame.addComponent<UiRect>();
    frame.addComponent<SafeArea>();
    auto& backdrop = frame.addChild("backdrop").addComponent<UiRect>();
    backdrop.gameObject().addComponent<FullScreen>();
    struct Case {
        ivec2 screen;
        SafeInsets insets;
    };
    for (const Case c : {Case{{1280, 720}, {}}, Case{{2400, 1080}, {90, 0, 90, 40}}, Case{{1920, 886}, {}},
                         Case{{2048, 1536}, {0, 60, 0, 0}}, Case{{1280, 720}, {80, 0, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " left inset " << c.insets.left);
        app().setScreenSize(c.screen);
        app().setSafeAreaInsets(c.insets);
        ui().layout();
        // canvasRect() is in canvas units and is compared with the reference size, while
        // screenRect() below is in pixels and is compared with the insets and the screen.
        const ScreenRect safe = frame.getComponent<UiRect>()->canvasRect();
        EXPECT_GE(safe.width, 1280 - 1e-2);
        EXPECT_GE(safe.height, 720 - 1e-2);
        EXPECT_TRUE(std::abs(safe.width - 1280) < 1e-2 || std::abs(safe.height - 720) < 1e-2);  // one side fits exactly
        EXPECT_NEAR(frame.getComponent<UiRect>()->screenRect().x, c.insets.left, 1e-2);
        // The backdrop's parent begins at the left inset, so a start at 0 shows that FullScreen
        // undoes the parent's offset instead of merely stretching within it.
        EXPECT_NEAR(backdrop.screenRect().x, 0, 1e-3);
        EXPECT_NEAR(backdrop.screenRect().width, c.screen.x, 1e-2);
        EXPECT_NEAR(backdrop.screenRect().height, c.screen.y, 1e-2);
    }
}

// ---- pointers ----

TEST_F(UiFixture, TapOnButtonClicksOnceAndOnlyWhenInteractable) {
    auto& button = control<Button>("button", {100, 100}, {200, 80});
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });
    frames();

    device->tap({150, 130});
    // A tap needs only two frames elsewhere in this test; the third would bring out a click that
    // fired twice.
    frames(3);
    EXPECT_EQ(clicks, 1);

    button.interactable = false;
    device->tap({150, 130});
    frames(3);
    EXPECT_EQ(clicks, 1);

    // A tap on the label inside the button counts for the button.
    button.interactable = true;
    GameObject& label = button.gameObject().addChild("label");
    label.addComponent<UiRect>().stretch();
    // As a raycast target the label itself is the topmost thing hit, so the click has to pass from
    // it up to the button that is its parent.
    label.addComponent<Text>().raycastTarget = true;
    frames();
    device->tap({150, 130});
    frames(2);
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiFixture, ClickNeedsTheUpOverTheSameControlAndDisabledControlsOnTopBlock) {
    auto& a = control<Button>("a", {0, 0}, {100, 100});
    auto& b = control<Button>("b", {200, 0}, {100, 100});
    int clicksA = 0, clicksB = 0;
    a.onClick.addListener([&] { ++clicksA; });
    b.onClick.addListener([&] { ++clicksB; });
    frames();

    device->pointer(0, Phase::Down, {50, 50});
    frames();
    // The move and the release arrive in the same frame, after the press on `a` was handled in an
    // earlier one. Neither button may click: `a` lost the release and `b` never had the press.
    // Counts cannot be negative, so a sum of 0 clears both.
    device->pointer(0, Phase::Move, {250, 50});
    device->pointer(0, Phase::Up, {250, 50});
    frames(2);
    EXPECT_EQ(clicksA + clicksB, 0);

    // A greyed-out button over `b` keeps the tap from reaching it.
    auto& cover = control<Button>("cover", {200, 0}, {100, 100});
    cover.interactable = false;
    frames();
    device->tap({250, 50});
    frames(2);
    EXPECT_EQ(clicksB, 0);
}

// A control that cannot be seen is not there for a finger: the tap goes to what is drawn beneath it, and
// a control drawn over another takes the tap alone. This is the map screen's case: BUY under a SELECT
// whose image was switched off.
TEST_F(UiFixture, HiddenControlsGetNoPointerAndOnlyTheTopVisibleControlIsPressed) {
    struct Case {
        const char* name;
        std::function<void(Button& top)> hide;
        bool reachesTop;
        bool reachesUnder;
    };
    // Both flags false means the tap is swallowed: the top control is still drawn and shields the
    // lower one but does not click itself. Both true never occurs, as a tap goes to one control at
    // most.
    const std::vector<Case> cases = {
        {"shown", [](Button&) {}, true, false},
        {"image switched off", [](Button& b) { b.getComponent<Image>()->setEnabled(false); }, false, true},
        {"colour fully transparent", [](Button& b) { b.getComponent<Image>()->color.a = 0; }, false, true},
        {"alpha 0", [](Button& b) { b.getComponent<Image>()->setAlpha(0); }, false, true},
        {"object inactive", [](Button& b) { b.gameObject().setActive(false); }, false, true},
        // Still drawn: it takes no tap and shields what it covers.
        {"not interactable", [](Button& b) { b.interactable = false; }, false, false},
        {"button component off", [](Button& b) { b.setEnabled(false); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& holder = canvasObject->addChild("holder");
        holder.addComponent<UiRect>().stretch();
        auto& under = control<Button>("under", {100, 100}, {200, 80}, &holder);
        auto& top = control<Button>("top", {100, 100}, {200, 80}, &holder);
        int underClicks = 0, topClicks = 0;
        under.onClick.addListener([&] { ++underClicks; });
        top.onClick.addListener([&] { ++topClicks; });
        // The change is made before the first frame of the new pair, so the system never sees the
        // top button in its normal state in the rows that alter it.
        c.hide(top);
        frames();
        EXPECT_EQ(ui().handlerAt({150, 130}) == &top, c.reachesTop);
        device->tap({150, 130});
        frames(3);
        EXPECT_EQ(topClicks, c.reachesTop ? 1 : 0);
        EXPECT_EQ(underClicks, c.reachesUnder ? 1 : 0);  // a covered control gets nothing
        // Each row puts its pair in the same place, so the old pair has to be gone first or it
        // would take or shield the next row's tap. Its listeners also refer to counters that end
        // with this pass of the loop.
        world.destroy(holder);
        frames();
    }

    // A button whose image is off takes no tap through a child either (its caption, its lock icon).
    auto& b = control<Button>("withChild", {400, 100}, {200, 80});
    GameObject& child = b.gameObject().addChild("badge");
    child.addComponent<UiRect>().stretch();
    child.addComponent<Image>();
    int clicks = 0;
    b.onClick.addListener([&] { ++clicks; });
    // Only the button's own image goes off; the badge on it stays visible. The badge may not hand
    // a tap up to a button that cannot itself be seen.
    b.getComponent<Image>()->setEnabled(false);
    frames();
    device->tap({500, 130});
    frames(3);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(ui().blocksPointer({500, 130}));  // the child is drawn and still shields what lies beneath
}

// Records what reaches it.
class PointerLog : public PointerHandler {
public:
    // Each entry joins the event with the pointer's id, so comparing the whole list catches a
    // wrong finger, a wrong order and a surplus event at once.
    std::vector<std::string> events;
    void onPointerDown(const PointerEventData& e) override { events.push_back("down" + std::to_string(e.pointerId)); }
    void onDrag(const PointerEventData& e) override { events.push_back("drag" + std::to_string(e.pointerId)); }
    void onPointerUp(const PointerEventData& e) override { events.push_back("up" + std::to_string(e.pointerId)); }
};

TEST_F(UiFixture, DragReachesOnlyTheControlItsPointerStartedOn) {
    auto& left = control<PointerLog>("left", {0, 0}, {400, 400});
    auto& right = control<PointerLog>("right", {600, 0}, {400, 400});
    frames();

    // Both fingers go down before either moves, so the system has to remember a pressed control
    // for each pointer id. With a single shared one, the crossing moves below would end up on the
    // wrong side.
    device->pointer(100, Phase::Down, {100, 100});
    device->pointer(101, Phase::Down, {700, 100});
    frames();
    device->pointer(100, Phase::Move, {700, 200});  // finger 100 wanders over the right control
    device->pointer(101, Phase::Move, {100, 200});  // and 101 over the left one
    frames();
    // The releases also happen over the other control, yet each must go back to the control its
    // finger first pressed.
    device->pointer(100, Phase::Up, {700, 200});
    device->pointer(101, Phase::Up, {100, 200});
    frames();
    EXPECT_EQ(left.events, (std::vector<std::string>{"down100", "drag100", "up100"}));
    EXPECT_EQ(right.events, (std::vector<std::string>{"down101", "drag101", "up101"}));
}

TEST_F(UiFixture, SliderFollowsItsDragWithinItsRange) {
    auto& slider = control<Slider>("slider", {100, 100}, {400, 40});
    slider.setMaxValue(10);
    std::vector<float> seen;
    slider.onValueChanged.addListener([&](float v) { seen.push_back(v); });
    app().setScreenSize({2560, 1440});  // 2x: positions below are in pixels
    frames();

    // The slider spans 100 to 500 units, which is 200 to 1000 pixels at this scale. Pixel 400 is
    // unit 200, a quarter of the way along, so the press alone gives 2.5 out of 10 before any
    // motion.
    device->pointer(0, Phase::Down, {2 * (100 + 100), 240});
    frames();
    EXPECT_NEAR(slider.value(), 2.5f, 1e-4);
    device->pointer(0, Phase::Move, {2 * (100 + 300), 240});
    frames();
    EXPECT_NEAR(slider.value(), 7.5f, 1e-4);
    device->pointer(0, Phase::Move, {5000, 240});  // past the end
    frames();
    EXPECT_FLOAT_EQ(slider.value(), 10);
    device->pointer(0, Phase::Up, {5000, 240});
    device->pointer(1, Phase::Move, {2 * 100, 240});  // another pointer's motion does nothing
    frames();
    EXPECT_FLOAT_EQ(slider.value(), 10);
    // The three reports are 2.5, 7.5 and 10; the release and the other pointer's move add none.
    EXPECT_EQ(seen.size(), 3u);

    slider.interactable = false;
    // This press is at the slider's left end, so the value would fall to 0 if a disabled slider
    // still listened.
    device->pointer(0, Phase::Down, {2 * 100, 240});
    frames();
    EXPECT_FLOAT_EQ(slider.value(), 10);
}

TEST_F(UiFixture, InputFieldTakesTypingUpToItsLimitAndBackspace) {
    auto& field = control<InputField>("name", {100, 100}, {300, 50});
    field.characterLimit = 6;
    std::string ended;
    field.onEndEdit.addListener([&](const std::string& s) { ended = s; });
    frames();

    // Text typed without focus is dropped, not kept for later: once the field has focus, the next
    // typing yields "Player" with nothing in front of it.
    device->type("ignored");  // not focused yet
    frames();
    EXPECT_EQ(field.text(), "");

    device->tap({150, 120});
    frames(2);
    ASSERT_TRUE(field.isFocused());
    device->type("Player One");
    frames();
    EXPECT_EQ(field.text(), "Player");

    device->setKey(Key::Backspace, true);
    frames();
    // The key is released after a single frame, so exactly one character goes and the repeat does
    // not start.
    device->setKey(Key::Backspace, false);
    frames();
    EXPECT_EQ(field.text(), "Playe");

    // Held down, backspace repeats after a short wait.
    device->setKey(Key::Backspace, true);
    // Five characters are left and one press removes only one, so an empty field proves that the
    // repeat ran.
    frames(60);
    device->setKey(Key::Backspace, false);
    EXPECT_EQ(field.text(), "");

    device->type("Ann");
    frames();
    device->setKey(Key::Return, true);
    frames();
    device->setKey(Key::Return, false);
    EXPECT_EQ(ended, "Ann");
    EXPECT_FALSE(field.isFocused());
}

TEST_F(UiFixture, TapOutsideEndsEditing) {
    auto& field = control<InputField>("name", {100, 100}, {300, 50});
    frames();
    // Focus is given in code, so the only tap in this test is the one outside, where there is no
    // control at all. Leaving the field this way must still report the end of the edit.
    field.activateInputField();
    bool ended = false;
    field.onEndEdit.addListener([&](const std::string&) { ended = true; });
    device->tap({1000, 600});
    frames(2);
    EXPECT_TRUE(ended);
    EXPECT_EQ(ui().focusedField(), nullptr);
}

// ---- drawing ----

struct Bounds {
    // The box starts inside out so that the first vertex sets both corners. An empty range leaves
    // it that way, with min above max.
    vec2 min{1e9f}, max{-1e9f};
};
// The range is half open: `firstVertex` is included and `endVertex` is not.
Bounds bounds(const UiDrawList& list, size_t firstVertex, size_t endVertex) {
    Bounds b;
    for (size_t i = firstVertex; i < endVertex; ++i) {
        b.min = glm::min(b.min, list.vertices[i].position);
        b.max = glm::max(b.max, list.vertices[i].position);
    }
    return b;
}

TEST_F(UiFixture, LaterSiblingsDrawOnTopAndCanvasesBySortOrder) {
    auto& back = canvasObject->addChild("back");
    back.addComponent<UiRect>().place({0, 0}, {0, 0}, {10, 10});
    back.addComponent<Image>().color = colors::red;
    auto& front = canvasObject->addChild("front");
    front.addComponent<UiRect>().place({0, 0}, {0, 0}, {10, 10});
    front.addComponent<Image>().color = colors::green;
    GameObject& overlay = world.createObject("Overlay");
    overlay.addComponent<Canvas>().sortOrder = 5;
    GameObject& top = overlay.addChild("top");
    top.addComponent<UiRect>().place({0, 0}, {0, 0}, {10, 10});
    top.addComponent<Image>().color = colors::blue;
    // Made first but sorted below everything.
    canvasObject->getComponent<Canvas>()->sortOrder = 1;
    GameObject& under = world.createObject("Under");
    under.addComponent<Canvas>().sortOrder = -1;
    auto& u = under.addChild("u");
    u.addComponent<UiRect>().place({0, 0}, {0, 0}, {10, 10});
    u.addComponent<Image>().color = colors::white;
    frames();

    std::vector<Color> order;
    // Each plain image here is a quad of four vertices in one colour, so every fourth vertex gives
    // one entry per image in drawing order. The sort orders -1, 1 and 5 put white first and blue
    // last, with red and green in sibling order within the middle canvas.
    for (size_t i = 0; i < ui().drawList().vertices.size(); i += 4) order.push_back(ui().drawList().vertices[i].color);
    EXPECT_EQ(order, (std::vector<Color>{colors::white, colors::red, colors::green, colors::blue}));

    // The top-most control takes the tap.
    EXPECT_EQ(ui().handlerAt({5, 5}), nullptr);
    auto& button = top.addComponent<Button>();
    frames();
    EXPECT_EQ(ui().handlerAt({5, 5}), &button);
}

TEST_F(UiFixture, FilledImagesDrawTheirFraction) {
    auto& img = canvasObject->addChild("bar");
    img.addComponent<UiRect>().place({0, 0}, {100, 100}, {200, 100});
    auto& image = img.addComponent<Image>();
    image.type = Image::Type::Filled;

    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float fill;
        Bounds expected;
    };
    // The full rect runs from (100, 100) to (300, 200), with y growing downwards. A quarter from
    // the right keeps x from 300 - 0.25 * 200 = 250 onwards, and 0.3 from the top ends at y = 130.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, Image::OriginLeft, true, 0.5f, {{100, 100}, {200, 200}}},
        {Image::FillMethod::Horizontal, Image::OriginRight, true, 0.25f, {{250, 100}, {300, 200}}},
        {Image::FillMethod::Vertical, Image::OriginBottom, true, 0.5f, {{100, 150}, {300, 200}}},
        {Image::FillMethod::Vertical, Image::OriginTop, true, 0.3f, {{100, 100}, {300, 130}}},
        // A quarter from the top, clockwise: the top-right quadrant.
        {Image::FillMethod::Radial360, Image::RadialTop, true, 0.25f, {{200, 100}, {300, 150}}},
        // Half from the bottom, anticlockwise: the right half.
        {Image::FillMethod::Radial360, Image::RadialBottom, false, 0.5f, {{200, 100}, {300, 200}}},
    };
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        image.setFillAmount(c.fill);
        frames();
        const auto& list = ui().drawList();
        // The bar is the only thing drawn in this test, so the bounds of the whole list are the
        // bounds of its filled part.
        const Bounds b = bounds(list, 0, list.vertices.size());
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.method) << " origin " << c.origin << " fill " << c.fill);
        EXPECT_NEAR(b.min.x, c.expected.min.x, 1e-3);
        EXPECT_NEAR(b.min.y, c.expected.min.y, 1e-3);
        EXPECT_NEAR(b.max.x, c.expected.max.x, 1e-3);
        EXPECT_NEAR(b.max.y, c.expected.max.y, 1e-3);
    }
    image.setFillAmount(0);
    frames();
    EXPECT_TRUE(ui().drawList().vertices.empty());
}

TEST_F(UiFixture, ButtonTintFollowsItsState) {
    auto& button = control<Button>("b", {0, 0}, {100, 100});
    frames();
    // The list is read anew on each call because a frame rebuilds it. Vertex 0 belongs to the
    // button's image, as nothing else is on the canvas, and at() throws if nothing was drawn.
    const auto tintNow = [&] { return ui().drawList().vertices.at(0).color; };
    EXPECT_EQ(tintNow(), button.colors.normalColor);
    device->pointer(0, Phase::Down, {50, 50});
    frames();
    EXPECT_EQ(tintNow(), button.colors.pressedColor);
    device->pointer(0, Phase::Up, {50, 50});
    frames();
    button.interactable = false;
    frames();
    EXPECT_EQ(tintNow(), button.colors.disabledColor);
}

// ---- text ----

TEST(UiText, MeasuresWrapsAndAligns) {
    TextRenderer text;
    TextStyle style;
    style.pixelSize = 20;
    const float line = text.lineHeight(style);
    EXPECT_GT(line, 20);
    EXPECT_LT(line, 30);

    const vec2 one = text.measure("Hello world", style);
    EXPECT_GT(one.x, 80);
    EXPECT_FLOAT_EQ(one.y, line);

    // Wrapped at a width that fits one word: two lines, each no wider than the width.
    const vec2 wrapped = text.measure("Hello world", style, one.x * 0.6f);
    EXPECT_FLOAT_EQ(wrapped.y, 2 * line);
    EXPECT_LE(wrapped.x, one.x * 0.6f);
    // A word longer than the width breaks inside; an explicit line break always counts.
    const vec2 longWord = text.measure("Supercalifragilistic", style, 60);
    EXPECT_GE(longWord.y, 3 * line);
    EXPECT_LE(longWord.x, 60.01f);
    EXPECT_FLOAT_EQ(text.measure("a\nb", style).y, 2 * line);
    EXPECT_FLOAT_EQ(text.measure("", style).x, 0);

    TextStyle bold = style;
    bold.bold = true;
    EXPECT_GT(text.measure("Hello world", bold).x, one.x);
    // Kerning pulls "AV" closer than its letters' widths added up.
    EXPECT_LT(text.measure("AV", style).x, text.measure("A", style).x + text.measure("V", style).x);

    UiDrawList list;
    style.alignment = TextAnchor::MiddleCenter;
    const ScreenRect rect{100, 100, 400, 200};
    text.draw(list, "Centre", rect, style, colors::white);
    // This has to be an ASSERT: with no vertices the bounds would be meaningless and front() on an
    // empty command list is undefined.
    ASSERT_FALSE(list.vertices.empty());
    const Bounds b = bounds(list, 0, list.vertices.size());
    EXPECT_NEAR((b.min.x + b.max.x) / 2, rect.center().x, 2);
    // The bounds enclose the drawn glyphs, not the line box, and "Centre" has no letter reaching
    // below the baseline. The vertical tolerance is therefore wider than the horizontal one.
    EXPECT_NEAR((b.min.y + b.max.y) / 2, rect.center().y, 4);
    EXPECT_TRUE(list.commands.front().alphaTexture);
    ASSERT_FALSE(text.pages().empty());
    int covered = 0;
    const auto& px = text.pages().front()->pixels();
    // Pixels take four bytes each and the loop starts at the fourth, so it looks at alpha alone.
    // Each comparison adds 0 or 1, which counts the pixels that glyphs have touched.
    for (size_t i = 3; i < px.size(); i += 4) covered += px[i] > 0;
    EXPECT_GT(covered, 50);
}

TEST_F(UiFixture, TextComponentReportsItsPreferredSize) {
    GameObject& g = canvasObject->addChild("label");
    g.addComponent<UiRect>().place({0, 0}, {0, 0}, {80, 30});
    auto& label = g.addComponent<Text>();
    label.text = "A rather long caption";
    label.fontSize = 20;
    frames();
    // The rect is 80 wide, so a greater preferred width is that of the unwrapped text, while a
    // height of at least two lines shows that the text is wrapped to the rect.
    EXPECT_GT(label.preferredWidth(), 80);
    EXPECT_GE(label.preferredHeight(), 2 * 20);
}

// ---- immediate-mode GUI ----

class GuiProbe : public Component {
public:
    float opacity = 1;
    TextureRef texture = std::make_shared<Texture>("t", 2, 2);

protected:
    void onGUI() override {
        // The colour is set before the draw calls so that it applies to them. The test depends on
        // the texture being drawn first and the label last.
        Gui::color = Color{1, 1, 1, opacity};
        Gui::drawTexture({0, 0, 64, 32}, texture);
        Gui::box({10, 10, 100, 40}, "Box");
        // This is a copy, so the larger font size applies to this label and leaves the shared skin
        // alone.
        GuiStyle style = Gui::skin().label;
        style.fontSize = 24;
        Gui::label({10, 60, 200, 30}, "Label", style);
    }
};

TEST_F(UiFixture, GuiDrawsAfterTheCanvasesWithItsColour) {
    auto& img = canvasObject->addChild("img");
    img.addComponent<UiRect>().stretch();
    img.addComponent<Image>();
    auto& probe = world.createObject("gui").addComponent<GuiProbe>();
    probe.opacity = 0.5f;
    frames();
    const auto& list = ui().drawList();
    // The lines below index into the commands, so the test must stop here if there are too few.
    ASSERT_GE(list.commands.size(), 3u);
    EXPECT_EQ(list.commands[0].texture, nullptr);  // the canvas image first
    EXPECT_EQ(list.commands[1].texture, probe.texture);
    // Vertices 0 to 3 are the canvas image's quad, so 4 is the first of the probe's texture and
    // carries the probe's opacity. Vertex 5 is that quad's top-right corner, (64, 0) for a 64 by
    // 32 rect.
    EXPECT_FLOAT_EQ(list.vertices[4].color.a, 0.5f);
    EXPECT_EQ(list.vertices[5].position, vec2(64, 0));
    EXPECT_TRUE(list.commands.back().alphaTexture);  // the label's glyphs

    // Outside onGUI nothing is drawn and nothing breaks.
    log::Capture capture;
    Gui::label({0, 0, 10, 10}, "late");
    EXPECT_FALSE(Gui::active());
}

}  // namespace
}  // namespace zen
