/*
 * Declares a component that holds a string and a label and needs no per-frame hook to join them.
 */
#pragma once
#include <string>

#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

// Shows the privacy text.
class PrivacyPolicy : public Component {
public:
    Ref<Text> m_Text_privacyPolicy;
    std::string AgrementText;

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
