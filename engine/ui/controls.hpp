#pragma once
// UI controls as plain components. They live on objects under a Canvas; each object's UiRect places it
// inside its parent's rectangle. Everything works before anything is drawn: buttons click, toggles and
// sliders hold and report their values, input fields edit their text. The UiSystem lays the canvases out,
// routes pointer events to the controls and builds the frame's UiDrawList.
//
// Coordinates follow the screen: origin at the top left, +y down. Anchors (0, 0) are the parent's top-left
// corner and (1, 1) its bottom-right corner; a positive anchoredPosition.y moves a control down. Sizes and
// positions are in canvas units (the 1280x720 reference resolution), scaled to the screen by the canvas.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/base/event.hpp"
#include "engine/base/ref.hpp"
#include "engine/math/math.hpp"
#include "engine/render/texture.hpp"

namespace zen {

class UiSystem;
class Canvas;

// An axis-aligned rectangle: x, y of the top-left corner, width and height.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;

    vec2 min() const { return {x, y}; }
    vec2 max() const { return {x + width, y + height}; }
    vec2 size() const { return {width, height}; }
    vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    static ScreenRect fromMinMax(vec2 mn, vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// A typeface: a regular file and optionally a bold one. Glyphs are rasterised by the UI's text renderer.
struct Font {
    std::string name;
    std::string regularPath;
    std::string boldPath;  // empty: bold text uses the regular file
};
using FontRef = std::shared_ptr<const Font>;

namespace fonts {
// DejaVu Sans and DejaVu Sans Bold, the UI's default typeface.
FontRef defaultFont();
}  // namespace fonts

// ---- layout ----

// Where an object sits inside its parent's rectangle (see the coordinate notes at the top).
class UiRect : public Component {
public:
    vec2 anchorMin{0.5f, 0.5f};
    vec2 anchorMax{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 anchoredPosition{0, 0};
    vec2 sizeDelta{100, 100};

    // Fills the parent, with optional insets (left, top, right, bottom) in canvas units.
    void stretch(float left = 0, float top = 0, float right = 0, float bottom = 0);
    // Anchored to one point of the parent (both anchors and the pivot there), at an offset and a size.
    void place(vec2 anchor, vec2 position, vec2 size);

    // Rectangle inside a parent rectangle, both in canvas units.
    ScreenRect layoutIn(const ScreenRect& parent) const;

    // The rectangle in screen pixels, as of the last layout pass.
    const ScreenRect& screenRect() const { return screenRect_; }
    // The rectangle in canvas units, as of the last layout pass.
    const ScreenRect& canvasRect() const { return canvasRect_; }
    // Canvas units to pixels for this rect's canvas, as of the last layout pass.
    float scale() const { return scale_; }

protected:
    unsigned frameHooks() const override { return 0; }

private:
    friend class UiSystem;
    ScreenRect screenRect_;
    ScreenRect canvasRect_;
    float scale_ = 1;
};

// Puts its object's rectangle on the screen's safe area (the screen less the device's insets), whatever
// its parent: the frame that a screen's buttons and read-outs are laid out in, while the screen's
// backdrop stays full size beneath it.
class SafeArea : public Component {
protected:
    unsigned frameHooks() const override { return 0; }
};

// Puts its object's rectangle on the whole screen, whatever its parent: the backdrop or veil of a screen
// whose controls sit in a safe-area frame.
class FullScreen : public Component {
protected:
    unsigned frameHooks() const override { return 0; }
};

// The root of a UI tree. Scales the reference resolution to the screen and draws above canvases with a
// lower sortOrder. MatchWidthOrHeight blends the width and height ratios by `matchWidthOrHeight` (0 width,
// 1 height) in log space, so on a shape far from the reference part of a screen laid out for it falls off.
// Expand picks the smaller ratio, measured on the safe area: the safe area is always at least the
// reference resolution in canvas units, so a screen laid out for the reference is whole on any shape, and
// the extra room goes to the side the shape is longer in.
class Canvas : public Component {
public:
    enum class ScaleMode { MatchWidthOrHeight, Expand };

    vec2 referenceResolution{1280, 720};
    ScaleMode scaleMode = ScaleMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;

    // Canvas units to pixels for a screen size (and the size of its safe area, for Expand).
    float scaleFor(ivec2 screen) const { return scaleFor(screen, vec2(screen)); }
    float scaleFor(ivec2 screen, vec2 safeSize) const;
    float scaleFactor() const { return scale_; }

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class UiSystem;
    float scale_ = 1;
    uint64_t order_ = 0;  // registration order, breaks sortOrder ties
};

// ---- graphics ----

// Something the UI draws: a colour, an optional tint from a control, and whether pointers hit it.
class Graphic : public Component {
public:
    Color color = colors::white;
    bool raycastTarget = true;

    // Colour multiplied in by a control's state (normal, highlighted, pressed, disabled).
    Color tint() const { return tint_; }
    void setTint(const Color& c) { tint_ = c; }
    // Opacity set by a control (a toggle's check mark is 0 while off).
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }
    Color drawColor() const { return color * tint_ * Color(1, 1, 1, alpha_); }
    // Drawn at all: enabled on an active object and not fully transparent. Only a visible graphic takes
    // pointers.
    bool visible() const { return isActiveAndEnabled() && drawColor().a > 0; }

protected:
    unsigned frameHooks() const override { return 0; }

private:
    Color tint_ = colors::white;
    float alpha_ = 1;
};

class Text : public Graphic {
public:
    enum class HorizontalOverflow { Wrap, Overflow };
    enum class VerticalOverflow { Truncate, Overflow };

    Text() { raycastTarget = false; }

    std::string text;          // UTF-8
    FontRef font;              // null: the default font
    int fontSize = 14;         // canvas units
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Overflow;
    float lineSpacing = 1.0f;

    // Size the text takes unwrapped, and its height wrapped at the current rect width, in canvas units.
    float preferredWidth() const;
    float preferredHeight() const;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Fill origins: Horizontal Left 0, Right 1; Vertical Bottom 0, Top 1; Radial360 Bottom 0, Right 1,
    // Top 2, Left 3.
    enum FillOrigin { OriginLeft = 0, OriginRight = 1, OriginBottom = 0, OriginTop = 1 };
    enum RadialOrigin { RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };

    TextureRef sprite;  // null: plain colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; a value that is not a number leaves the fill as it was.
    void setFillAmount(float amount);

private:
    float fillAmount_ = 1;
};

// ---- controls ----

// Pointer event as a control sees it.
struct PointerEventData {
    int pointerId = 0;
    vec2 position{0};       // pixels
    vec2 pressPosition{0};  // where this pointer went down
    vec2 delta{0};          // since the last event of this pointer
};

// Anything on a UI object that wants pointer events. The UiSystem sends down, drag, up and click to the
// handler found on the object hit or its nearest ancestor that has one; drag and up go only to the
// handler the pointer went down on.
class PointerHandler : public Component {
public:
    virtual bool acceptsPointer() const { return isActiveAndEnabled(); }
    virtual void onPointerDown(const PointerEventData& /*e*/) {}
    virtual void onDrag(const PointerEventData& /*e*/) {}
    virtual void onPointerUp(const PointerEventData& /*e*/) {}
    virtual void onPointerClick(const PointerEventData& /*e*/) {}

protected:
    unsigned frameHooks() const override { return 0; }
};

struct ColorBlock {
    Color normalColor = colors::white;
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
};

// Base of the interactive controls: the interactable flag and the state tints of its target graphic. A
// control takes pointers only while it is interactable and its target graphic (or the graphic on its own
// object) is visible: a button whose image is switched off is not there for a finger.
class Selectable : public PointerHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;  // null: the Graphic on the same object

    bool acceptsPointer() const override;
    State state() const;
    Color stateColor() const;
    bool pressed() const { return pressCount_ > 0; }
    bool hovered() const { return hovered_; }

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;

protected:
    void onDisable() override;

private:
    friend class UiSystem;
    int pressCount_ = 0;
    bool hovered_ = false;
};

class Button : public Selectable {
public:
    Event<> onClick;

