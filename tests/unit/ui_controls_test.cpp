// Controls hold and report their values before anything is drawn.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"
#include "support/probe.hpp"

namespace zen {
namespace {

// Drives controls through their own setters, handlers and components in a bare World, without
// canvas, layout or pointer device. Each test makes its objects, listens to a control's events,
// then compares the reported changes with the value the control holds. googletest builds a new
// fixture for each test, so no object or listener carries over.
struct UiControls : ::testing::Test {
    World world;
    GameObject& make(const char* name) { return world.createObject(name); }
};

TEST_F(UiControls, ButtonClickFiresOnlyWhenInteractableAndActive) {
    struct Case {
        bool interactable, enabled, active;
        int expected;
    };
    // The first row has all three conditions on and each later row drops one, so a failure points
    // to the condition that was ignored. The return value of click() must agree with the
    // listener's count.
    for (const Case c : {Case{true, true, true, 1}, Case{false, true, true, 0}, Case{true, false, true, 0},
                         Case{true, true, false, 0}}) {
        GameObject& go = make("button");
        auto& button = go.addComponent<Button>();
        int clicks = 0;
        button.onClick.addListener([&] { ++clicks; });
        button.interactable = c.interactable;
        button.setEnabled(c.enabled);
        go.setActive(c.active);
        EXPECT_EQ(button.click(), c.expected == 1);
        EXPECT_EQ(clicks, c.expected) << c.interactable << c.enabled << c.active;
    }
}

TEST_F(UiControls, ToggleReportsChangesOnlyAndGroupKeepsOneOn) {
    GameObject& root = make("toggles");
    auto& group = root.addComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> log;
    for (int i = 0; i < 3; ++i) {
        GameObject& child = root.addChild("t" + std::to_string(i));
        auto& t = child.addComponent<Toggle>();
        t.group = &group;
        // The index is captured by value because `i` changes as the loop runs; entries read "0+"
        // for toggle 0 turning on and "0-" for it turning off.
        t.onValueChanged.addListener([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(&t);
    }
    world.step(1 / 60.f);  // toggles join their group on enable

    toggles[0]->setIsOn(true);
    toggles[0]->setIsOn(true);  // no change, no event
    // The toggle being replaced reports before the new one, so the log gains "0-" and then "2+".
    toggles[2]->setIsOn(true);  // turns 0 off
    EXPECT_EQ(log, (std::vector<std::string>{"0+", "0-", "2+"}));
    EXPECT_FALSE(toggles[0]->isOn());

    log.clear();
    // The silence covers the whole group: toggle 2 is switched off by this call too, and its
    // listener must not hear of it either.
    toggles[1]->setIsOnWithoutNotify(true);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(toggles[2]->isOn());

    // A tap cannot switch off the group's last toggle; allowSwitchOff lifts that.
    toggles[1]->onPointerClick({});
    EXPECT_TRUE(toggles[1]->isOn());
    group.allowSwitchOff = true;
    toggles[1]->onPointerClick({});
    EXPECT_FALSE(toggles[1]->isOn());
    EXPECT_FALSE(group.anyTogglesOn());
}

TEST_F(UiControls, SliderClampsRoundsAndReportsChanges) {
    auto& slider = make("slider").addComponent<Slider>();
    std::vector<float> seen;
    slider.onValueChanged.addListener([&](float v) { seen.push_back(v); });
    slider.setMaxValue(10);
    struct Case {
        float set, expected;
    };
    // The rows share one slider and build on each other: 4.5 reports, 4.5 again is no change, -3
    // is clamped to 0, 25 to 10, and NaN ends on 10 without an event. Five calls therefore give
    // three reports.
    for (const Case c : {Case{4.5f, 4.5f}, Case{4.5f, 4.5f}, Case{-3, 0}, Case{25, 10}, Case{NAN, 10}}) {
        slider.setValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expected);
    }
    EXPECT_EQ(seen, (std::vector<float>{4.5f, 0, 10}));

    slider.setValue(4.4f);
    slider.setWholeNumbers(true);
    EXPECT_FLOAT_EQ(slider.value(), 4);
    // The range is now 8 to 10, so 8 normalizes to 0 and the later 9 to (9 - 8) / 2 = 0.5.
    slider.setMinValue(8);  // raising the minimum pulls the value up and says so
    EXPECT_FLOAT_EQ(slider.value(), 8);
    EXPECT_FLOAT_EQ(seen.back(), 8);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0);
    slider.setValueWithoutNotify(9);
    EXPECT_FLOAT_EQ(seen.back(), 8);
    EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.5f);
}

TEST_F(UiControls, InputFieldKeepsItsLimitAndEditsWholeCharacters) {
    auto& field = make("field").addComponent<InputField>();
    std::vector<std::string> changes;
    field.onValueChanged.addListener([&](const std::string& s) { changes.push_back(s); });
    field.characterLimit = 5;

    field.append("ab\n\tc");  // control characters are dropped
    EXPECT_EQ(field.text(), "abc");
    field.append("déjà");  // only two more fit; é counts as one character
    EXPECT_EQ(field.text(), "abcdé");
    field.append("x");
    EXPECT_EQ(field.text(), "abcdé");
    field.backspace();  // removes the whole two-byte é
    EXPECT_EQ(field.text(), "abcd");
    // The append of "x" to a full field is missing here: an edit that leaves the text as it was
    // reports nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "abcdé", "abcd"}));

    field.setCaretPosition(0);
    field.backspace();  // nothing before the caret
    EXPECT_EQ(field.text(), "abcd");
    field.setText("a much longer name");
    EXPECT_EQ(field.text(), "a muc");

    // A limit of 0 means no limit, so the 5 characters left by setText grow to 5 + 200 = 205.
    field.characterLimit = 0;
    field.append(std::string(200, 'z'));
    EXPECT_EQ(field.characterCount(), 205);

    field.interactable = false;
    field.append("q");
    field.backspace();
    EXPECT_EQ(field.characterCount(), 205);
}

TEST_F(UiControls, InputFieldEndEditOnDeactivate) {
    auto& field = make("field").addComponent<InputField>();
    world.step(1 / 60.f);
    // The starting "-" tells an event that carried empty text apart from no event at all.
    std::string ended = "-";
    field.onEndEdit.addListener([&](const std::string& s) { ended = s; });
    field.activateInputField();
    EXPECT_TRUE(field.isFocused());
    field.append("Zed");
    field.deactivateInputField();
    EXPECT_EQ(ended, "Zed");
    EXPECT_FALSE(field.isFocused());
}

TEST_F(UiControls, ImageFillStaysInRange) {
    auto& image = make("image").addComponent<Image>();
    // The NaN row starts from the fill of 1 left by the row before; a NaN stored as it came would
    // fail, since it equals nothing.
    for (const auto& [set, expected] : {std::pair{0.25f, 0.25f}, {-1.f, 0.f}, {3.f, 1.f}, {NAN, 1.f}}) {
        image.setFillAmount(set);
        EXPECT_FLOAT_EQ(image.fillAmount(), expected);
    }
}

TEST(UiUtf8, MalformedBytesCountAsOneCharacterEach) {
    EXPECT_EQ(utf8::length("abc"), 3);
    EXPECT_EQ(utf8::length("\xC3\xA9"), 1);
    EXPECT_EQ(utf8::length("\xC3"), 1);          // cut short
    // The lead byte E2 needs a continuation byte but meets 28, a plain "(", so E2, 28 and the
    // stray A1 count one each.
    EXPECT_EQ(utf8::length("\xE2\x28\xA1"), 3);  // bad continuation
    EXPECT_EQ(utf8::length("\xC0\xAF"), 2);      // overlong
    size_t pos = 0;
    EXPECT_EQ(utf8::next("\xF0\x9F\x98\x80", pos), U'\U0001F600');
    EXPECT_EQ(pos, 4u);
}

}  // namespace
}  // namespace zen
