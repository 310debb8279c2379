#pragma once
// Drag on a screen area to turn an object (the gun and character showcases). One finger owns the drag
// until it lifts; each drag event turns by a fixed step in the drag's direction.
//
// Put it on a UI object with a UiRect and a raycast-target Image (the area that takes the drag).
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class RotateObject : public PointerHandler {
public:
    Ref<Transform> whatToRotate;
    float smoothing = 1;  // degrees per drag event are divided by this

    void SetWhatToRotate(Transform* obj) { whatToRotate = obj; }

    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;

    bool dragging() const { return touched; }
    int dragPointer() const { return pointerID; }

private:
    vec2 origin{0};
    vec2 direction{0};
    bool touched = false;
    int pointerID = -1;
};

}  // namespace zen
