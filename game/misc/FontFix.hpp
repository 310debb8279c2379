#pragma once
// Gives the label on its object a chosen typeface whenever it is enabled.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class FontFix : public Component {
public:
    FontRef theFont;

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
