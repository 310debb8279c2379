#include "game/misc/FPSDisplay.hpp"

#include <algorithm>

#include "engine/ui/imgui.hpp"
#include "engine/ui/ui_system.hpp"

namespace zen {

void FPSDisplay::awake() { world().ensureSystem<UiSystem>(); }

void FPSDisplay::update() { deltaTime += (world().time().unscaledDeltaTime() - deltaTime) * 0.1f; }

std::string FPSDisplay::label() const {
    // Before the first frame has been timed there is no rate to show: 0 rather than infinity.
    const float fps = deltaTime > 0 ? 1.0f / deltaTime : 0.0f;
    return fmt::format("{:.1f} ms ({:.0f} fps)", deltaTime * 1000.0f, fps);
}

void FPSDisplay::onGUI() {
    const ivec2 screen = world().app().screenSize();
    const int h = screen.y * 2 / 100;
    GuiStyle style;
    style.alignment = TextAnchor::UpperLeft;
    style.fontSize = h;
    style.textColor = Color{0, 0, 0.5f, 1};
    // The screen's top-left corner, moved in by the device's safe area (a notch or a rounded corner
    // would cut the line off); on a desktop window that is the corner itself.
    const SafeInsets in = world().app().safeAreaInsets();
    const float left = std::max(0.0f, in.left), top = std::max(0.0f, in.top);
    Gui::label({left, top, std::max(0.0f, static_cast<float>(screen.x) - left - std::max(0.0f, in.right)),
                static_cast<float>(h)},
               label(), style);
}

}  // namespace zen
