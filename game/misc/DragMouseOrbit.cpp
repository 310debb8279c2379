#include "game/misc/DragMouseOrbit.hpp"

#include "engine/physics/physics.hpp"

namespace zen {

float DragMouseOrbit::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return math::clamp(angle, min, max);
}

void DragMouseOrbit::start() {
    const vec3 angles = transform().eulerAngles();
    rotationYAxis = angles.y;
    rotationXAxis = angles.x;
    world().time().timeScale = 1;
}

void DragMouseOrbit::lateUpdate() {
    Transform* target = targetToLook.get();
    if (!target) return;
    const Input& input = world().input();
    const float dt = world().time().deltaTime();

    velocityX += xSpeed * input.getAxis("Mouse X") * distance * 0.02f;
    velocityY += ySpeed * input.getAxis("Mouse Y") * 0.02f;
    rotationYAxis += velocityX;
    rotationXAxis -= velocityY;
    rotationXAxis = ClampAngle(rotationXAxis, yMinLimit, yMaxLimit);
    const quat rotation = math::euler(rotationXAxis, rotationYAxis, 0);

    distance = math::clamp(distance - input.getAxis("Mouse ScrollWheel") * 5, distanceMin, distanceMax);
    // Scenery between the target and the camera pulls the camera in. The pull is kept within the
    // distance limits, so the camera never passes through the target or ends up inside it.
    if (PhysicsWorld* physics = world().system<PhysicsWorld>())
        if (const auto hit = physics->linecast(target->position(), transform().position()))
            distance = math::clamp(distance - hit->distance, distanceMin, distanceMax);

    const vec3 position = rotation * vec3{0, 0, -distance} + target->position();
    transform().setPositionAndRotation(position, rotation);

    velocityX = math::lerp(velocityX, 0.0f, dt * smoothTime);
    velocityY = math::lerp(velocityY, 0.0f, dt * smoothTime);
}

}  // namespace zen
