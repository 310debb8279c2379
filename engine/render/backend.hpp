#pragma once
// What the render system hands a backend each frame: everything already culled, sorted and resolved to
// matrices, so a backend only talks to its graphics API. The null backend keeps the last frame for tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/draw_list.hpp"

namespace zen {

class MeshRenderer;
class LineRenderer;

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    mat4 model{1};
    float distance = 0;  // from the camera, for sorting
    bool receiveShadows = true;
    const MeshRenderer* renderer = nullptr;  // who asked for it (tests look at this)
    // A skinned draw: `bones` matrices (bone to world times bind pose) bend the mesh; `model` is then
    // the identity. Null for a rigid draw.
    const mat4* bones = nullptr;
    int boneCount = 0;
};

struct PointLightDesc {
    vec3 position{0};
    Color color{0};  // times intensity
    float range = 1;
};

// The most point lights one frame lights with (the nearest to the main camera).
inline constexpr int kMaxPointLights = 4;

struct LineVertex {
    vec3 position;
    Color color;
};

struct CameraPass {
    const Camera* camera = nullptr;
    mat4 view{1}, projection{1}, viewProjection{1};
    vec3 position{0};
    CameraClear clear = CameraClear::Skybox;
    Color background{0, 0, 0, 1};
    Color skyTop{0}, skyHorizon{0}, ground{0};
    std::vector<DrawItem> opaque;       // front to back
    std::vector<DrawItem> transparent;  // back to front
    std::vector<LineVertex> lineVertices;
    std::vector<uint32_t> lineIndices;
    std::vector<const LineRenderer*> lines;
};

struct ShadowPass {
    bool enabled = false;
    int size = 0;
    mat4 lightViewProjection{1};
    std::vector<DrawItem> casters;
};

struct FrameDesc {
    ivec2 screen{1, 1};
    QualityLevel quality;
    int antiAliasing = 1;
    RenderSettings settings;
    double time = 0;  // unscaled seconds since the world started (the clouds drift with it)
    bool hasLight = false;
    vec3 lightDirection{0, -1, 0};  // the way the light travels
    Color lightColor{1};
    float shadowStrength = 0;
    std::vector<PointLightDesc> pointLights;  // at most kMaxPointLights
    ShadowPass shadow;
    std::vector<CameraPass> cameras;  // in drawing order
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual std::string name() const = 0;
    virtual void renderFrame(const FrameDesc& frame) = 0;
    // Draws UI triangles over the finished 3D picture, in screen pixels with the origin at the top left.
    virtual void drawUi(const UiDrawList& list, ivec2 screen) = 0;
    // Returns once everything submitted so far is drawn (benchmarks time whole frames with it).
    virtual void finish() {}
    // The last finished frame as RGBA8 rows from the top; false if there is nothing to read.
    virtual bool readPixels(int& width, int& height, std::vector<uint8_t>& rgba) {
        (void)width, (void)height, (void)rgba;
        return false;
    }
};

// Draws nothing and allocates nothing on a GPU; remembers what it was asked to draw.
class NullRenderBackend final : public RenderBackend {
public:
    std::string name() const override { return "null"; }
    void renderFrame(const FrameDesc& frame) override {
        last_ = frame;
        ++frames_;
        uiCommands_ = 0;
        uiTriangles_ = 0;
    }
    void drawUi(const UiDrawList& list, ivec2) override {
        uiCommands_ += list.commands.size();
        uiTriangles_ += list.indices.size() / 3;
    }

    const FrameDesc& lastFrame() const { return last_; }
    int64_t frames() const { return frames_; }
    size_t uiCommands() const { return uiCommands_; }
    size_t uiTriangles() const { return uiTriangles_; }

private:
    FrameDesc last_;
    int64_t frames_ = 0;
    size_t uiCommands_ = 0;
    size_t uiTriangles_ = 0;
};

}  // namespace zen
