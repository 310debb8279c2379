/*
 * Each frame turns the holder part of the way, by frame time times smoothComplexity, towards a
 * look-input tilt.
 */
#include "game/player/wepSway.hpp"

namespace zen {

void wepSway::update() {
    const Input& in = world().input();
    const quat target = math::euler(in.getAxis("Mouse Y") * tiltAngle, in.getAxis("Mouse X") * tiltAngle, 0);
    Transform& t = transform();
    t.setLocalRotation(math::slerp(t.localRotation(), target, world().time().deltaTime() * smoothComplexity));
}

}  // namespace zen
