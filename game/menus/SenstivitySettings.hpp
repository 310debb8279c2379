#pragma once
// The look-sensitivity slider. The settings panel and the in-mission pause screen both show it.
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class SenstivitySettings : public Component {
public:
    Ref<Text> settingText;
    Ref<Slider> slider;          // its range is set in the scene
    Ref<AudioSource> source;     // optional click on change

    // Loads Sensitivity into the slider and the label and applies it to the player's view.
    void Init();
    // The slider moved: store the rounded value and apply it.
    void Test();

    float loadedValue() const { return sen; }

protected:
    void onEnable() override { Init(); }
    unsigned frameHooks() const override { return 0; }

private:
    void Apply();
    float sen = 0;
};

}  // namespace zen
