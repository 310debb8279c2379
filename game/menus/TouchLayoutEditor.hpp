#pragma once
// The touch layout editor: the on-screen controls drawn where a match puts them, to be dragged to a new
// place, resized and made more or less see-through. It sits on a full-screen rect whose canvas units are
// the layout's reference units, and places the controls as a match on this screen does (inside the safe
// area, each hung from its edge), so what the player sees here is what a match shows. A dropped control
// hangs from the edge it is nearest to. Every change is
// written to the profile at once (on the finger's lift for a drag); "Reset" forgets the stored layout.
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class TouchLayoutEditor : public PointerHandler {
public:
    // Control ids: the stick, then the layout's buttons in their order.
    static constexpr int kNone = -1, kStick = 0;

    Ref<Slider> sizeSlider;      // share of the standard size, its range set in the scene
    Ref<Text> sizeText;
    Ref<Slider> opacitySlider;   // the controls' opacity, its range set in the scene
    Ref<Text> opacityText;
    Ref<Text> selectedText;      // names the control being edited
    Ref<AudioSource> buttonAudioSource;
    // The editor's own bar: a control dropped on it moves out below it, so it never hides under the bar's
    // buttons. Optional.
    Ref<UiRect> keepClear;
    Color highlight{1.0f, 0.60f, 0.12f, 1};  // the ring round the selected control
    TextureRef disc;             // null: a plain soft disc

    static constexpr float kSizeStep = 0.05f, kOpacityStep = 0.05f;

    // Loads the stored layout and shows it; nothing is selected.
    void Initialization();
    void Select(int control);
    // Puts a control's centre at `center` (reference units), kept on the screen and off the bar.
    // Shown at once; stored by the caller (a drag stores when the finger lifts).
    void MoveControl(int control, vec2 center);
    // Bound to the sliders' change events.
    void SetSize();
    void SetOpacity();
    // The "Reset" button: the standard layout and opacity, and the stored one forgotten.
    void ResetLayout();

    const TouchLayout& layout() const { return layout_; }
    int selected() const { return selected_; }
    int controlCount() const { return 1 + static_cast<int>(layout_.buttons.size()); }
    // Where a control shows on this screen, in the editor's units (as a match places it).
    vec2 centerOf(int control) const;
    float radiusOf(int control) const;
    // The control under a point in reference units (buttons over the stick), or kNone.
    int controlAt(vec2 reference) const;
    std::string nameOf(int control) const;

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;

protected:
    void awake() override;
    void onEnable() override { Initialization(); }

private:
    struct Handle {
        Ref<UiRect> rect;
        Ref<Image> face;
        Ref<Image> ring;
        Ref<Image> rim;
        Ref<Image> knob;  // the stick's thumb
        Ref<Text> label;
    };
    vec2 toReference(vec2 pixels) const;
    TouchLayout::Placed placed() const;
    // The bar and the strip above it, in reference units as last laid out; empty without one.
    ScreenRect barRect() const;
    float standardRadius(int control) const;
    void setRadius(int control, float radius);
    void showAll();
    void showHandle(int control);
    void showSelection();
    void save() const;

    TouchLayout layout_ = TouchLayout::standard();
    std::vector<Handle> handles_;
    int selected_ = kNone;
    int dragging_ = kNone;
    int dragPointer_ = -1;
    vec2 dragStart_{0};  // the dragged control's centre when the finger landed
};

}  // namespace zen
