#pragma once
// Bound to a button or a scripted step: hides the object it sits on.
#include "engine/core/engine.hpp"

namespace zen {

class HideGameobject : public Component {
public:
    void HideThis() { gameObject().setActive(false); }

protected:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
