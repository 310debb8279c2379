/*
 * Edits a working copy of the touch layout. Pointer positions are converted to reference units,
 * matched to a control by its circle and passed to MoveControl, which limits the centre, picks an
 * anchor and updates the handle. The handles are built once in awake, while Initialization reloads
 * the layout and clears selection and drag on each enable and reset. Slider handlers save at once;
 * a drag saves when the pointer lifts. Handle 0 is the stick, and button n of the layout is handle
 * n + 1.
 */
#include "game/menus/TouchLayoutEditor.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "engine/render/procedural_textures.hpp"
#include "game/menus/MenuCommon.hpp"
#include "game/misc/TouchLayoutStore.hpp"

namespace zen {
namespace {

// The in-match look (see TouchControlsDevice::draw): the stick's rim is fainter than its thumb.
constexpr float kStickRimAlpha = 0.6f;
constexpr float kKnobShare = 0.42f;
constexpr float kRingWidth = 8;

// The side is twice the radius, and the middle pivot makes `center` the control's centre instead
// of a corner.
void place(UiRect& r, vec2 center, float radius) {
    r.place({0, 0}, center, vec2{radius * 2});
    r.pivot = {0.5f, 0.5f};
}

GameObject& child(GameObject& parent, const std::string& name) {
    return parent.scene().createObject(name, &parent.transform());
}

}  // namespace

void TouchLayoutEditor::awake() {
    if (!disc) disc = textures::circle(128);
    const TextureRef ringSprite = textures::circle(128, 0.12f);
    // One handle per control of the standard layout: the stored one has the same controls.
    const TouchLayout standard = TouchLayout::standard();
    handles_.resize(1 + standard.buttons.size());
    for (int i = 0; i < static_cast<int>(handles_.size()); ++i) {
        Handle& h = handles_[static_cast<size_t>(i)];
        // nameOf reads layout_, which starts as the standard layout, so names resolve before a
        // stored layout is loaded.
        GameObject& g = child(gameObject(), "Handle " + nameOf(i));
        h.rect = g.addComponent<UiRect>();
        // Drawn only: the editor itself finds the control under a finger, by its circle.
        GameObject& ringObj = child(g, "Ring");
        // Negative margins let the ring reach 8 units past the control on each side and follow its
        // size.
        ringObj.addComponent<UiRect>().stretch(-kRingWidth, -kRingWidth, -kRingWidth, -kRingWidth);
        h.ring = ringObj.addComponent<Image>();
        h.ring->sprite = ringSprite;
        h.ring->color = highlight;
        h.ring->raycastTarget = false;
        GameObject& faceObj = child(g, "Face");
        faceObj.addComponent<UiRect>().stretch();
        h.face = faceObj.addComponent<Image>();
        h.face->sprite = disc;
        h.face->raycastTarget = false;
        GameObject& rimObj = child(g, "Rim");
        rimObj.addComponent<UiRect>().stretch();
        h.rim = rimObj.addComponent<Image>();
        h.rim->sprite = textures::circle(128, 0.05f);
        h.rim->raycastTarget = false;
        if (i == kStick) {
            GameObject& knobObj = child(g, "Knob");
            // With a share of 0.42 the inset is 0.29, so the anchors run from 0.29 to 0.71 and the
            // knob scales with the stick.
            const float inset = (1 - kKnobShare) * 0.5f;
            UiRect& kr = knobObj.addComponent<UiRect>();
            kr.anchorMin = {inset, inset};
            kr.anchorMax = {1 - inset, 1 - inset};
            kr.sizeDelta = {0, 0};
            h.knob = knobObj.addComponent<Image>();
            h.knob->sprite = disc;
            h.knob->raycastTarget = false;
        }
        GameObject& labelObj = child(g, "Label");
        labelObj.addComponent<UiRect>().stretch();
        h.label = labelObj.addComponent<Text>();
        h.label->text = i == kStick ? "MOVE" : standard.buttons[static_cast<size_t>(i - 1)].label;
        h.label->bold = true;
        h.label->alignment = TextAnchor::MiddleCenter;
        h.label->horizontalOverflow = Text::HorizontalOverflow::Overflow;
    }
}

// Also drops a drag in progress; that finger's later drag and lift events then change nothing.
void TouchLayoutEditor::Initialization() {
    layout_ = TouchLayoutStore::load();
    selected_ = kNone;
    dragging_ = kNone;
    dragPointer_ = -1;
    showAll();
}

// Gives an empty string for kNone, which showSelection relies on because it asks for the name
// before checking the selection.
std::string TouchLayoutEditor::nameOf(int control) const {
    if (control == kStick) return "stick";
    if (control < 1 || control >= controlCount()) return "";
    return std::string(TouchLayoutStore::nameOf(layout_.buttons[static_cast<size_t>(control - 1)].action));
}

// Worked out from the current screen size and safe area on each call, so positions follow a
// resize; the handles themselves move only when showHandle runs.
TouchLayout::Placed TouchLayoutEditor::placed() const {
    TouchLayout::Placed at = layout_.place(world().app().screenSize(), world().app().safeAreaInsets());
    // The editor's units are the screen's reference units; only its origin may differ.
    if (const UiRect* r = gameObject().getComponent<UiRect>()) {
        const vec2 origin = r->canvasRect().min();
        at.frame.x -= origin.x;
        at.frame.y -= origin.y;
        // Frame, stick and buttons shift by the same origin, or the limits and hit tests would
        // disagree with what is drawn.
        at.stickCenter -= origin;
        for (vec2& b : at.buttons) b -= origin;
    }
    return at;
}

// An id outside the layout gives {0, 0}, which looks like any other point, so check the id first.
vec2 TouchLayoutEditor::centerOf(int control) const {
    if (control < 0 || control >= controlCount()) return vec2{0};
    const TouchLayout::Placed at = placed();
    return control == kStick ? at.stickCenter : at.buttons[static_cast<size_t>(control - 1)];
}

float TouchLayoutEditor::radiusOf(int control) const {
    if (control == kStick) return layout_.stickRadius;
    if (control < 1 || control >= controlCount()) return 0;
    return layout_.buttons[static_cast<size_t>(control - 1)].radius;
}

float TouchLayoutEditor::standardRadius(int control) const {
    const TouchLayout standard = TouchLayout::standard();
    if (control == kStick) return standard.stickRadius;
    if (control < 1 || control >= controlCount()) return 0;
    // Looked up by action rather than index, so a layout with its buttons in another order still
    // gets the right base size.
    const TouchButtonLayout* b = standard.button(layout_.buttons[static_cast<size_t>(control - 1)].action);
    return b ? b->radius : 0;
}

int TouchLayoutEditor::controlAt(vec2 p) const {
    // No slack here, unlike in a match: neighbours sit close, and the player aims with care.
    const TouchLayout::Placed at = placed();
    const int b = at.buttonAt(layout_, p, 1.0f);
    // Buttons count from 0 but control id 0 is the stick, so button 2 becomes control 3.
    if (b >= 0) return b + 1;
    return glm::length(p - at.stickCenter) <= layout_.stickRadius ? kStick : kNone;
}

// With the rect's corner at pixel 100 and a scale of 2, pixel 300 becomes 100 units. Without a
// rect or a positive scale the input comes back unchanged, which also avoids dividing by zero.
vec2 TouchLayoutEditor::toReference(vec2 pixels) const {
    const UiRect* r = gameObject().getComponent<UiRect>();
    if (!r || r->scale() <= 0) return pixels;
    return (pixels - r->screenRect().min()) / r->scale();
}

ScreenRect TouchLayoutEditor::barRect() const {
    const UiRect* own = gameObject().getComponent<UiRect>();
    if (!keepClear || !own) return {};
    // Both in canvas units; the editor's own rect starts where the layout's reference origin is.
    // The bar and everything above it up to the screen's top edge, where the ad banner runs: a control
    // dropped there would sit under the banner.
    const ScreenRect bar = keepClear->canvasRect();
    // A bar that starts 20 units below the editor's top and is 60 high gives a strip from 0 to 80.
    return {bar.x - own->canvasRect().x, 0, bar.width, bar.y - own->canvasRect().y + bar.height};
}

// An id outside the layout clears the selection, which is how a touch on empty space deselects.
void TouchLayoutEditor::Select(int control) {
    selected_ = control >= 0 && control < controlCount() ? control : kNone;
    showSelection();
}

void TouchLayoutEditor::MoveControl(int control, vec2 center) {
    // A NaN would pass through the rounding and clamping below and reach the stored layout.
    if (control < 0 || control >= controlCount() || !std::isfinite(center.x) || !std::isfinite(center.y)) return;
    const float r = radiusOf(control);
    const ScreenRect frame = placed().frame;
    // Whole numbers: the profile keeps them so, and what is shown is what comes back.
    center = glm::round(center);
    // Bounds round inward so the centre stays whole: for 0 to 400 and a radius of 30.5 the range
    // is 31 to 369. If the control is too big for the frame, the upper bound is raised to the
    // lower one, as std::clamp needs them in order.
    const auto keepOn = [r](float v, float lo, float hi) {
        return std::clamp(v, std::ceil(lo + r), std::max(std::ceil(lo + r), std::floor(hi - r)));
    };
    center.x = keepOn(center.x, frame.x, frame.x + frame.width);
    center.y = keepOn(center.y, frame.y, frame.y + frame.height);
    if (const ScreenRect bar = barRect(); bar.width > 0 && bar.height > 0) {
        // The circle overlaps the strip when the strip's closest point is nearer than the radius.
        // With the strip ending at 80 and a radius of 30.5, the centre moves to 111. This comes
        // after the frame limits, which could otherwise push it back under the bar.
        const vec2 nearest = glm::clamp(center, bar.min(), bar.max());
        if (glm::length(center - nearest) < r) center.y = std::ceil(bar.y + bar.height + r);
    }
    // Hung from the edge it was dropped nearest to, so on every other screen shape it keeps that side.
    const vec2 anchor = TouchLayout::nearestAnchor(center, frame);
    // Reference and anchor belong together: the point is computed for this anchor, so storing one
    // without the other would move the control.
    const vec2 reference = glm::round(layout_.referenceFor(center, anchor, frame));
    if (control == kStick) {
        layout_.stickCenter = reference;
        layout_.stickAnchor = anchor;
    } else {
        TouchButtonLayout& b = layout_.buttons[static_cast<size_t>(control - 1)];
        b.center = reference;
        b.anchor = anchor;
    }
    showHandle(control);
}

// The control must be a valid id, since the button index is not checked here; SetSize returns
// early on kNone.
void TouchLayoutEditor::setRadius(int control, float radius) {
    if (control == kStick)
        layout_.setStickRadius(radius);
    else
        layout_.buttons[static_cast<size_t>(control - 1)].radius = radius;
    MoveControl(control, centerOf(control));  // a bigger control may now reach past an edge
}

void TouchLayoutEditor::SetSize() {
    menus::playClick(buttonAudioSource);
    if (!sizeSlider || selected_ == kNone) return;
    // Snaps to 5% steps: 1.23 / 0.05 is 24.6, which rounds to 25 and gives 1.25.
    const float share = std::round(sizeSlider->value() / kSizeStep) * kSizeStep;
    sizeSlider->setValueWithoutNotify(share);
    // Reads the slider back so the radius matches the value it really holds. A standard radius of
    // 60 at 1.25 becomes 75.
    setRadius(selected_, std::round(standardRadius(selected_) * sizeSlider->value()));
    showSelection();
    save();
}

void TouchLayoutEditor::SetOpacity() {
    menus::playClick(buttonAudioSource);
    if (!opacitySlider) return;
    const float value = std::round(opacitySlider->value() / kOpacityStep) * kOpacityStep;
    opacitySlider->setValueWithoutNotify(value);
    layout_.tint.a = opacitySlider->value();
    // The tint is shared by the controls, so each handle is redrawn, not just the selected one.
    showAll();
    save();
}

void TouchLayoutEditor::ResetLayout() {
    menus::playClick(buttonAudioSource);
    // Must come before Initialization, which loads from the store and would bring the old layout
    // back.
    TouchLayoutStore::reset();
    Initialization();
}

void TouchLayoutEditor::onPointerDown(const PointerEventData& e) {
    if (dragPointer_ >= 0) return;  // one control at a time
    const int control = controlAt(toReference(e.position));
    Select(control);
    if (control == kNone) return;
    dragging_ = control;
    dragPointer_ = e.pointerId;
    // Keeps the control's centre, not the touch point, so a control grabbed near its rim does not
    // jump to the finger.
    dragStart_ = centerOf(control);
}

void TouchLayoutEditor::onDrag(const PointerEventData& e) {
    if (e.pointerId != dragPointer_ || dragging_ == kNone) return;
    // From where the finger landed rather than step by step, so rounding never adds up.
    MoveControl(dragging_, dragStart_ + toReference(e.position) - toReference(e.pressPosition));
}

// Applies the final position once more, as the finger may have moved since the last drag event. A
// tap that leaves the centre where it was writes nothing to the profile.
void TouchLayoutEditor::onPointerUp(const PointerEventData& e) {
    if (e.pointerId != dragPointer_) return;
    if (dragging_ != kNone) {
        MoveControl(dragging_, dragStart_ + toReference(e.position) - toReference(e.pressPosition));
        if (centerOf(dragging_) != dragStart_) save();
    }
    dragging_ = kNone;
    dragPointer_ = -1;
}

void TouchLayoutEditor::save() const { TouchLayoutStore::save(layout_); }

void TouchLayoutEditor::showAll() {
    for (int i = 0; i < static_cast<int>(handles_.size()); ++i) showHandle(i);
    if (opacitySlider) opacitySlider->setValueWithoutNotify(layout_.tint.a);
    if (opacityText) opacityText->text = fmt::format("{}%", static_cast<int>(std::lround(layout_.tint.a * 100)));
    showSelection();
}

void TouchLayoutEditor::showHandle(int control) {
    // The handles were counted from the standard layout and controlCount comes from the loaded
    // one, so both limits are checked.
    if (control < 0 || control >= static_cast<int>(handles_.size()) || control >= controlCount()) return;
    Handle& h = handles_[static_cast<size_t>(control)];
    const float r = radiusOf(control);
    if (h.rect) place(*h.rect, centerOf(control), r);  // where a match on this screen shows it
    const float a = layout_.tint.a;
    // As a match draws them: a dark see-through disc with a light rim.
    const float face = control == kStick ? a * kStickRimAlpha : a;
    // At an opacity of 0.6 a button's face is capped at 0.85 and its rim at 1; the stick, scaled
    // to 0.36 first, gets 0.54 and 0.72.
    if (h.face) h.face->color = Color{0.04f, 0.05f, 0.07f, std::min(0.85f, face * 1.5f)};
    if (h.rim) h.rim->color = Color{1, 1, 1, std::min(1.0f, face * 2.0f)};
    if (h.knob) h.knob->color = Color{1, 1, 1, a};
    // As a match draws them.
    if (h.label) {
        // A radius of 40 gives 16.8, cut to 16; a radius of 60 is held at 22. The size is set
        // before the width is measured, because the width depends on it. A 16-point label 80 wide
        // on a radius of 40 has room for 64, so it shrinks to 12.
        h.label->fontSize = static_cast<int>(std::max(10.0f, std::min(r * 0.42f, 22.0f)));
        // A long word shrinks to stay inside its rim, as in a match.
        if (const float wide = h.label->preferredWidth(); wide > r * 1.6f && wide > 0)
            h.label->fontSize = std::max(8, static_cast<int>(static_cast<float>(h.label->fontSize) * r * 1.6f / wide));
        h.label->color = Color{1, 1, 1, std::min(1.0f, a * 2.2f)};
    }
}

void TouchLayoutEditor::showSelection() {
    for (int i = 0; i < static_cast<int>(handles_.size()); ++i)
        if (handles_[static_cast<size_t>(i)].ring) handles_[static_cast<size_t>(i)].ring->setEnabled(i == selected_);
    const bool any = selected_ != kNone;
    // A radius of 75 against a standard 60 shows as 125%. The floor of 1 prevents a division by
    // zero when the standard layout lacks the button's action.
    const float share = any ? radiusOf(selected_) / std::max(1.0f, standardRadius(selected_)) : 1.0f;
    if (sizeSlider) {
        sizeSlider->interactable = any;
        // Set without notifying, because the change event runs SetSize, which would save and come
        // back here.
        sizeSlider->setValueWithoutNotify(share);
    }
    if (sizeText) sizeText->text = any ? fmt::format("{}%", static_cast<int>(std::lround(share * 100))) : "-";
    if (selectedText) {
        std::string name = nameOf(selected_);
        // Taking unsigned char matters: std::toupper is undefined for negative values other than
        // EOF.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        selectedText->text = any ? name : "Drag a control to move it";
    }
}

}  // namespace zen
