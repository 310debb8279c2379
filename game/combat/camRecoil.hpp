#pragma once
// The camera kick. Guns, the knife, grenades and incoming hits call StartRecoil; while the kick lasts the
// holder turns towards the kick angle, afterwards it settles back at half the rate.
#include "engine/core/engine.hpp"

namespace zen {

class camRecoil : public Component {
public:
    // A new kick replaces the one in progress. A recoilParam that is not above 0 starts no timed kick: the
    // camera only settles (knife swipes and grenade throws use that).
    void StartRecoil(float recoilParam, float maxRecoil_xParam, float recoilSpeedParam);

    float recoil = 0;         // remaining kick time, seconds
    float maxRecoil_x = -20;  // the kick turns towards a pitch of -maxRecoil_x (negative pitch looks up)
    float maxRecoil_y = 20;   // sideways part, drawn at the start of each kick
    float recoilSpeed = 2;

protected:
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }
};

}  // namespace zen
