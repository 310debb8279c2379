#include "game/player/mouseLook.hpp"

#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void mouseLook::SetSensitivity() { sensitivity = static_cast<float>(PlayerPrefsManager::GetSensitivity()); }

void mouseLook::update() {
    const Input& in = world().input();
    // A smoothing of 0 or less means none: the delta is the input times the sensitivity (multiplying the
    // input by 0 would freeze the view instead).
    const float factor = smoothing > 0 ? smoothing : 1.0f;
    const vec2 d = vec2{in.getAxisRaw("Mouse X"), in.getAxisRaw("Mouse Y")} * (sensitivity * factor);
    const float t = 1.0f / factor;
    smoothV.x = math::lerp(smoothV.x, d.x, t);
    smoothV.y = math::lerp(smoothV.y, d.y, t);
    mouseLook2 += smoothV;
    // No pitch limit: looking past straight up carries on over the top.
    transform().setLocalRotation(math::angleAxis(-mouseLook2.y, math::right));
    if (character) {
        Transform& body = character->transform();
        body.setLocalRotation(math::angleAxis(mouseLook2.x, body.up()));
    }
}

}  // namespace zen
