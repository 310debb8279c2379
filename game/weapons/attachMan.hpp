#pragma once
// On a first-person weapon: shows the barrel and sight attachments chosen for it in the profile (keys
// named after the weapon object), or its default sight when no sight was ever chosen.
#include <vector>

#include "engine/core/engine.hpp"

namespace zen {

class attachMan : public Component {
public:
    Ref<GameObject> defaultSight;
    std::vector<Ref<GameObject>> barrelAttachments;
    std::vector<Ref<GameObject>> sightAttachments;


    void setAttachment();
    void setLayer();

protected:
    void awake() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
