#pragma once
// A five-second radial countdown that raises Radial once when it runs out.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class LeveFailWaitRadial : public Component {
public:
    static constexpr float kSeconds = 5;
    static Event<> Radial;

    Ref<Image> radial;

    void Stop();
    float fill() const { return fill_; }

protected:
    void onEnable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void setFill(float f);
    bool stop = false;
    // Kept here as well as on the image, so the countdown runs the same with or without the picture.
    float fill_ = 1;
};

}  // namespace zen
