#pragma once
// The 3D pass of the frame: gathers what the enabled renderers, cameras and the sun registered, culls and
// sorts it per camera, fits the shadow map, and hands the frame to a backend (OpenGL, or the null backend
// for headless runs and tests). UI systems hand their triangles over with submitUi after the 3D pass;
// they are drawn on top in the order they were submitted.
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/render/backend.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/renderers.hpp"

namespace zen {

class RenderSystem : public System {
public:
    explicit RenderSystem(World& world, std::unique_ptr<RenderBackend> backend = nullptr);
    ~RenderSystem() override;

    // The world's render system, made with a null backend if the app did not add one.
    static RenderSystem& of(World& world) { return world.ensureSystem<RenderSystem>(); }

    RenderSettings& settings() { return settings_; }
    QualitySettings& quality() { return quality_; }
    RenderBackend& backend() { return *backend_; }

    // UI triangles for this frame, drawn over the 3D picture in submission order. Lists submitted outside
    // a frame are drawn after the next 3D pass.
    void submitUi(const UiDrawList& list);

    // Off for frames that are run but not shown (a run played faster than it is watched shows only the
    // last of each batch): nothing of those frames reaches the backend.
    void setPresenting(bool presenting) { presenting_ = presenting; }
    bool presenting() const { return presenting_; }

    Camera* mainCamera() const;
    const std::vector<Camera*>& cameras() const { return cameras_; }
    size_t meshRendererCount() const { return meshRenderers_.size(); }

    // Statistics of the last frame.
    struct Stats {
        int cameras = 0;
        int drawCalls = 0;      // mesh draws over all cameras
        int shadowCasters = 0;
        int culled = 0;         // renderers a camera's frustum left out
        int triangles = 0;      // drawn over all cameras, each material slot counted
        int shadowTriangles = 0;
    };
    const Stats& stats() const { return stats_; }

    void render() override;
    void endFrame() override;

    // Registration, called by the components when they become enabled and when they stop.
    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    void add(LineRenderer& r);
    void remove(LineRenderer& r);
    void add(Camera& c);
    void remove(Camera& c);
    void add(Light& l);
    void remove(Light& l);
    void add(PointLight& l);
    void remove(PointLight& l);

private:
    template <class T> static void link(std::vector<T*>& list, T& item);
    template <class T> static void unlink(std::vector<T*>& list, T& item);
    void buildCameraPass(const Camera& camera, float aspect, CameraPass& pass);
    void buildShadowPass(const Camera* viewer, float aspect, const Light& light);
    void appendLine(const LineRenderer& line, const vec3& eye, CameraPass& pass);
    // The renderer as a skinned draw this frame, or null for a rigid one.
    static const SkinnedMeshRenderer* skinnedDraw(const MeshRenderer& r) {
        if (!r.skinnedRenderer_) return nullptr;
        const auto* s = static_cast<const SkinnedMeshRenderer*>(&r);
        return s->skinnedOk_ ? s : nullptr;
    }

    World& world_;
    std::unique_ptr<RenderBackend> backend_;
    RenderSettings settings_;
    QualitySettings quality_;
    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<LineRenderer*> lineRenderers_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<PointLight*> pointLights_;
    std::vector<SkinnedMeshRenderer*> skinned_;
    std::vector<std::pair<float, const PointLight*>> pointOrder_;
    uint64_t cameraOrder_ = 0;
    FrameDesc frame_;
    std::vector<UiDrawList> pendingUi_;
    // Working space of a frame, kept so that drawing allocates nothing once these have grown.
    std::vector<Camera*> drawOrder_;
    std::vector<vec3> linePoints_;
    std::vector<std::pair<float, size_t>> sortKeys_;
    std::vector<DrawItem> sortItems_;
    bool inFrame_ = false;
    bool presenting_ = true;
    Stats stats_;
    // In the browser what the 3D pass draws follows the frame rate (see FrameRateScaler): a phone's browser
    // offers no other way to keep a match smooth on a slow GPU. The desktop draws what the level says.
    bool followFrameRate_ = false;
    FrameRateScaler scaler_;
    std::chrono::steady_clock::time_point lastFrame_{};
};

}  // namespace zen
