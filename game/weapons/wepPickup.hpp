#pragma once
// A weapon lying in the world or a buy point. The player standing in its trigger sees a prompt and takes
// the weapon with E; a weapon with a cost is paid from the profile's cash.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/imgui.hpp"
#include "game/combat/Damage.hpp"

namespace zen {

class wepItem;

class wepPickup : public Component {
public:
    Ref<wepItem> wepInfo;
    int scoreCost = 0;
    bool inTrigger = false;
    Ref<Damageable> cc;  // the player's character (its controller) inside the trigger
    std::shared_ptr<const GuiSkin> skin;  // null: the default skin
    bool destroyOnGet = true;
    AudioClipRef pickSFX;
    AudioClipRef buySFX;

    static constexpr double kLifetimeSeconds = 15.0;
    static constexpr float kRefusalSeconds = 2.0f;

    void die();
    void destroyAfterTime();

    // The prompt shown to the player in the trigger, or empty when none is shown.
    std::string promptText() const;
    // The rectangle of the prompt on a screen of this size.
    static ScreenRect promptRect(ivec2 screen);

protected:
    void update() override;
    void onGUI() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    unsigned frameHooks() const override { return kUpdate | kGui; }

private:
    bool playerInside() const;
    void take();
    void playSound(const AudioClipRef& clip);

    float refusalTime = 0;
    std::vector<Ref<Collider>> inside_;  // the characters' colliders now inside the trigger
};

}  // namespace zen
