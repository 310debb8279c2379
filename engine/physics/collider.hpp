#pragma once
// Collision shapes. A collider on an object with no rigid body above it is static; colliders on a body's
// object and its descendants (up to a nested body) form that body's compound shape. Triggers never push:
// they report enter and exit when a body's collider passes through. Shapes follow the object's scale.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/physics/collision.hpp"

namespace zen {

namespace detail {
struct ColliderRecord;
}

class Collider : public Component {
public:
    enum class Shape { Box, Sphere, Capsule, Mesh };

    Shape shape() const { return shape_; }
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    vec3 center() const { return center_; }
    void setCenter(const vec3& c);

    // Name of the collider's object: how hit zones (a head, a torso) are told apart.
    const std::string& name() const;
    // The rigid body this collider moves with (on its object or an ancestor), or null when static.
    Rigidbody* attachedRigidbody() const;
    // Physics layer: the object's layer.
    int layer() const;
    // World-space box around the shape; empty at the object's position while the collider is not in the world.
    Bounds bounds() const;
    // Increases with every collider made; overlap queries list colliders in this order.
    uint64_t serial() const { return serial_; }

protected:
    explicit Collider(Shape shape);
    ~Collider() override;
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }
    // Tells physics that the shape's dimensions changed; it is rebuilt before the next step or query.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    Shape shape_;
    bool isTrigger_ = false;
    vec3 center_{0};
    uint64_t serial_;
    detail::ColliderRecord* record_ = nullptr;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    vec3 size() const { return size_; }
    void setSize(const vec3& s);

private:
    vec3 size_{1};
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    float radius() const { return radius_; }
    void setRadius(float r);

private:
    float radius_ = 0.5f;
};

// Height is the full length including both caps; `direction` is the local axis it lies along (0 X, 1 Y, 2 Z).
class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int direction() const { return direction_; }
    void setDirection(int axis);

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A triangle mesh in the object's local space. Static colliders use the triangles as they are; under a
// rigid body the convex hull of the vertices stands in, as a moving body cannot be concave.
class MeshCollider final : public Collider {
public:
    MeshCollider() : Collider(Shape::Mesh) {}
    void setMesh(std::vector<vec3> vertices, std::vector<uint32_t> indices);
    const std::vector<vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

private:
    std::vector<vec3> vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace zen
