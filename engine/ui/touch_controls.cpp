/*
 * Turns fingers on the screen into stick, look and button input, and draws those controls.
 * TouchLayout holds sizes and positions in reference units; place fits them to a screen and its
 * safe area, and both poll and draw use that result, so the hit areas match the picture. poll
 * gives each new finger one owner that it keeps until it lifts, and leaves pointers it does not
 * claim in the frame for others. The hold counts and tap flags run parallel to the layout's
 * buttons and must be resized with them.
 */
#include "engine/ui/touch_controls.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"

namespace zen {

// Collects the actions bound to a touch button, then ties each control to the corner it is nearest
// to at the reference resolution.
TouchLayout TouchLayout::standard() {
    TouchLayout l;
    for (const ActionBinding& b : InputBindings::current().actions)
        if (b.touch == TouchControl::Button) l.buttons.push_back({b.action, b.touchLabel, b.touchCenter, b.touchRadius});
    const ScreenRect reference{0, 0, l.referenceResolution.x, l.referenceResolution.y};
    for (TouchButtonLayout& b : l.buttons) b.anchor = nearestAnchor(b.center, reference);
    l.stickAnchor = nearestAnchor(l.stickCenter, reference);
    return l;
}

// Each axis gives 0 or 1, so the result is a corner: in a 1000 by 500 frame, (900, 100) gives (1,
// 0). The exact middle goes to 1. The minimum size avoids dividing by zero in an empty frame.
vec2 TouchLayout::nearestAnchor(vec2 p, const ScreenRect& frame) {
    const vec2 size = glm::max(frame.size(), vec2{1e-3f});
    const vec2 t = (p - frame.min()) / size;
    return {t.x < 0.5f ? 0.0f : 1.0f, t.y < 0.5f ? 0.0f : 1.0f};
}

// The inverse of the anchoring in place, before its clamp: turns a position on the placed frame
// back into the reference centre that leads to it.
vec2 TouchLayout::referenceFor(vec2 placed, vec2 anchor, const ScreenRect& frame) const {
    return anchor * referenceResolution + (placed - frame.min() - anchor * frame.size());
}

// Works in reference units throughout; callers multiply by scaleFor to get pixels. A screen
// without area is treated as the reference resolution.
TouchLayout::Placed TouchLayout::place(ivec2 screen, const SafeInsets& in) const {
    const float s = scaleFor(screen);
    const vec2 size = screen.x > 0 && screen.y > 0 ? vec2{screen} / s : referenceResolution;
    Placed p;
    // Insets come in pixels and are divided by the scale. Negative, infinite or NaN values count
    // as 0, so they cannot spread into the positions.
    const auto inset = [s](float v) { return std::isfinite(v) && v > 0 ? v / s : 0.0f; };
    const float left = inset(in.left), top = inset(in.top);
    p.frame = {left, top, std::max(0.0f, size.x - left - inset(in.right)), std::max(0.0f, size.y - top - inset(in.bottom))};
    const auto at = [&p, this](vec2 center, vec2 anchor, float r) {
        // A control keeps its distance to its corner. With a reference width of 1000, a centre at
        // 900 anchored right is 100 from the edge; in a frame from 50 to 1150 it lands at 1050.
        vec2 q = p.frame.min() + anchor * p.frame.size() + (center - anchor * referenceResolution);
        // Pushed back onto the safe area whole; on a screen too small for it, centred.
        for (int axis = 0; axis < 2; ++axis) {
            const float lo = p.frame.min()[axis] + r, hi = p.frame.max()[axis] - r;
            q[axis] = lo > hi ? (p.frame.min()[axis] + p.frame.max()[axis]) * 0.5f : std::clamp(q[axis], lo, hi);
        }
        return q;
    };
    p.stickCenter = at(stickCenter, stickAnchor, stickRadius);
    p.buttons.reserve(buttons.size());
    for (const TouchButtonLayout& b : buttons) p.buttons.push_back(at(b.center, b.anchor, b.radius));
    // Unlike the controls, the look area stretches with the frame on each axis.
    const vec2 share = p.frame.size() / referenceResolution;
    p.lookArea = {p.frame.x + lookArea.x * share.x, p.frame.y + lookArea.y * share.y, lookArea.width * share.x,
                  lookArea.height * share.y};
    return p;
}

// Tests the placed centres, not those of the layout. Where enlarged circles overlap, the nearest
// centre wins: with radius 60 and slack 1.25, a touch counts up to 75 away. Returns -1 for none.
int TouchLayout::Placed::buttonAt(const TouchLayout& layout, vec2 p, float slack) const {
    int best = -1;
    float bestDistance = 1e30f;
    for (size_t i = 0; i < layout.buttons.size() && i < buttons.size(); ++i) {
        const float d = glm::length(p - buttons[i]);
        if (d <= layout.buttons[i].radius * slack && d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// Starts from the shared touch flag, so controls made after a touch elsewhere can show at once.
TouchControlsDevice::TouchControlsDevice(World& world, TouchLayout layout)
    : world_(world), layout_(std::move(layout)) {
    touchSeen_ = world_.input().touchInUse();
    holdCount_.assign(layout_.buttons.size(), 0);
    tappedThisFrame_.assign(layout_.buttons.size(), false);
}

bool TouchControlsDevice::shown() const {
    switch (visibility) {
        case Visibility::Always: return true;
        case Visibility::Never: return false;
        case Visibility::Auto: return touchSeen_;
    }
    return false;
}

ivec2 TouchControlsDevice::screen() const { return world_.app().screenSize(); }

// Worked out on each call, so a new screen size or inset takes effect at the next poll.
TouchLayout::Placed TouchControlsDevice::placed() const {
    return layout_.place(screen(), world_.app().safeAreaInsets());
}

// The geometric mean of the width and height ratios: twice the width at the same height gives
// about 1.41, not 2. An empty screen gives 1, which keeps the logarithm and later divisions valid.
float TouchLayout::scaleFor(ivec2 screen) const {
    if (screen.x <= 0 || screen.y <= 0) return 1;
    const float logW = std::log2(static_cast<float>(screen.x) / referenceResolution.x);
    const float logH = std::log2(static_cast<float>(screen.y) / referenceResolution.y);
    return std::exp2((logW + logH) * 0.5f);
}

// Works on the unplaced reference centres, so p must be in the same space.
int TouchLayout::buttonAt(vec2 p, float slack) const {
    int best = -1;
    float bestDistance = 1e30f;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& b = buttons[i];
        const float d = glm::length(p - b.center);
        // A little slack around each button: thumbs are not precise.
        if (d <= b.radius * slack && d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// Keeps the grab area in proportion: with radius 110 and grab radius 190, a new radius of 55 gives
// 95. The fixed ratio is for a current radius of 0, which has no proportion to keep.
void TouchLayout::setStickRadius(float radius) {
    const float grabRatio = stickRadius > 0 ? stickGrabRadius / stickRadius : 190.0f / 110.0f;
    stickRadius = radius;
    stickGrabRadius = radius * grabRatio;
}

// The pointer leads into buttons, so adding or removing buttons can invalidate it.
TouchButtonLayout* TouchLayout::button(ActionId action) {
    for (auto& b : buttons)
        if (b.action == action) return &b;
    return nullptr;
}

const TouchButtonLayout* TouchLayout::button(ActionId action) const {
    for (const auto& b : buttons)
        if (b.action == action) return &b;
    return nullptr;
}

// Fingers hold indices into the old buttons, so every hold is dropped. One still on the screen is
// then unknown to poll, and its later events are passed on. Latches stay, since they go by action.
void TouchControlsDevice::setLayout(TouchLayout layout) {
    layout_ = std::move(layout);
    fingers_.clear();
    stick_ = vec2{0};
    stickFinger_ = -1;
    holdCount_.assign(layout_.buttons.size(), 0);
    tappedThisFrame_.assign(layout_.buttons.size(), false);
}

// Several buttons may share an action; one that is down is enough. Latched actions do not count
// here.
bool TouchControlsDevice::held(ActionId action) const {
    for (size_t i = 0; i < layout_.buttons.size(); ++i)
        if (layout_.buttons[i].action == action && (holdCount_[i] > 0 || tappedThisFrame_[i])) return true;
    return false;
}

// An action is stored once however often it is switched on, so a single off clears it.
void TouchControlsDevice::setLatched(ActionId action, bool on) {
    const auto it = std::find(latched_.begin(), latched_.end(), action);
    if (on && it == latched_.end()) latched_.push_back(action);
    if (!on && it != latched_.end()) latched_.erase(it);
}

bool TouchControlsDevice::latched(ActionId action) const {
    return std::find(latched_.begin(), latched_.end(), action) != latched_.end();
}

// Ages the state of the last frame, sorts each pointer event to its owner, then applies the stick
// and the held buttons once for the whole frame.
void TouchControlsDevice::poll(InputFrame& frame, float) {
    // The old indices no longer hold. Fingers on buttons keep their owner but lose the button, so
    // they stay claimed without holding anything down.
    if (holdCount_.size() != layout_.buttons.size()) {  // the layout was rearranged
        holdCount_.assign(layout_.buttons.size(), 0);
        tappedThisFrame_.assign(layout_.buttons.size(), false);
        for (auto& [id, f] : fingers_)
            if (f.owner == Owner::Button) f.button = -1;
    }
    std::fill(tappedThisFrame_.begin(), tappedThisFrame_.end(), false);
    // Fingers on the menus or on the cards of this scene count too: a match started by a tap shows the
    // controls before the first touch in play.
    touchSeen_ = world_.input().touchInUse();
    // fresh is cleared for fingers from earlier polls, so it marks only those that land in this
    // one.
    for (auto& [id, f] : fingers_) f.fresh = false;
    const float s = layout_.scaleFor(screen());
    const TouchLayout::Placed at = placed();
    const UiSystem* ui = world_.system<UiSystem>();
    const bool active = visibility != Visibility::Never;
    const InputBindings& table = InputBindings::current();
    const ActionBinding* const move = table.forTouch(TouchControl::Stick);
    const ActionBinding* const look = table.forTouch(TouchControl::LookArea);
    const auto actionOf = [&table, this](int button) { return table.find(layout_.buttons[static_cast<size_t>(button)].action); };
    // In Auto a key press hides the controls, but a finger event further down shows them again in
    // the same poll.
    if (visibility == Visibility::Auto && frame.keys.any()) touchSeen_ = false;

    std::vector<PointerEvent> passOn;
    passOn.reserve(frame.pointers.size());
    for (const PointerEvent& e : frame.pointers) {
        const bool finger = e.id >= 100;
        if (finger) touchSeen_ = true;
        const vec2 ref = e.position / s;
        auto it = fingers_.find(e.id);
        if (e.phase == PointerEvent::Phase::Down && active && finger && it == fingers_.end()) {
            // The order decides who gets the finger: a button, then a UI control, then a free
            // stick, then the look area. A button therefore wins over a UI control beneath it.
            const int b = at.buttonAt(layout_, ref);
            Finger f{Owner::Look, -1, ref};
            if (b >= 0) {
                f.owner = Owner::Button;
                f.button = b;
                ++holdCount_[static_cast<size_t>(b)];
                // press is called once, on landing; hold follows at the end of every poll while
                // the button is down.
                if (const ActionBinding* action = actionOf(b)) presser_.press(*action, frame);
            } else if (ui && ui->blocksPointer(e.position)) {
                passOn.push_back(e);  // a UI control under the finger: the UI's
                // The finger is not recorded, so its later moves and its lift are passed on too.
                continue;
            } else if (stickFinger_ < 0 && at.stickHolds(layout_, ref)) {
                // One finger at a time has the stick; a second one there can only become a look
                // finger, if the look area covers the spot.
                f.owner = Owner::Stick;
                stickFinger_ = e.id;
            } else if (!at.lookArea.contains(ref)) {
                passOn.push_back(e);
                continue;
            }
            fingers_[e.id] = f;
            it = fingers_.find(e.id);
        } else if (it == fingers_.end()) {
            passOn.push_back(e);
            continue;
        }
        Finger& f = it->second;
        // Zero for a finger that has just landed, because last starts at its own position.
        const vec2 delta = ref - f.last;
        f.last = ref;
        switch (f.owner) {
            case Owner::Stick: {
                // The offset from the centre as a share of the radius: with radius 110, 55 to the
                // right gives 0.5 and 220 is cut to 1. The direction is kept, and a length inside
                // the dead zone counts as no push.
                vec2 v = (ref - at.stickCenter) / std::max(1.0f, layout_.stickRadius);
                const float len = glm::length(v);
                if (len > 1) v /= len;
                if (len < layout_.stickDeadZone) v = vec2{0};
                stick_ = v;
                break;
            }
            // The drag is measured in reference units, so it does not depend on the pixel density.
            // Its y is negated because screen y grows downwards.
            case Owner::Look:
            case Owner::Button:
                // The fire and aim buttons turn the view too while held and dragged, as shooters on
                // phones do: the thumb that shoots also steers.
                if (e.phase == PointerEvent::Phase::Move && look &&
                    (f.owner == Owner::Look || (f.button >= 0 && actionOf(f.button) && actionOf(f.button)->output.dragTurns)))
                    ActionPresser::axes(look->output, {delta.x * layout_.lookSpeed, -(delta.y * layout_.lookSpeed)}, frame);
                break;
        }
        if (e.phase == PointerEvent::Phase::Up) {
            if (f.owner == Owner::Stick) {
                stick_ = vec2{0};
                stickFinger_ = -1;
            }
            if (f.owner == Owner::Button && f.button >= 0) {
                // A count rather than a flag, so a button under two fingers stays down until both
                // have lifted.
                auto& count = holdCount_[static_cast<size_t>(f.button)];
                count = std::max(0, count - 1);
                // Lifted in the same frame it landed: still counts as pressed for this frame.
                if (count == 0 && f.fresh) tappedThisFrame_[static_cast<size_t>(f.button)] = true;
            }
            fingers_.erase(it);
        }
    }
    // Replaced only after the loop, which reads the old list.
    frame.pointers = std::move(passOn);

    // Outside the event loop, since a thumb resting on the stick may send no events and must still
    // push every frame.
    if (stick_ != vec2{0} && move) ActionPresser::axes(move->output, {stick_.x, -stick_.y}, frame);  // screen y grows downwards
    for (size_t i = 0; i < layout_.buttons.size(); ++i)
        if (holdCount_[i] > 0 || tappedThisFrame_[i])
            if (const ActionBinding* action = actionOf(static_cast<int>(i))) ActionPresser::hold(action->output, frame);
    // Written back for the next poll, which starts from this flag, and for controls made later.
    world_.input().setTouchInUse(touchSeen_);
}

namespace {
void circle(UiDrawList& list, vec2 c, float r, const Color& color) {
    std::vector<vec2> pts;
    const int segments = 32;
    pts.reserve(segments);
    for (int i = 0; i < segments; ++i) {
        const float a = static_cast<float>(i) / segments * 2 * math::pi;
        pts.push_back(c + vec2{std::cos(a), std::sin(a)} * r);
    }
    list.addTriangleFan(pts, color);
}

// A band `width` wide just inside a circle's edge.
void ring(UiDrawList& list, vec2 c, float r, float width, const Color& color) {
    // Forty quads of 9 degrees each. The end angle of one is the start angle of the next, so the
    // band closes without gaps.
    const int segments = 40;
    const vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < segments; ++i) {
        const float a0 = static_cast<float>(i) / segments * 2 * math::pi;
        const float a1 = static_cast<float>(i + 1) / segments * 2 * math::pi;
        const vec2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
        const vec2 q[4] = {c + d0 * r, c + d1 * r, c + d1 * (r - width), c + d0 * (r - width)};
        list.addQuad(q, uv, color, nullptr);
    }
}

// A control: a dark see-through disc with a light rim, so it reads over a pale wall as over the night.
void control(UiDrawList& list, vec2 c, float r, float scale, float opacity, bool down) {
    // Pressing raises the opacity of both parts up to a cap: opacity 0.3 gives a disc of 0.45 and
    // a rim of 0.6 at rest, 0.72 and 0.84 when down.
    circle(list, c, r, Color{0.04f, 0.05f, 0.07f, std::min(0.85f, opacity * (down ? 2.4f : 1.5f))});
    ring(list, c, r, std::max(1.5f, 3.0f * scale), Color{1, 1, 1, std::min(1.0f, opacity * (down ? 2.8f : 2.0f))});
}
}  // namespace

// Changes no state, so it shows the stick and holds as poll left them. Places the layout for the
// screen it is given and multiplies by the scale to get pixels.
void TouchControlsDevice::draw(UiDrawList& list, TextRenderer& text, ivec2 screen) const {
    if (!shown()) return;
    const float s = layout_.scaleFor(screen);
    const TouchLayout::Placed at = layout_.place(screen, world_.app().safeAreaInsets());
    const Color base = layout_.tint;
    control(list, at.stickCenter * s, layout_.stickRadius * s, s, base.a * 0.7f, false);
    // stick_ is at most 1 long, so the knob's centre stays within the stick's radius.
    circle(list, (at.stickCenter + stick_ * layout_.stickRadius) * s, layout_.stickRadius * 0.42f * s,
           base * Color(1, 1, 1, stickFinger_ >= 0 ? 1.6f : 1.0f));
    for (size_t i = 0; i < layout_.buttons.size(); ++i) {
        const auto& b = layout_.buttons[i];
        const vec2 c = at.buttons[i];
        // A latched action looks pressed without a finger on it.
        const bool down = holdCount_[i] > 0 || latched(b.action);
        control(list, c * s, b.radius * s, s, base.a, down);
        TextStyle style;
        // Radius 60 would give 25.2, which the cap brings to 22 before scaling. The floor of 10
        // applies after scaling, to keep labels readable on small screens.
        style.pixelSize = std::max(10.0f, std::min(b.radius * 0.42f, 22.0f) * s);
        style.bold = true;
        style.alignment = TextAnchor::MiddleCenter;
        style.wrap = false;
        // A long word shrinks to stay inside its rim.
        const float room = b.radius * 1.6f * s, wide = text.measure(b.label, style).x;
        // Radius 60 at scale 1 leaves room for 96; a label 120 wide at size 22 shrinks to 17.6.
        if (wide > room && wide > 0) style.pixelSize = std::max(8.0f, style.pixelSize * room / wide);
        const ScreenRect r{(c.x - b.radius) * s, (c.y - b.radius) * s, b.radius * 2 * s, b.radius * 2 * s};
        text.draw(list, b.label, r, style, Color{1, 1, 1, std::min(1.0f, base.a * 2.2f)});
    }
}

// The device is made on the first enable and kept. layout is read only then, while visibility is
// copied each time.
void TouchControls::onEnable() {
    if (!device_) device_ = std::make_shared<TouchControlsDevice>(world(), layout);
    device_->visibility = visibility;
    world().input().addDevice(device_);
    world().ensureSystem<UiSystem>().addOverlay(this);
}

// device_ is kept for the next enable. The UI system is only looked up here, so disabling does not
// create one.
void TouchControls::onDisable() {
    if (device_) world().input().removeDevice(device_.get());
    if (auto* ui = world().system<UiSystem>()) ui->removeOverlay(this);
}

void TouchControls::drawOverlay(UiDrawList& list, TextRenderer& text, ivec2 screen) {
    if (device_) device_->draw(list, text, screen);
}

}  // namespace zen
