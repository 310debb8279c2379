#pragma once
// The cash and name bar. Whoever changes the cash or the name calls Initialization to refresh it.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class TopBarScript : public Component {
public:
    Ref<Text> nameText;
    Ref<Text> cashText;

    // Re-reads Cash and PlayerName from the profile.
    void Initialization();
    // Back buttons show an interstitial when the ad manager exists; without one nothing happens.
    void ShowAdsOnBackButton();

protected:
    void onEnable() override { Initialization(); }
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
