/*
 * Copies theFont into the sibling Text on each enable, overwriting its earlier font.
 */
#include "game/misc/FontFix.hpp"

namespace zen {

void FontFix::onEnable() {
    Text* label = getComponent<Text>();
    if (!label) {
        log::warn("FontFix on '{}': no text label on the object", gameObject().name());
        return;
    }
    label->font = theFont;
}

}  // namespace zen
