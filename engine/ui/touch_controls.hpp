#pragma once
// On-screen controls for touch play: a movement stick bottom left, a look area on the right half and
// round buttons, feeding the same axes, buttons and keys as keyboard, mouse and gamepad. Fingers that land
// on a control belong to it until they lift; fingers on UI controls are left to the UI.
//
// The layout is data in reference-resolution units (1280x720, origin top left), scaled like a canvas.
// Each control hangs from an edge or a corner (its anchor, the nearest one in the standard layout) and
// keeps its distance from there on any screen, inside the device's safe area: on a 21:9 phone the two
// thumbs' controls stay at the two sides and the extra width is air in the middle. A control that would
// still reach past the safe area (a small tablet, a big custom size) is pushed back onto it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/input/bindings.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/services.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_system.hpp"

namespace zen {

// A round button doing one of the game's actions (what it does is the binding table's line for it).
struct TouchButtonLayout {
    ActionId action;
    std::string label;
    vec2 center{0};     // on the 1280x720 reference screen
    float radius = 50;
    vec2 anchor{0, 0};  // per axis 0 (left, top), 0.5 (middle) or 1 (right, bottom)
};

struct TouchLayout {
    vec2 referenceResolution{1280, 720};
    vec2 stickCenter{190, 530};
    vec2 stickAnchor{0, 1};
    float stickRadius = 110;      // full deflection at this distance
    float stickGrabRadius = 190;  // a finger landing this close takes the stick
    float stickDeadZone = 0.08f;
    ScreenRect lookArea{640, 0, 640, 720};
    float lookSpeed = 0.15f;      // "Mouse X"/"Mouse Y" units per reference unit dragged
    std::vector<TouchButtonLayout> buttons;
    Color tint{1, 1, 1, 0.35f};   // its alpha is the controls' opacity

    // The default layout: the stick and look area above, and a button for each action the binding table
    // gives a touch button, at its place.
    static TouchLayout standard();

    // Where the controls sit on one screen, in reference units of that screen (pixels / scaleFor).
    struct Placed {
        ScreenRect frame;  // the safe area
        vec2 stickCenter{0};
        std::vector<vec2> buttons;  // in the order of `buttons`
        ScreenRect lookArea;
        int buttonAt(const TouchLayout& layout, vec2 p, float slack = 1.15f) const;
        bool stickHolds(const TouchLayout& layout, vec2 p) const {
            return glm::length(p - stickCenter) <= layout.stickGrabRadius;
        }
    };
    Placed place(ivec2 screen, const SafeInsets& insets) const;
    // The reference point of a control that sits at `placed` on a screen whose safe area is `frame`,
    // hung from `anchor`: the inverse of place() (before its push back onto the screen).
    vec2 referenceFor(vec2 placed, vec2 anchor, const ScreenRect& frame) const;
    // The edge or corner nearest to a point of `frame`, as an anchor.
    static vec2 nearestAnchor(vec2 p, const ScreenRect& frame);

    // Reference units to pixels on a screen: the geometric mean of the width and height ratios, the way
    // a canvas that matches both halfway scales.
    float scaleFor(ivec2 screen) const;
    // The button whose circle, with `slack` times its radius, holds `p` (reference units); the nearest
    // one wins where two overlap. -1 for none.
    int buttonAt(vec2 p, float slack = 1.15f) const;
    bool stickHolds(vec2 p) const { return glm::length(p - stickCenter) <= stickGrabRadius; }
    // Resizes the stick; a finger may land as much farther out as before.
    void setStickRadius(float radius);
    TouchButtonLayout* button(ActionId action);
    const TouchButtonLayout* button(ActionId action) const;
};

// The device half: claims fingers and turns them into input. Poll it after the devices that report
// fingers (it reads their pointer events from the frame and removes the ones it takes).
class TouchControlsDevice final : public InputDevice {
public:
    enum class Visibility { Auto, Always, Never };

    TouchControlsDevice(World& world, TouchLayout layout);

    TouchLayout& layout() { return layout_; }
    Visibility visibility = Visibility::Auto;
    // Shown: in Auto mode from the first touch (in this match or before it) until a key is pressed.
    bool shown() const;
    // Where the controls sit on the world's screen now.
    TouchLayout::Placed placed() const;

    void poll(InputFrame& frame, float unscaledDt) override;
    void draw(UiDrawList& list, TextRenderer& text, ivec2 screen) const;
    // Replaces the layout; fingers down on the old one are let go, so nothing stays held.
    void setLayout(TouchLayout layout);

    vec2 stickValue() const { return stick_; }
    bool held(ActionId action) const;
    // Draws a button as pressed while no finger holds it: the game says what it has switched on (a
    // toggled aim).
    void setLatched(ActionId action, bool on);
    bool latched(ActionId action) const;

private:
    enum class Owner { Stick, Look, Button };
    struct Finger {
        Owner owner;
        int button = -1;
        vec2 last{0};
        bool fresh = true;  // landed during this poll
    };
    ivec2 screen() const;

    World& world_;
    TouchLayout layout_;
    std::unordered_map<int, Finger> fingers_;
    std::vector<int> holdCount_;       // fingers on each button
    std::vector<bool> tappedThisFrame_;  // pressed and lifted between two polls
    vec2 stick_{0};
    int stickFinger_ = -1;
    bool touchSeen_ = false;
    ActionPresser presser_;
    std::vector<ActionId> latched_;
};

// Shows the touch controls in a scene: add it to an object of a gameplay scene.
class TouchControls : public Component, public UiOverlay {
public:
    TouchLayout layout = TouchLayout::standard();
    TouchControlsDevice::Visibility visibility = TouchControlsDevice::Visibility::Auto;

    TouchControlsDevice* device() const { return device_.get(); }
    void drawOverlay(UiDrawList& list, TextRenderer& text, ivec2 screen) override;

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    std::shared_ptr<TouchControlsDevice> device_;
};

}  // namespace zen
