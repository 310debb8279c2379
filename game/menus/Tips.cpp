#include "game/menus/Tips.hpp"

namespace zen {

void Tips::ShowTip() {
    text = getComponent<Text>();
    if (text) text->text.assign(1, ' ');  // blank, but a line that keeps its height
}

}  // namespace zen
