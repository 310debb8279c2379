#pragma once
// Lays out the canvases, routes pointer events to the controls and builds the frame's draw list: the
// canvases in sortOrder and hierarchy order (later siblings on top), then the immediate-mode GUI, then the
// overlays (touch controls). Controls register on enable; nothing scans the scene.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/ui/controls.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/ui/imgui.hpp"
#include "engine/ui/text_renderer.hpp"

namespace zen {

// Drawn over the canvases and the GUI each frame, in screen pixels (touch controls).
class UiOverlay {
public:
    virtual ~UiOverlay() = default;
    virtual void drawOverlay(UiDrawList& list, TextRenderer& text, ivec2 screen) = 0;
};

class UiSystem : public System {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;

    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);
    void addOverlay(UiOverlay* overlay);
    void removeOverlay(UiOverlay* overlay);

    // Computes every rect now (the frame does this itself before routing input and drawing).
    void layout();

    // The top-most raycast target at a pixel position and the pointer handler it leads to, as of the last
    // layout. `handlerAt` is null where nothing takes pointers; `blocksPointer` is true over any target,
    // interactable or not (touch controls leave those pointers to the UI).
    PointerHandler* handlerAt(vec2 position) const;
    bool blocksPointer(vec2 position) const;

    InputField* focusedField() const { return focused_.get(); }
    void focus(InputField* field);
    void unfocus(InputField* field);

    // This frame's list (canvases, GUI and overlays), complete after the GUI pass. It goes to the world's
    // RenderSystem when there is one.
    const UiDrawList& drawList() const { return list_; }
    TextRenderer& textRenderer() { return text_; }
    ivec2 screenSize() const;
    // The device's safe area in canvas units of a canvas at `scale`.
    ScreenRect safeRect(float scale) const;

    void drawUi() override;
    void drawGui() override;

private:
    // What a node carries, found once per layout so drawing and hit tests need no casts.
    struct Part {
        enum Kind : uint8_t { ImagePart, TextPart, SelectablePart, SliderPart, FieldPart } kind;
        Component* component;
    };
    struct Node {
        GameObject* object;
        ScreenRect rect;  // pixels
        float scale;
        bool raycast;
        uint32_t firstPart, partCount;
        PointerHandler* handler;  // the first enabled one on the object itself
    };
    struct Press {
        Ref<PointerHandler> target;
        vec2 pressPosition{0};
        vec2 lastPosition{0};
    };

    void layoutTree(Transform& t, const ScreenRect& parentRect, float scale, bool root);
    void routePointers();
    void routeKeys();
    void drawNode(const Node& node);
    void drawImage(const Image& image, const ScreenRect& r);
    void drawDefaultSlider(const Slider& slider, const ScreenRect& r);
    void drawInputField(const InputField& field, const ScreenRect& r, float scale);
    PointerHandler* handlerFor(GameObject* object) const;
    int nodeAt(vec2 position) const;
    void sortCanvases();

    World& world_;
    std::vector<Ref<Canvas>> canvases_;
    bool canvasesDirty_ = false;
    uint64_t nextCanvasOrder_ = 1;
    std::vector<UiOverlay*> overlays_;
    std::vector<Node> nodes_;
    std::vector<Part> parts_;
    std::unordered_map<int, Press> presses_;
    Ref<Selectable> hovered_;
    Ref<InputField> focused_;
    UiDrawList list_;
    TextRenderer text_;
    bool guiOpen_ = false;
};

}  // namespace zen
