#include "game/player/mouseLook.hpp"

#include <cmath>

#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void mouseLook::SetSensitivity() { sensitivity = static_cast<float>(PlayerPrefsManager::GetSensitivity()); }

void mouseLook::start() {
    SetSensitivity();
    applySettings(ControlSettings::load());
}

void mouseLook::applySettings(const ControlSettings& settings) {
    settings_ = settings.clamped();
    lookScale_ = {settings_.lookScaleX, settings_.invertY ? -settings_.lookScaleY : settings_.lookScaleY};
    settings_.applyToInput(world().input());
}

bool mouseLook::gyroActive() const {
    switch (settings_.gyroAim) {
        case ControlSettings::GyroWhileAiming: return aiming_;
        case ControlSettings::GyroWhileButtonHeld: {
            const Input& in = world().input();
            return in.getButton(kGyroButton) || in.getKey(kGyroKey);
        }
        default: return false;
    }
}

void mouseLook::update() {
    const Input& in = world().input();
    // A smoothing of 0 or less means none: the delta is the input times the sensitivity (multiplying the
    // input by 0 would freeze the view instead).
    const float factor = smoothing > 0 ? smoothing : 1.0f;
    // The scale multiplies the input before anything else; at 1 it is exact, so the defaults turn the
    // view precisely as before the setting existed.
    const vec2 input{in.getAxisRaw("Mouse X") * lookScale_.x, in.getAxisRaw("Mouse Y") * lookScale_.y};
    const vec2 d = input * (sensitivity * factor);
    const float t = 1.0f / factor;
    smoothV.x = math::lerp(smoothV.x, d.x, t);
    smoothV.y = math::lerp(smoothV.y, d.y, t);
    mouseLook2 += smoothV;
    // The gyro already turns smoothly with the hands; smoothing it again would only make it lag.
    if (gyroActive())
        mouseLook2 += vec2{in.getAxisRaw("Gyro X"), in.getAxisRaw("Gyro Y")} * settings_.gyroSpeed;
    // The view stops just short of straight up and down; past that it would turn over the top and the
    // left-right look would run backwards.
    mouseLook2.y = math::clamp(mouseLook2.y, -kPitchLimit, kPitchLimit);
    // A camera kick tilts the camera's parent; the view as a whole keeps within the limit too.
    float kickUp = 0;
    if (const Transform* parent = transform().parent()) {
        const vec3 up = character ? character->transform().up() : math::up;
        kickUp = std::asin(math::clamp(glm::dot(parent->rotation() * math::forward, up), -1.0f, 1.0f)) * math::rad2deg;
    }
    const float pitch = math::clamp(mouseLook2.y, -kPitchLimit - kickUp, kPitchLimit - kickUp);
    transform().setLocalRotation(math::angleAxis(-pitch, math::right));
    if (character) {
        Transform& body = character->transform();
        body.setLocalRotation(math::angleAxis(mouseLook2.x, body.up()));
    }
}

}  // namespace zen
