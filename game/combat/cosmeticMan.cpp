/*
 * Shows the items matching a name and hides the rest; an unmatched name hides all and keeps
 * myItem.
 */
#include "game/combat/cosmeticMan.hpp"

namespace zen {

void cosmeticMan::setCosm(std::string_view objName) {
    for (const auto& c : cosmetics) {
        if (!c) continue;
        if (c->name() == objName) {
            c->setActive(true);
            myItem = std::string(objName);
        } else {
            c->setActive(false);
        }
    }
}

}  // namespace zen
