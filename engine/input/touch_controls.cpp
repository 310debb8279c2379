/*
 * Turns fingers into stick movement, view turns and key or button presses, and draws the controls
 * they land on. A poll offers a newly landed finger to the buttons, the UI, the stick and the look
 * area, in that order, and leaves unclaimed events in the frame. Finger ownership, hold counts and
 * stick deflection persist between polls, so a resting finger that sends no events keeps acting.
 * Positions are divided by the layout's scale on input and multiplied by it when drawing, so both
 * work in the same reference units.
 */
#include "engine/input/touch_controls.hpp"

#include <cmath>

#include "engine/core/world.hpp"

namespace zen {

TouchLayout TouchLayout::standard() {
    TouchLayout l;
    // A button's place in this list is its index in the device's hold counts. The stick and look
    // area keep their field defaults.
    l.buttons = {
        {TouchAction::Fire, "FIRE", {1140, 520}, 78},
        {TouchAction::Jump, "JUMP", {1010, 640}, 52},
        {TouchAction::Crouch, "CROUCH", {1200, 380}, 46},
        {TouchAction::Reload, "RELOAD", {1010, 430}, 46},
        {TouchAction::Knife, "KNIFE", {880, 645}, 42},
        {TouchAction::Grenade, "NADE", {1200, 270}, 42},
        {TouchAction::SwitchWeapon, "SWAP", {1090, 320}, 42},
        {TouchAction::Use, "USE", {880, 530}, 42},
        {TouchAction::Pause, "II", {1225, 55}, 34},
    };
    return l;
}

TouchControlsDevice::TouchControlsDevice(World& world, TouchLayout layout)
    : world_(world), layout_(std::move(layout)) {
    // Sized from the member, since the parameter has already been moved from.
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

float TouchLayout::scaleFor(ivec2 screen) const {
    // A screen without area would put zero or a negative number into the logarithm; 1 also keeps
    // poll's division by the scale valid.
    if (screen.x <= 0 || screen.y <= 0) return 1;
    const float logW = std::log2(static_cast<float>(screen.x) / referenceResolution.x);
    const float logH = std::log2(static_cast<float>(screen.y) / referenceResolution.y);
    // Averaging logarithms gives the geometric mean: 2560x720 has ratios 2 and 1, so logs 1 and 0,
    // and scales by about 1.41.
    return std::exp2((logW + logH) * 0.5f);
}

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

void TouchLayout::setStickRadius(float radius) {
    // Keeps the grab zone in proportion: going from 110 to 55 shrinks a grab radius of 190 to 95.
    // A radius of 0 has no ratio to keep, so the default one is used.
    const float grabRatio = stickRadius > 0 ? stickGrabRadius / stickRadius : 190.0f / 110.0f;
    stickRadius = radius;
    stickGrabRadius = radius * grabRatio;
}

// The first button with the action, or null. The pointer goes into the vector, so adding or
// removing buttons can invalidate it.
TouchButtonLayout* TouchLayout::button(TouchAction action) {
    for (auto& b : buttons)
        if (b.action == action) return &b;
    return nullptr;
}

const TouchButtonLayout* TouchLayout::button(TouchAction action) const {
    for (const auto& b : buttons)
        if (b.action == action) return &b;
    return nullptr;
}

void TouchControlsDevice::setLayout(TouchLayout layout) {
    layout_ = std::move(layout);
    // Forgotten fingers have no owner any more, so their later moves and lifts pass on as
    // unclaimed events.
    fingers_.clear();
    stick_ = vec2{0};
    stickFinger_ = -1;
    holdCount_.assign(layout_.buttons.size(), 0);
    tappedThisFrame_.assign(layout_.buttons.size(), false);
}

bool TouchControlsDevice::held(TouchAction action) const {
    for (size_t i = 0; i < layout_.buttons.size(); ++i)
        if (layout_.buttons[i].action == action && (holdCount_[i] > 0 || tappedThisFrame_[i])) return true;
    return false;
}

void TouchControlsDevice::pressAction(TouchAction a, InputFrame& frame) {
    auto key = [&](Key k) { frame.keys[static_cast<size_t>(k)] = true; };
    switch (a) {
        case TouchAction::Fire: frame.buttons["Fire1"] = true; break;
        case TouchAction::Jump: key(Key::Space); frame.buttons["Jump"] = true; break;
        case TouchAction::Reload: key(Key::R); break;
        case TouchAction::Crouch: key(Key::C); break;
        case TouchAction::Knife: key(Key::F); break;
        case TouchAction::Grenade: key(Key::G); break;
        case TouchAction::Use: key(Key::E); break;
        case TouchAction::Pause: key(Key::Escape); break;
        case TouchAction::SwitchWeapon: break;  // a tap, handled when the finger lands
    }
}

void TouchControlsDevice::poll(InputFrame& frame, float) {
    // Callers can edit the buttons through layout(), and the arrays below are indexed by button,
    // so they must match in size before use. Fingers already on a button keep their claim but get
    // index -1, which presses nothing and skips the count when they lift.
    if (holdCount_.size() != layout_.buttons.size()) {  // the layout was rearranged
        holdCount_.assign(layout_.buttons.size(), 0);
        tappedThisFrame_.assign(layout_.buttons.size(), false);
        for (auto& [id, f] : fingers_)
            if (f.owner == Owner::Button) f.button = -1;
    }
    std::fill(tappedThisFrame_.begin(), tappedThisFrame_.end(), false);
    for (auto& [id, f] : fingers_) f.fresh = false;
    const ivec2 screen = world_.app().screenSize();
    const float s = layout_.scaleFor(screen);
    const UiSystem* ui = world_.system<UiSystem>();
    const bool active = visibility != Visibility::Never;
    // Must come before this poll writes its own keys, or a tap on a control would count as a key
    // press and hide the controls.
    if (visibility == Visibility::Auto && frame.keys.any()) touchSeen_ = false;

    std::vector<PointerEvent> passOn;
    passOn.reserve(frame.pointers.size());
    for (const PointerEvent& e : frame.pointers) {
        const bool finger = e.id >= 100;
        if (finger) touchSeen_ = true;
        const vec2 ref = e.position / s;
        auto it = fingers_.find(e.id);
        // A repeated Down from a finger already tracked skips this branch, so it can't raise a
        // hold count twice.
        if (e.phase == PointerEvent::Phase::Down && active && finger && it == fingers_.end()) {
            const int b = layout_.buttonAt(ref);
            Finger f{Owner::Look, -1, ref};
            if (b >= 0) {
                f.owner = Owner::Button;
                f.button = b;
                ++holdCount_[static_cast<size_t>(b)];
                if (layout_.buttons[static_cast<size_t>(b)].action == TouchAction::SwitchWeapon) {
                    // Pressed just for the frame of the landing, however long the finger stays.
                    // Taps alternate, starting with Alpha2.
                    frame.keys[static_cast<size_t>(nextWeaponIsSecond_ ? Key::Alpha2 : Key::Alpha1)] = true;
                    nextWeaponIsSecond_ = !nextWeaponIsSecond_;
                }
            } else if (ui && ui->blocksPointer(e.position)) {
                // The finger isn't recorded, so its later events find no owner and follow this one
                // to the UI.
                passOn.push_back(e);  // a UI control under the finger: the UI's
                continue;
            } else if (stickFinger_ < 0 && layout_.stickHolds(ref)) {
                f.owner = Owner::Stick;
                stickFinger_ = e.id;
            } else if (!layout_.lookArea.contains(ref)) {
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
        // Zero for a finger that has just landed, as its last position was set to this one.
        const vec2 delta = ref - f.last;
        f.last = ref;
        switch (f.owner) {
            case Owner::Stick: {
                // Landing on the stick deflects it at once: 55 units right of the center at radius
                // 110 gives 0.5, and anything beyond 110 is cut to length 1. The floor of 1 avoids
                // dividing by a zero radius.
                vec2 v = (ref - layout_.stickCenter) / std::max(1.0f, layout_.stickRadius);
                const float len = glm::length(v);
                if (len > 1) v /= len;
                // Inside the dead zone the stick reads zero; outside it the value isn't rescaled,
                // so it starts at the zone's edge value.
                if (len < layout_.stickDeadZone) v = vec2{0};
                stick_ = v;
                break;
            }
            case Owner::Look:
            case Owner::Button:
                // The fire button aims too while it is held and dragged, as shooters on phones do.
                if (e.phase == PointerEvent::Phase::Move &&
                    (f.owner == Owner::Look ||
                     (f.button >= 0 && layout_.buttons[static_cast<size_t>(f.button)].action == TouchAction::Fire))) {
                    frame.deltaAxes["Mouse X"] += delta.x * layout_.lookSpeed;
                    // Screen y grows downwards, so dragging up raises "Mouse Y". At the default
                    // speed a drag of 100 units turns by 15.
                    frame.deltaAxes["Mouse Y"] -= delta.y * layout_.lookSpeed;
                }
                break;
        }
        if (e.phase == PointerEvent::Phase::Up) {
            if (f.owner == Owner::Stick) {
                stick_ = vec2{0};
                stickFinger_ = -1;
            }
            if (f.owner == Owner::Button && f.button >= 0) {
                auto& count = holdCount_[static_cast<size_t>(f.button)];
                count = std::max(0, count - 1);
                // Lifted in the same frame it landed: still counts as pressed for this frame.
                if (count == 0 && f.fresh) tappedThisFrame_[static_cast<size_t>(f.button)] = true;
            }
            // Comes last, because f refers to the entry being erased.
            fingers_.erase(it);
        }
    }
    // Whoever reads the frame after this device sees just the events it didn't claim.
    frame.pointers = std::move(passOn);

    if (stick_ != vec2{0}) {
        frame.analogAxes["Horizontal"] += stick_.x;
        frame.analogAxes["Vertical"] -= stick_.y;  // screen y grows downwards
    }
    // Runs after all events, so a button pressed by two fingers stays down until both lift.
    for (size_t i = 0; i < layout_.buttons.size(); ++i)
        if (holdCount_[i] > 0 || tappedThisFrame_[i]) pressAction(layout_.buttons[i].action, frame);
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
}  // namespace

void TouchControlsDevice::draw(UiDrawList& list, TextRenderer& text, ivec2 screen) const {
    if (!shown()) return;
    const float s = layout_.scaleFor(screen);
    const Color base = layout_.tint;
    // Drawn at the deflection radius, not the larger radius within which a finger takes the stick.
    circle(list, layout_.stickCenter * s, layout_.stickRadius * s, base * Color(1, 1, 1, 0.6f));
    circle(list, (layout_.stickCenter + stick_ * layout_.stickRadius) * s, layout_.stickRadius * 0.42f * s,
           base * Color(1, 1, 1, stickFinger_ >= 0 ? 1.6f : 1.0f));
    for (size_t i = 0; i < layout_.buttons.size(); ++i) {
        const auto& b = layout_.buttons[i];
        const bool down = holdCount_[i] > 0;
        circle(list, b.center * s, b.radius * s, base * Color(1, 1, 1, down ? 1.7f : 1.0f));
        TextStyle style;
        // Text follows the button's size up to 22 units, then the screen's scale, and never drops
        // below 10 pixels: radius 78 gives 22, radius 34 about 14.3.
        style.pixelSize = std::max(10.0f, std::min(b.radius * 0.42f, 22.0f) * s);
        style.bold = true;
        style.alignment = TextAnchor::MiddleCenter;
        style.wrap = false;
        const ScreenRect r{(b.center.x - b.radius) * s, (b.center.y - b.radius) * s, b.radius * 2 * s,
                           b.radius * 2 * s};
        // Labels are more opaque than their circles: a tint alpha of 0.35 gives 0.77, capped at 1.
        text.draw(list, b.label, r, style, Color{1, 1, 1, std::min(1.0f, base.a * 2.2f)});
    }
}

void TouchControls::onEnable() {
    // The device is made once with a copy of the layout and survives disabling; later layout
    // changes must go through the device. Visibility is copied again at each enable.
    if (!device_) device_ = std::make_shared<TouchControlsDevice>(world(), layout);
    device_->visibility = visibility;
    world().input().addDevice(device_);
    world().ensureSystem<UiSystem>().addOverlay(this);
}

void TouchControls::onDisable() {
    if (device_) world().input().removeDevice(device_.get());
    // Looks the UI system up without creating it, as it may be absent by now.
    if (auto* ui = world().system<UiSystem>()) ui->removeOverlay(this);
}

void TouchControls::drawOverlay(UiDrawList& list, TextRenderer& text, ivec2 screen) {
    if (device_) device_->draw(list, text, screen);
}

}  // namespace zen
