/*
 * Turns label, box and texture calls into entries in the draw list that beginPass hands over. The
 * list, the text renderer and the tint are static, so a single pass is open at a time and every
 * call between beginPass and endPass shares them. A box takes the same path as a label: background
 * first, then the text inside the padding.
 */
#include "engine/ui/imgui.hpp"

#include "engine/platform/log.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/ui/text_renderer.hpp"

namespace zen {

Color Gui::color = colors::white;
UiDrawList* Gui::target_ = nullptr;
TextRenderer* Gui::text_ = nullptr;

namespace {
GuiSkin makeDefaultSkin() {
    GuiSkin skin;
    skin.label.textColor = colors::white;
    skin.label.alignment = TextAnchor::UpperLeft;
    skin.box.textColor = colors::white;
    skin.box.alignment = TextAnchor::UpperCenter;
    skin.box.background = Color{0.12f, 0.12f, 0.12f, 0.75f};
    skin.box.padding = 4;
    return skin;
}

// Said once per process: a component drawing outside onGUI is a bug worth one line, not one per frame.
void warnOutsidePass() {
    static bool said = false;
    if (!said) log::warn("GUI drawn outside onGUI or without a UI system; ignored");
    said = true;
}
}  // namespace

const GuiSkin& Gui::defaultSkin() {
    static const GuiSkin skin = makeDefaultSkin();
    return skin;
}

const GuiSkin& Gui::skin() { return defaultSkin(); }

void Gui::beginPass(UiDrawList& list, TextRenderer& text) {
    target_ = &list;
    text_ = &text;
    color = colors::white;
}

// The pass only borrows both objects, so the pointers are dropped here. The tint stays until the
// next beginPass.
void Gui::endPass() {
    target_ = nullptr;
    text_ = nullptr;
}

void Gui::label(const ScreenRect& rect, std::string_view text) { label(rect, text, skin().label); }

void Gui::label(const ScreenRect& rect, std::string_view text, const GuiStyle& style) {
    if (!target_) return warnOutsidePass();
    if (style.background.a > 0 && color.a > 0) target_->addRect(rect.min(), rect.max(), style.background * color);
    // A box without text has its background by now.
    if (text.empty()) return;
    TextStyle ts;
    ts.pixelSize = static_cast<float>(style.fontSize > 0 ? style.fontSize : 16);
    ts.bold = style.bold;
    ts.alignment = style.alignment;
    ts.wrap = style.wordWrap;
    const float pad = style.padding;
    // Padding 4 turns a 100 by 20 rect into 92 by 12 for the text. A rect too small for its
    // padding gets size 0, and a width of 0 turns wrapping off.
    const ScreenRect inner{rect.x + pad, rect.y + pad, std::max(0.0f, rect.width - 2 * pad),
                           std::max(0.0f, rect.height - 2 * pad)};
    text_->draw(*target_, text, inner, ts, style.textColor * color);
}

void Gui::box(const ScreenRect& rect, std::string_view text) { box(rect, text, skin().box); }

void Gui::box(const ScreenRect& rect, std::string_view text, const GuiStyle& style) { label(rect, text, style); }

void Gui::drawTexture(const ScreenRect& rect, const TextureRef& texture) {
    if (!target_) return warnOutsidePass();
    if (!texture || color.a <= 0) return;
    const vec2 mn = rect.min(), mx = rect.max();
    // Clockwise from the top left; uv follows the same order, so change both together.
    const vec2 p[4] = {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}};
    const vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    target_->addQuad(p, uv, color, texture);
}

}  // namespace zen
