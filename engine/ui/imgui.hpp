#pragma once
// The immediate-mode GUI: components draw labels, boxes and textures from their onGUI hook, in screen
// pixels with the origin at the top left. The calls add to the frame's list after the UI canvases.
//
//   void FPSDisplay::onGUI() {
//       zen::GuiStyle style = zen::Gui::skin().label;
//       style.fontSize = 20;
//       zen::Gui::label({0, 0, 300, 20}, "16.7 ms", style);
//   }
//
// Outside an onGUI pass the calls draw nothing.
#include <string_view>

#include "engine/math/math.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

struct GuiStyle {
    int fontSize = 16;  // pixels; 0 takes 16
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color textColor = colors::white;
    bool bold = false;
    bool wordWrap = true;
    Color background = colors::clear;  // drawn behind the text (boxes)
    float padding = 0;                 // pixels between the rect and the text
};

struct GuiSkin {
    GuiStyle label;
    GuiStyle box;
};

struct UiDrawList;
class TextRenderer;

class Gui {
public:
    // Tint multiplied into everything drawn afterwards in this pass; alpha is the opacity. Reset to white
    // at the start of each pass.
    static Color color;

    static void label(const ScreenRect& rect, std::string_view text);
    static void label(const ScreenRect& rect, std::string_view text, const GuiStyle& style);
    static void box(const ScreenRect& rect, std::string_view text = {});
    static void box(const ScreenRect& rect, std::string_view text, const GuiStyle& style);
    // Stretches the texture over the rect (a null texture draws nothing).
    static void drawTexture(const ScreenRect& rect, const TextureRef& texture);

    static const GuiSkin& skin();
    static const GuiSkin& defaultSkin();
    // Whether a pass is open (inside onGUI).
    static bool active() { return target_ != nullptr; }

    // The UI system opens and closes the pass around the onGUI hooks.
    static void beginPass(UiDrawList& list, TextRenderer& text);
    static void endPass();

private:
    static UiDrawList* target_;
    static TextRenderer* text_;
};

}  // namespace zen
