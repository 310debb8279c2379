#pragma once
// Plain records that physics hands to game code: contact reports, query hits and the enums of the API.
#include <cstdint>

#include "engine/math/math.hpp"

namespace zen {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// What one side of a contact learns about the other side. `gameObject` is the other body's object, or the
// other collider's own object when it has no body. In an exit report sent because the other side was
// destroyed, the pointers of that side are null.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Rigidbody* rigidbody = nullptr;
    vec3 point{0};
    vec3 normal{0};             // points from the other side towards the receiver
    vec3 relativeVelocity{0};   // other body's velocity minus the receiver's, taken before the step
};

struct RaycastHit {
    vec3 point{0};
    vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;  // the body's object, or the collider's own when it is static
    Transform* transform = nullptr;    // of `gameObject`
};

// World-space axis-aligned box.
struct Bounds {
    vec3 min{0};
    vec3 max{0};
    vec3 center() const { return (min + max) * 0.5f; }
    vec3 size() const { return max - min; }
    vec3 extents() const { return (max - min) * 0.5f; }
    bool contains(const vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
};

enum class ForceMode {
    Force,           // continuous, divided by mass
    Acceleration,    // continuous, mass ignored
    Impulse,         // instant, divided by mass
    VelocityChange,  // instant, mass ignored
};

enum class QueryTriggers { Ignore, Collide };

// Bits of Rigidbody::constraints.
namespace RigidbodyConstraints {
inline constexpr int None = 0;
inline constexpr int FreezePositionX = 2;
inline constexpr int FreezePositionY = 4;
inline constexpr int FreezePositionZ = 8;
inline constexpr int FreezeRotationX = 16;
inline constexpr int FreezeRotationY = 32;
inline constexpr int FreezeRotationZ = 64;
inline constexpr int FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
inline constexpr int FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
inline constexpr int FreezeAll = FreezePosition | FreezeRotation;
}  // namespace RigidbodyConstraints

// Layer masks: bit n selects objects on layer n.
inline constexpr uint32_t kAllLayers = 0xffffffffu;

}  // namespace zen
