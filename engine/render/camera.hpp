#pragma once
// A view into the world. Cameras draw in order of `depth`, each only the layers in its culling mask; a
// camera that clears only depth draws its layers over what the cameras before it drew.
#include "engine/core/component.hpp"
#include "engine/math/math.hpp"

namespace zen {

class World;

enum class CameraClear { Color, Skybox, DepthOnly, Nothing };

inline constexpr uint32_t kEverythingMask = 0xffffffffu;
inline constexpr uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClear clearFlags = CameraClear::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    // The gradient a Skybox clear paints: zenith, horizon and the ground below the horizon.
    Color skyTopColor{0.30f, 0.52f, 0.82f, 1};
    Color skyHorizonColor{0.78f, 0.86f, 0.93f, 1};
    Color groundColor{0.42f, 0.40f, 0.38f, 1};
    uint32_t cullingMask = kEverythingMask;
    float depth = 0;

    // The enabled camera tagged "MainCamera" (the first one enabled), or null.
    static Camera* main(World& world);

    mat4 viewMatrix() const;
    mat4 projectionMatrix(float aspect) const;
    bool drawsLayer(int layer) const { return (cullingMask & layerBit(layer)) != 0; }

    struct Ray {
        vec3 origin;
        vec3 direction;
    };
    // Pixels with the origin at the top left, as pointer events report them.
    Ray screenPointToRay(vec2 pixel, ivec2 screen) const;
    // Pixels (origin top left) and, in z, the distance in front of the camera (negative: behind).
    vec3 worldToScreenPoint(const vec3& p, ivec2 screen) const;

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class RenderSystem;
    int32_t renderSlot_ = -1;
    uint64_t order_ = 0;
};

enum class LightShadows { None, Hard, Soft };

// The sun: a directional light shining along the object's forward axis. The first enabled one lights the
// scene; it casts shadows through a shadow map fitted to the main camera's view.
class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.8f;
    float shadowBias = 0.05f;

    vec3 direction() const;

protected:
    void onEnable() override;
    void onDisable() override;
    unsigned frameHooks() const override { return 0; }

private:
    friend class RenderSystem;
    int32_t renderSlot_ = -1;
};

}  // namespace zen
