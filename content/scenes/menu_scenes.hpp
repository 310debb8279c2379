#pragma once
// The splash and menu scenes, and the small kit of styled controls both are made of, so every screen has
// one look: dark panels, light text, an orange accent, controls large enough for a thumb.
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/procedural_textures.hpp"
#include "engine/sdk/path_follower.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class World;

// Build index 0: title, consent, loading overlay and the energy clock.
void registerSplashScene(World& world);
// Build index 1: "Menus".
void registerMenusScene(World& world);

namespace menu_ui {

// The backdrop environments a main menu moves its camera through, and the camera paths of the first two.
struct BackdropSet {
    std::vector<Ref<GameObject>> environments;
    std::vector<Ref<WaypointPath>> paths1, paths2;
};
BackdropSet buildBackdrop(Scene& scene);

inline constexpr Color kPanel{0.07f, 0.09f, 0.13f, 0.92f};
inline constexpr Color kPanelSolid{0.07f, 0.09f, 0.13f, 1};  // a dialog's card: nothing shows through it
inline constexpr Color kCard{0.13f, 0.17f, 0.24f, 0.96f};
inline constexpr Color kButton{0.18f, 0.25f, 0.36f, 1};
inline constexpr Color kAccent{1.0f, 0.60f, 0.12f, 1};
inline constexpr Color kGood{0.20f, 0.72f, 0.38f, 1};
inline constexpr Color kText{0.96f, 0.97f, 1.0f, 1};
inline constexpr Color kDim{0.70f, 0.75f, 0.84f, 1};
inline constexpr Color kShade{0.0f, 0.0f, 0.0f, 0.62f};

// Placed by its centre: `position` is the offset of the control's centre from the anchor point.
inline UiRect& rectAt(GameObject& g, vec2 anchor, vec2 position, vec2 size) {
    UiRect& r = g.getComponent<UiRect>() ? *g.getComponent<UiRect>() : g.addComponent<UiRect>();
    r.place(anchor, position, size);
    r.pivot = {0.5f, 0.5f};
    return r;
}

inline GameObject& node(GameObject& parent, const std::string& name) {
    return parent.scene().createObject(name, &parent.transform());
}

// A full-size child that fills its parent (insets left, top, right, bottom).
inline GameObject& fill(GameObject& parent, const std::string& name, Color color, float inset = 0) {
    GameObject& g = node(parent, name);
    g.addComponent<UiRect>().stretch(inset, inset, inset, inset);
    g.addComponent<Image>().color = color;
    return g;
}

// A full-screen backdrop under a frame whose own rect may be smaller (the safe area): drawn first.
inline GameObject& backdrop(GameObject& frame, Color color) {
    GameObject& g = node(frame, "Backdrop");
    g.addComponent<UiRect>().stretch();
    g.addComponent<FullScreen>();
    g.addComponent<Image>().color = color;
    g.transform().setSiblingIndex(0);
    return g;
}

// A frame on the screen's safe area, over a full-screen backdrop of `color` (none when it is clear).
inline GameObject& safeFrame(GameObject& parent, const std::string& name, Color color = Color{0, 0, 0, 0}) {
    GameObject& g = node(parent, name);
    g.addComponent<UiRect>().stretch();
    g.addComponent<SafeArea>();
    if (color.a > 0) backdrop(g, color);
    return g;
}

// The canvas every menu screen is on: it keeps the 1280x720 layout whole inside the safe area of any shape.
inline Canvas& menuCanvas(GameObject& g) {
    Canvas& c = g.addComponent<Canvas>();
    c.scaleMode = Canvas::ScaleMode::Expand;
    return c;
}

inline GameObject& box(GameObject& parent, const std::string& name, vec2 anchor, vec2 position, vec2 size, Color color) {
    GameObject& g = node(parent, name);
    rectAt(g, anchor, position, size);
    g.addComponent<Image>().color = color;
    return g;
}

inline Text& label(GameObject& parent, const std::string& name, const std::string& text, int size, vec2 anchor,
                   vec2 position, vec2 rectSize, TextAnchor align = TextAnchor::MiddleCenter, Color color = kText,
                   bool bold = false) {
    GameObject& g = node(parent, name);
    rectAt(g, anchor, position, rectSize);
    Text& t = g.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.alignment = align;
    t.color = color;
    t.bold = bold;
    return t;
}

// A button with a centred caption. `click` is played by the button itself (for buttons whose handler
// plays none); handlers that click on their own get null.
inline Button& button(GameObject& parent, const std::string& name, const std::string& caption, vec2 anchor,
                      vec2 position, vec2 size, Color color, std::function<void()> onClick,
                      Ref<AudioSource> click = nullptr, int fontSize = 26) {
    GameObject& g = box(parent, name, anchor, position, size, color);
    Button& b = g.addComponent<Button>();
    GameObject& captionObj = node(g, "Caption");
    captionObj.addComponent<UiRect>().stretch(6, 2, 6, 2);
    Text& t = captionObj.addComponent<Text>();
    t.text = caption;
    t.fontSize = fontSize;
    t.bold = true;
    t.alignment = TextAnchor::MiddleCenter;
    t.color = kText;
    b.onClick.addListener([click, onClick = std::move(onClick)] {
        if (click && click->isActiveAndEnabled()) click->play();
        if (onClick) onClick();
    });
    return b;
}

// A toggle drawn as a box with a check mark and a caption to its right.
inline Toggle& toggle(GameObject& parent, const std::string& name, const std::string& caption, vec2 anchor,
                      vec2 position, float width) {
    GameObject& g = node(parent, name);
    rectAt(g, anchor, position, {width, 52});
    g.addComponent<Image>().color = Color{0, 0, 0, 0.001f};  // takes the taps on the caption too
    Toggle& t = g.addComponent<Toggle>();
    GameObject& frame = node(g, "Box");
    rectAt(frame, {0, 0.5f}, {26, 0}, {44, 44});
    frame.addComponent<Image>().color = kButton;
    GameObject& check = node(frame, "Check");
    check.addComponent<UiRect>().stretch(9, 9, 9, 9);
    Image& mark = check.addComponent<Image>();
    mark.color = kAccent;
    t.graphic = &mark;
    t.targetGraphic = frame.getComponent<Image>();
    label(g, "Caption", caption, 24, {0, 0.5f}, {60 + (width - 60) * 0.5f, 0}, {width - 60, 48}, TextAnchor::MiddleLeft);
    return t;
}

}  // namespace menu_ui
}  // namespace zen
