#pragma once
// On a character: the one visible cosmetic item (headgear and the like), chosen by name. A dying
// opponent passes its item on to its ragdoll.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

// On a character: shows exactly one of its cosmetic items, by name.
class cosmeticMan : public Component {
public:
    std::vector<Ref<GameObject>> cosmetics;
    std::string myItem = "None";

    void setCosm(std::string_view objName);

protected:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