    // Presses the button from code: fires onClick when the button is interactable and active.
    bool click();
    void onPointerClick(const PointerEventData& e) override;
};

class ToggleGroup;

class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;
    // Every tap the toggle takes, before its value changes; also a tap on the one a group keeps on, which
    // changes nothing.
    Event<> onClick;
    Ref<Graphic> graphic;  // the check mark, shown while on
    Ref<ToggleGroup> group;

    bool isOn() const { return isOn_; }
    // Fires onValueChanged only when the value changes. In a group, turning on turns the others off.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    void onPointerClick(const PointerEventData& e) override;

protected:
    void onEnable() override;

private:
    friend class ToggleGroup;
    void set(bool on, bool notify);
    bool isOn_ = false;
};

// Keeps at most one of its toggles on. Toggles join by pointing their `group` at it.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool anyTogglesOn() const;
    void setAllTogglesOff(bool notify = true);

protected:
    unsigned frameHooks() const override { return 0; }

private:
    friend class Toggle;
    void join(Toggle& toggle);
    void notifyOn(Toggle& on, bool notify);
    std::vector<Ref<Toggle>> toggles_;
};

class Slider : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Event<float> onValueChanged;
    Direction direction = Direction::LeftToRight;
    // Optional parts: the fill grows from the start to the value, the handle sits at the value. They are
    // laid out inside their parents by their anchors. Without them the slider draws a plain track.
    Ref<UiRect> fillRect;
    Ref<UiRect> handleRect;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    // Changing the range or rounding re-clamps the value (and reports the change).
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool on);

    float value() const { return value_; }
    // Clamped to the range (and rounded with wholeNumbers); fires onValueChanged when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

    // Positions the fill and handle rects for the current value.
    void updateVisuals();

