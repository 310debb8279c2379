#include "game/combat/camRecoil.hpp"

namespace zen {

void camRecoil::StartRecoil(float recoilParam, float maxRecoil_xParam, float recoilSpeedParam) {
    recoil = recoilParam;
    maxRecoil_x = maxRecoil_xParam;
    recoilSpeed = recoilSpeedParam;
    // Sideways part anywhere between 0 and the kick's length; a negative length draws between it and 0.
    maxRecoil_y = world().random().range(std::min(0.0f, recoilParam), std::max(0.0f, recoilParam));
}

void camRecoil::update() {
    const float dt = world().time().deltaTime();
    Transform& t = transform();
    if (recoil > 0) {
        const quat kick = math::euler(-maxRecoil_x, maxRecoil_y, 0);
        t.setLocalRotation(math::slerp(t.localRotation(), kick, dt * recoilSpeed));
        recoil -= dt;
    } else {
        recoil = 0;
        t.setLocalRotation(math::slerp(t.localRotation(), math::identity, dt * recoilSpeed * 0.5f));
    }
}

}  // namespace zen
