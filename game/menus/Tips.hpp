#pragma once
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

// A line kept for tips; for now it stays blank.
class Tips : public Component {
public:
    std::vector<std::string> tips;

    void ShowTip();

protected:
    void onEnable() override { ShowTip(); }
    unsigned frameHooks() const override { return 0; }

private:
    Ref<Text> text;
};

}  // namespace zen
