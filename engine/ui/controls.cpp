/*
 * Implements the UI components' behaviour: anchor layout, canvas scaling, pointer and press state,
 * value changes and text editing, plus the UTF-8 helpers the text editing rests on. Setters bring
 * the incoming value into its allowed form, stop if nothing changed, store it and only then fire
 * the event, so a listener reading the control sees the new state. Pointer handlers and code calls
 * end in the same private setters, with a notify flag deciding whether listeners hear of it.
 * Toggles and their group call each other, and stop because setting an unchanged value returns
 * early. Text positions are counted in code points and turned into byte offsets just before the
 * string is edited.
 */
#include "engine/ui/controls.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"
#include "engine/ui/ui_system.hpp"

namespace zen {

namespace fonts {
FontRef defaultFont() {
    // Built on the first call and shared by later callers, so the returned references all point at
    // one Font.
    static const FontRef font = std::make_shared<const Font>(Font{
        "DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
    return font;
}
}  // namespace fonts

// ---- utf8 ----

namespace utf8 {
// Needs pos < s.size(), as the lead byte is read unchecked. Each path moves pos on by at least
// one, which is what ends the loops in length, offset and filterTyped. A malformed sequence
// advances by a single byte, so decoding resumes at the byte after the bad lead.
char32_t next(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++pos;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // The sequence would run past the end. For the two bytes E2 82, extra is 2 and 0 + 2 >= 2, so
    // E2 reads as U+FFFD; 82 is then a stray continuation byte and gives a second one.
    if (pos + static_cast<size_t>(extra) >= s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char b = byte(pos + static_cast<size_t>(i));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by extra: the smallest code point that needs that many continuation bytes. Overlong
    // forms are refused this way: C0 80 decodes to 0, below 0x80. Surrogates and values above
    // 0x10FFFF are refused too.
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

int length(std::string_view s) {
    int n = 0;
    for (size_t pos = 0; pos < s.size(); ++n) next(s, pos);
    return n;
}

// A zero or negative index gives 0. The cost grows with index, since code points vary in width and
// have to be walked from the start.
size_t offset(std::string_view s, int index) {
    size_t pos = 0;
    for (int i = 0; i < index && pos < s.size(); ++i) next(s, pos);
    return pos;
}

// Does not validate cp; filterTyped passes only what next returned. Example: U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace utf8

// ---- layout ----

void UiRect::stretch(float left, float top, float right, float bottom) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // sizeDelta is added to the anchor span, here the whole parent, so insets go in as a negative
    // size, and the centred pivot shifts by half their difference. With a parent 1000 wide, left
    // 10 and right 30, the width is 960 and the centre 490, giving edges at 10 and 970.
    sizeDelta = {-(left + right), -(top + bottom)};
    anchoredPosition = {(left - right) * 0.5f, (top - bottom) * 0.5f};
}

void UiRect::place(vec2 anchor, vec2 position, vec2 size) {
    // With the pivot on the anchor, position is the offset between matching points: anchor (1, 1)
    // with position (-20, -20) puts the bottom-right corner 20 units in from the parent's.
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

ScreenRect UiRect::layoutIn(const ScreenRect& parent) const {
    const vec2 lo = parent.min() + anchorMin * parent.size();
    const vec2 hi = parent.min() + anchorMax * parent.size();
    // Insets larger than the parent collapse the rectangle to zero size instead of turning it
    // inside out.
    const vec2 size = glm::max(hi - lo + sizeDelta, vec2{0});
    const vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    const vec2 mn = pivotAt - size * pivot;
    return {mn.x, mn.y, size.x, size.y};
}

// ---- canvas ----

float Canvas::scaleFor(ivec2 screen, vec2 safeSize) const {
    // Guards the divisions and the logarithms below against zero or negative sizes.
    if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    if (scaleMode == ScaleMode::Expand) {
        // A safe area of nothing (insets as large as the screen) falls back to the screen itself.
        const vec2 area = safeSize.x > 0 && safeSize.y > 0 ? safeSize : vec2(screen);
        return std::min(area.x / referenceResolution.x, area.y / referenceResolution.y);
    }
    // Blending logarithms makes opposite ratios cancel: width ratio 2 and height ratio 0.5 give 1
    // and -1, so at match 0.5 the scale is 1, where a plain average would give 1.25.
    const float logW = std::log2(static_cast<float>(screen.x) / referenceResolution.x);
    const float logH = std::log2(static_cast<float>(screen.y) / referenceResolution.y);
    return std::exp2(math::lerp(logW, logH, matchWidthOrHeight));
}

void Canvas::onEnable() { world().ensureSystem<UiSystem>().addCanvas(*this); }

void Canvas::onDisable() {
    if (auto* ui = world().system<UiSystem>()) ui->removeCanvas(*this);
}

// ---- image ----

void Image::setFillAmount(float amount) {
    // Checked before clamping because NaN compares false with both bounds, so a clamp cannot be
    // relied on to bring it into range.
    if (std::isnan(amount)) {
        log::warn("Image '{}': fill amount is not a number, kept at {}", gameObject().name(), fillAmount_);
        return;
    }
    fillAmount_ = math::clamp01(amount);
}

// ---- selectable ----

bool Selectable::acceptsPointer() const {
    if (!isActiveAndEnabled() || !interactable) return false;
    const Graphic* target = targetGraphic.get();
    // A control with neither a target nor a graphic of its own still takes pointers; only a
    // graphic that exists and is not visible blocks them.
    if (!target) target = getComponent<Graphic>();
    return !target || target->visible();
}

// The order sets the priority: disabled hides a press, and a press hides hovering.
Selectable::State Selectable::state() const {
    if (!interactable) return State::Disabled;
    if (pressCount_ > 0) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

Color Selectable::stateColor() const {
    Color c = colors.normalColor;
    switch (state()) {
        case State::Normal: break;
        case State::Highlighted: c = colors.highlightedColor; break;
        case State::Pressed: c = colors.pressedColor; break;
        case State::Disabled: c = colors.disabledColor; break;
    }
    return glm::clamp(c * colors.colorMultiplier, Color{0}, Color{1});
}

// Presses are counted, not flagged, so with two pointers down the control stays pressed until both
// are up. The floor at zero covers an up that arrives after onDisable has already cleared the
// count.
void Selectable::onPointerDown(const PointerEventData&) { ++pressCount_; }
void Selectable::onPointerUp(const PointerEventData&) { pressCount_ = std::max(0, pressCount_ - 1); }

void Selectable::onDisable() {
    pressCount_ = 0;
    hovered_ = false;
}

// ---- button ----

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.invoke();
    return true;
}

void Button::onPointerClick(const PointerEventData&) { click(); }

// ---- toggle ----

void ToggleGroup::join(Toggle& toggle) {
    // Toggle::set joins on every call, so joining twice has to be harmless.
    for (const auto& t : toggles_)
        if (t.get() == &toggle) return;
    toggles_.emplace_back(&toggle);
}

void Toggle::onEnable() {
    // Brings the check mark in line with the stored value and, if on, switches the rest of the
    // group off without firing events.
    if (Graphic* check = graphic.get()) check->setAlpha(isOn_ ? 1.0f : 0.0f);
    if (ToggleGroup* g = group.get()) {
        g->join(*this);
        if (isOn_) g->notifyOn(*this, false);
    }
}

void Toggle::set(bool on, bool notify) {
    // The group may have been assigned after this toggle was enabled.
    if (ToggleGroup* g = group.get()) g->join(*this);
    // Also ends the recursion through the group: notifyOn switches the others off through this
    // same method.
    if (on == isOn_) return;
    isOn_ = on;
    if (Graphic* check = graphic.get()) check->setAlpha(on ? 1.0f : 0.0f);
    // The other toggles are switched off, and report it, before this one reports that it is on.
    if (on)
        if (ToggleGroup* g = group.get()) g->notifyOn(*this, notify);
    if (notify) onValueChanged.invoke(isOn_);
}

void Toggle::setIsOn(bool on) { set(on, true); }

void Toggle::setIsOnWithoutNotify(bool on) { set(on, false); }

void Toggle::onPointerClick(const PointerEventData&) {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.invoke();
    if (!interactable || !isActiveAndEnabled()) return;  // the tap may have closed what holds it
    // A tap does not switch off the one toggle that a group must keep on; code still can.
    const ToggleGroup* g = group.get();
    if (isOn_ && g && !g->allowSwitchOff) return;
    set(!isOn_, true);
}

bool ToggleGroup::anyTogglesOn() const {
    for (const auto& t : toggles_)
        if (t && t->isOn()) return true;
    return false;
}

void ToggleGroup::setAllTogglesOff(bool notify) {
    // Iterates over a copy because listeners fired by set can reach join or notifyOn, which change
    // toggles_ and would invalidate the iteration.
    const auto toggles = toggles_;
    for (const auto& t : toggles) {
        if (t && t->isOn()) t->set(false, notify);
    }
}

void ToggleGroup::notifyOn(Toggle& on, bool notify) {
    // Entries whose toggle is gone are dropped here; the other loops just skip them.
    std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
    const auto toggles = toggles_;
    for (const auto& t : toggles) {
        Toggle* other = t.get();
        if (other && other != &on && other->isOn()) other->set(false, notify);
    }
}

// ---- slider ----

float Slider::clampValue(float v) const {
    if (std::isnan(v)) return value_;
    v = math::clamp(v, min_, max_);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::set(float v, bool notify) {
    if (std::isnan(v)) {
        log::warn("Slider '{}': value is not a number, kept at {}", gameObject().name(), value_);
        return;
    }
    const float next = clampValue(v);
    if (next == value_) return;
    value_ = next;
    updateVisuals();
    if (notify) onValueChanged.invoke(value_);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

void Slider::setMinValue(float v) {
    if (std::isnan(v) || v == min_) return;
    min_ = v;
    // The bound being set wins and drags the other along: with 0..1, a minimum of 5 gives the
    // range 5..5.
    if (max_ < min_) max_ = min_;
    set(value_, true);
    // set returns early when the value survives the new range, yet its relative place has moved:
    // value 1 goes from 0.5 in 0..2 to 0.25 in 0..4.
    updateVisuals();
}

void Slider::setMaxValue(float v) {
    if (std::isnan(v) || v == max_) return;
    max_ = v;
    if (min_ > max_) min_ = max_;
    set(value_, true);
    updateVisuals();
}

void Slider::setWholeNumbers(bool on) {
    if (on == whole_) return;
    whole_ = on;
    set(value_, true);
}

// An empty range reads as 0, avoiding a division by zero.
float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::setNormalizedValue(float t) { setValue(min_ + (max_ - min_) * math::clamp01(t)); }

// Pointer and screenRect are both in pixels, the latter from the last layout pass. With x 100 and
// width 200, a pointer at 150 gives 0.25. Positions beyond the track are clamped by
// setNormalizedValue, so a drag may leave it.
void Slider::setFromPointer(vec2 position) {
    const UiRect* rect = getComponent<UiRect>();
    if (!rect) return;
    const ScreenRect& r = rect->screenRect();
    float t = 0;
    switch (direction) {
        case Direction::LeftToRight: t = r.width > 0 ? (position.x - r.x) / r.width : 0; break;
        case Direction::RightToLeft: t = r.width > 0 ? 1 - (position.x - r.x) / r.width : 0; break;
        case Direction::TopToBottom: t = r.height > 0 ? (position.y - r.y) / r.height : 0; break;
        case Direction::BottomToTop: t = r.height > 0 ? 1 - (position.y - r.y) / r.height : 0; break;
    }
    setNormalizedValue(t);
}

void Slider::onPointerDown(const PointerEventData& e) {
    // Keeps the press count, and with it the pressed tint, working.
    Selectable::onPointerDown(e);
    setFromPointer(e.position);
}

void Slider::onDrag(const PointerEventData& e) { setFromPointer(e.position); }

void Slider::updateVisuals() {
    const float t = normalizedValue();
    const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::BottomToTop;
    const int axis = horizontal ? 0 : 1;
    // In screen space +y runs down, so "bottom to top" fills from anchor 1 towards 0.
    if (UiRect* fill = fillRect.get()) {
        fill->anchorMin[1 - axis] = 0;
        fill->anchorMax[1 - axis] = 1;
        if (!reversed) {
            fill->anchorMin[axis] = 0;
            fill->anchorMax[axis] = t;
        } else {
            fill->anchorMin[axis] = 1 - t;
            fill->anchorMax[axis] = 1;
        }
    }
    if (UiRect* handle = handleRect.get()) {
        const float at = reversed ? 1 - t : t;
        handle->anchorMin[1 - axis] = 0;
        handle->anchorMax[1 - axis] = 1;
        handle->anchorMin[axis] = at;
        handle->anchorMax[axis] = at;
    }
}

// ---- input field ----

int InputField::characterCount() const { return utf8::length(text_); }

void InputField::setCaretPosition(int pos) { caret_ = math::clamp(pos, 0, characterCount()); }

void InputField::changed(bool notify) {
    if (notify) onValueChanged.invoke(text_);
}

namespace {
// Keeps printable characters only, and at most `room` of them (room < 0: no limit).
std::string filterTyped(std::string_view typed, int room) {
    std::string out;
    size_t pos = 0;
    int kept = 0;
    while (pos < typed.size() && (room < 0 || kept < room)) {
        // Malformed bytes come back as U+FFFD and are kept, so the result is valid UTF-8 whatever
        // was typed. Dropped control characters do not use up room.
        const char32_t cp = utf8::next(typed, pos);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
        utf8::append(out, cp);
        ++kept;
    }
    return out;
}
}  // namespace

void InputField::setTextWithoutNotify(std::string_view text) {
    // Text set from code keeps line breaks out too: a field is one line.
    text_ = filterTyped(text, characterLimit > 0 ? characterLimit : -1);
    caret_ = characterCount();
}

void InputField::setText(std::string_view text) {
    // Compared after filtering, so text that differs only in dropped characters fires nothing.
    const std::string before = text_;
    setTextWithoutNotify(text);
    if (text_ != before) changed(true);
}

void InputField::append(std::string_view typed) {
    if (!interactable) return;
    const int count = characterCount();
    // The floor at zero matters when the limit was lowered below the current length: a negative
    // room would mean no limit. With limit 5 and 4 characters, typing "ab" adds only "a".
    const int room = characterLimit > 0 ? std::max(0, characterLimit - count) : -1;
    const std::string add = filterTyped(typed, room);
    if (add.empty()) return;
    caret_ = math::clamp(caret_, 0, count);
    // The caret counts characters while insert needs bytes: in "aé", caret 2 is byte offset 3.
    text_.insert(utf8::offset(text_, caret_), add);
    caret_ += utf8::length(add);
    changed(true);
}

void InputField::backspace() {
    if (!interactable) return;
    caret_ = math::clamp(caret_, 0, characterCount());
    if (caret_ == 0) return;
    // Erases the bytes between two character offsets, so a multi-byte character goes as a whole.
    const size_t from = utf8::offset(text_, caret_ - 1);
    const size_t to = utf8::offset(text_, caret_);
    text_.erase(from, to - from);
    --caret_;
    changed(true);
}

void InputField::activateInputField() {
    if (!interactable || !isActiveAndEnabled() || focused_) return;
    if (auto* ui = world().system<UiSystem>()) ui->focus(this);
    focused_ = true;
    caret_ = characterCount();
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    // Cleared before the calls below, so a listener that deactivates the field again returns at
    // once and onEndEdit fires once per edit.
    focused_ = false;
    if (auto* ui = world().system<UiSystem>()) ui->unfocus(this);
    onEndEdit.invoke(text_);
}

void InputField::onPointerClick(const PointerEventData&) { activateInputField(); }

void InputField::onDisable() {
    Selectable::onDisable();
    // Disabling a focused field ends its edit like any other, so onEndEdit still fires with the
    // current text.
    deactivateInputField();
}

}  // namespace zen