private:
    void set(float v, bool notify);
    float clampValue(float v) const;
    void setFromPointer(vec2 position);
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

class InputField : public Selectable {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Ref<Text> textComponent;  // shows the text; null: the field draws it itself
    Ref<Graphic> placeholder; // shown while the text is empty
    int characterLimit = 0;   // in characters; 0 = no limit
    int fontSize = 14;        // used when the field draws its own text
    Color textColor = colors::black;

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the limit); fires onValueChanged when it changes. The caret goes to the end.
    void setText(std::string_view text);
    void setTextWithoutNotify(std::string_view text);
    int characterCount() const;
    // Caret position in characters from the start.
    int caretPosition() const { return caret_; }
    void setCaretPosition(int pos);

    bool isFocused() const { return focused_; }
    void activateInputField();
    // Ends editing and fires onEndEdit.
    void deactivateInputField();

    // Inserts typed text at the caret, dropping control characters and whatever exceeds the limit.
    void append(std::string_view typed);
    // Deletes the character before the caret.
    void backspace();

    void onPointerClick(const PointerEventData& e) override;

protected:
    void onDisable() override;

private:
    friend class UiSystem;
    void changed(bool notify);
    std::string text_;
    int caret_ = 0;
    bool focused_ = false;
    float repeatTimer_ = 0;
};

namespace utf8 {
// Number of code points; malformed bytes count as one each.
int length(std::string_view s);
// Byte offset of the code point at `index` (the size of the string past the end).
size_t offset(std::string_view s, int index);
// Decodes the code point at `pos` and advances it; malformed bytes read as U+FFFD.
char32_t next(std::string_view s, size_t& pos);
void append(std::string& out, char32_t cp);
}  // namespace utf8

}  // namespace zen
