/*
 * Sets the slider's lower end by the selected gun and derives the zoom flag from the slider's
 * distance to its maximum.
 */
#include "game/menus/SliderSettings.hpp"

#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

using P = PlayerPrefsManager;

void SliderSettings::onEnable() {
    if (!slider) return;
    switch (P::GetCurrentlySelectedGun()) {
        case 0: slider->setMinValue(6); break;
        case 1: slider->setMinValue(2); break;
        case 2: slider->setMinValue(8); break;
        case 3: slider->setMinValue(1); break;
        // Any other gun keeps the minimum the slider already had.
        default: break;
    }
    OnChangeFunction();
}

void SliderSettings::Reset() {
    if (slider) slider->setValue(slider->maxValue());
    OnChangeFunction();
}

// A missing slider means no zoom.
void SliderSettings::OnChangeFunction() {
    shouldZoom = slider && slider->value() != slider->maxValue();
}

}  // namespace zen
