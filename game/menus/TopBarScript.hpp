#pragma once
// The cash and name bar. While it shows, it reads the balance again on every CashChanged message of its
// world; a change of the name (or a screen that owns the bar) calls Initialization to refresh it.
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
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    EventHub::Subscription cashChanged_;
};

}  // namespace zen
