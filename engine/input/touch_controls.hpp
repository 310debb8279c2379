#pragma once
// On-screen controls for touch play: a movement stick bottom left, a look area on the right half and
// round buttons, feeding the same axes, buttons and keys as keyboard, mouse and gamepad. Fingers that land
// on a control belong to it until they lift; fingers on UI controls are left to the UI.
//
// The layout is data in reference-resolution units (1280x720, origin top left), scaled like a canvas.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/ui_system.hpp"

namespace zen {

enum class TouchAction { Fire, Jump, Reload, Crouch, Knife, Grenade, SwitchWeapon, Use, Pause };

struct TouchButtonLayout {
    TouchAction action = TouchAction::Fire;
    std::string label;
    vec2 center{0};
    float radius = 50;
};

struct TouchLayout {
    vec2 referenceResolution{1280, 720};
    vec2 stickCenter{190, 530};
    float stickRadius = 110;      // full deflection at this distance
    float stickGrabRadius = 190;  // a finger landing this close takes the stick
    float stickDeadZone = 0.08f;
    ScreenRect lookArea{640, 0, 640, 720};
    float lookSpeed = 0.15f;      // "Mouse X"/"Mouse Y" units per reference unit dragged
    std::vector<TouchButtonLayout> buttons;
    Color tint{1, 1, 1, 0.35f};   // its alpha is the controls' opacity

    static TouchLayout standard();

    // Reference units to pixels on a screen: the geometric mean of the width and height ratios, the way
    // a canvas that matches both halfway scales.
    float scaleFor(ivec2 screen) const;
    // The button whose circle, with `slack` times its radius, holds `p` (reference units); the nearest
    // one wins where two overlap. -1 for none.
    int buttonAt(vec2 p, float slack = 1.15f) const;
    bool stickHolds(vec2 p) const { return glm::length(p - stickCenter) <= stickGrabRadius; }
    // Resizes the stick; a finger may land as much farther out as before.
    void setStickRadius(float radius);
    TouchButtonLayout* button(TouchAction action);
    const TouchButtonLayout* button(TouchAction action) const;
};

// The device half: claims fingers and turns them into input. Poll it after the devices that report
// fingers (it reads their pointer events from the frame and removes the ones it takes).
class TouchControlsDevice final : public InputDevice {
public:
    enum class Visibility { Auto, Always, Never };

    TouchControlsDevice(World& world, TouchLayout layout);

    TouchLayout& layout() { return layout_; }
    Visibility visibility = Visibility::Auto;
    // Shown: in Auto mode from the first touch until a key is pressed.
    bool shown() const;

    void poll(InputFrame& frame, float unscaledDt) override;
    void draw(UiDrawList& list, TextRenderer& text, ivec2 screen) const;
    // Replaces the layout; fingers down on the old one are let go, so nothing stays held.
    void setLayout(TouchLayout layout);

    vec2 stickValue() const { return stick_; }
    bool held(TouchAction action) const;

private:
    enum class Owner { Stick, Look, Button };
    struct Finger {
        Owner owner;
        int button = -1;
        vec2 last{0};
        bool fresh = true;  // landed during this poll
    };
    void pressAction(TouchAction a, InputFrame& frame);

    World& world_;
    TouchLayout layout_;
    std::unordered_map<int, Finger> fingers_;
    std::vector<int> holdCount_;       // fingers on each button
    std::vector<bool> tappedThisFrame_;  // pressed and lifted between two polls
    vec2 stick_{0};
    int stickFinger_ = -1;
    bool touchSeen_ = false;
    bool nextWeaponIsSecond_ = true;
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
