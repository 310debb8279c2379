/*
 * Both handlers store the same flag; only RateUsButton also opens the store page and hides this
 * object.
 */
#pragma once
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

// The two-step rating dialog.
class RateUs : public Component {
public:
    Ref<GameObject> likeScreen;
    Ref<GameObject> rateScreen;

    void RateUsButton();
    void SetRatePref();

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
