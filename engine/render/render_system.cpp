/*
 * Keeps lists of the renderers, lines, cameras and lights that components add in onEnable and
 * remove in onDisable, and turns them into one frame description per render() call. render()
 * settles the quality, the sun, the bone palettes and the nearest point lights, builds a pass for
 * each camera and at most one shadow pass, and only then hands the frame to the backend. The
 * passes hold raw pointers to meshes, materials and palettes, so those must stay put until the
 * backend has drawn. UI lists submitted before the frame wait in a queue, and those submitted
 * between render() and endFrame() are drawn at once. The quality settings and the frame-rate
 * scaler feed render() with a copy of a level that it may lower for that frame alone.
 */
#include "engine/render/render_system.hpp"

#include <algorithm>
#include <array>

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"

namespace zen {
namespace {

// Planes of a view-projection matrix (OpenGL clip space), each as (normal, d) with inside >= 0.
struct Frustum {
    std::array<vec4, 6> planes;

    // glm stores columns, so the transpose gives the matrix rows. A point is inside when -w <= x
    // <= w, and likewise for y and z, which turns into row 3 plus or minus rows 0 to 2 being at
    // least zero.
    explicit Frustum(const mat4& m) {
        const mat4 t = glm::transpose(m);
        planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        // Dividing by the normal's length makes the plane equation give real distances, which
        // intersects() compares with box sizes. The floor avoids dividing by zero.
        for (vec4& p : planes) p /= std::max(glm::length(vec3(p)), 1e-12f);
    }
    // Tests the box against one plane at a time and rejects it once it lies wholly behind one. The
    // test errs towards keeping: a large box near a corner of the frustum can pass though it is
    // outside.
    bool intersects(const Bounds& b) const {
        const vec3 c = b.center(), e = b.extents();
        for (const vec4& p : planes) {
            // How far the box reaches along the plane's normal. With normal (1, 0, 0), d = 0 and
            // half-size 1, a centre at x = -2 gives -2 < -1 and is rejected, while x = -0.5
            // straddles the plane and stays.
            const float r = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
            if (glm::dot(vec3(p), c) + p.w < -r) return false;
        }
        return true;
    }
};

// Made on first use and shared by every renderer without a material of its own.
const MaterialRef& defaultMaterial() {
    static const MaterialRef m = Material::make("Default", Color{0.8f, 0.8f, 0.8f, 1});
    return m;
}

// The first material alone decides, even when there are more. An empty first slot counts as
// opaque, because the draw falls back to the default material.
bool castsShadow(const MeshRenderer& r) {
    if (r.shadowCastingMode == ShadowCasting::Off || !r.mesh) return false;
    const MaterialRef& m = r.materials.empty() ? defaultMaterial() : r.materials.front();
    return !m || !(m->transparent || m->additive);
}

}  // namespace

template <class T>
void RenderSystem::link(std::vector<T*>& list, T& item) {
    // renderSlot_ is the item's index in its list, and a negative value means it is not listed.
    // Adding a listed item again therefore changes nothing.
    if (item.renderSlot_ >= 0) return;
    item.renderSlot_ = static_cast<int32_t>(list.size());
    list.push_back(&item);
}

// Swap-and-pop keeps removal constant-time; the moved item learns its new slot.
template <class T>
void RenderSystem::unlink(std::vector<T*>& list, T& item) {
    const int32_t slot = item.renderSlot_;
    item.renderSlot_ = -1;
    // The slot counts only if the list really holds this item there, so removing something that
    // was never added leaves the list alone.
    if (slot < 0 || static_cast<size_t>(slot) >= list.size() || list[static_cast<size_t>(slot)] != &item) return;
    T* last = list.back();
    list[static_cast<size_t>(slot)] = last;
    // When the item is itself the last one, its slot must keep the -1 set above.
    if (last != &item) last->renderSlot_ = slot;
    list.pop_back();
}

// ---------------------------------------------------------------- components

const MaterialRef& MeshRenderer::material() const {
    // The method returns a reference, so the empty case needs an object that outlives the call.
    static const MaterialRef none;
    return materials.empty() ? none : materials.front();
}

void MeshRenderer::setMaterial(MaterialRef m) {
    // Replaces the first slot only; further materials stay as they are.
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials.front() = std::move(m);
}

Bounds MeshRenderer::worldBounds() const {
    // Without a mesh the box shrinks to a point at the transform.
    if (!mesh) return {transform().position(), transform().position()};
    return transformBounds(mesh->bounds(), transform().localToWorld());
}

void MeshRenderer::onEnable() { RenderSystem::of(world()).add(*this); }
void MeshRenderer::onDisable() { RenderSystem::of(world()).remove(*this); }

// Fills one matrix per bone that takes a vertex from the mesh's bind pose straight to world space,
// which is why the passes draw skinned meshes with an identity model matrix. Returns false with an
// empty palette when the mesh is not skinned, the bone count differs from the bind poses or
// exceeds kMaxBones, or a bone is missing.
bool SkinnedMeshRenderer::updatePalette() {
    palette_.clear();
    if (!mesh || !mesh->skinned() || bones.size() != mesh->bindPoses.size() || bones.size() > kMaxBones) return false;
    const DrawnPoses& poses = world().drawnPoses();
    bool first = true;
    for (size_t i = 0; i < bones.size(); ++i) {
        if (!bones[i]) {
            palette_.clear();
            return false;
        }
        const mat4 boneToWorld = poses.drawnMatrix(*bones[i]);
        palette_.push_back(boneToWorld * mesh->bindPoses[i]);
        // The fourth column is the bone's world position. The box wraps these points alone, so
        // boundsMargin has to cover the flesh around the bones, or the mesh is culled while still
        // partly in view.
        const vec3 p{boneToWorld[3]};
        if (first) bounds_ = {p, p};
        else encapsulate(bounds_, p);
        first = false;
    }
    bounds_.min -= vec3(boundsMargin);
    bounds_.max += vec3(boundsMargin);
    return true;
}

void PointLight::onEnable() { RenderSystem::of(world()).add(*this); }
void PointLight::onDisable() { RenderSystem::of(world()).remove(*this); }

void LineRenderer::setPosition(int index, const vec3& p) {
    if (index < 0 || index >= positionCount()) {
        log::warn("LineRenderer on \"{}\": position index {} is outside 0..{}", gameObject().name(), index,
                  positionCount() - 1);
        return;
    }
    positions[static_cast<size_t>(index)] = p;
}

void LineRenderer::onEnable() { RenderSystem::of(world()).add(*this); }
void LineRenderer::onDisable() { RenderSystem::of(world()).remove(*this); }

Camera* Camera::main(World& world) { return RenderSystem::of(world).mainCamera(); }

mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    const vec3 eye = t.position();
    return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

mat4 Camera::projectionMatrix(float aspect) const {
    const float fov = math::clamp(fieldOfView, 1.0f, 179.0f) * math::deg2rad;
    // The near plane stays above zero and the far plane at least 0.1% beyond it, as the projection
    // divides by their difference.
    const float nearZ = std::max(nearClipPlane, 1e-4f);
    const float farZ = std::max(farClipPlane, nearZ * 1.001f);
    return glm::perspectiveLH_NO(fov, std::max(aspect, 1e-4f), nearZ, farZ);
}

// Unprojects the pixel on the near and the far plane and joins the two points. Pixel y runs down
// and clip y runs up, hence the flip: on an 800 x 600 screen, pixel (400, 150) becomes (0, 0.5).
// The ray starts on the near plane, not at the eye.
Camera::Ray Camera::screenPointToRay(vec2 pixel, ivec2 screen) const {
    const vec2 size = glm::max(vec2(screen), vec2(1));
    const vec2 ndc{pixel.x / size.x * 2.0f - 1.0f, 1.0f - pixel.y / size.y * 2.0f};
    const mat4 inv = glm::inverse(projectionMatrix(size.x / size.y) * viewMatrix());
    vec4 a = inv * vec4(ndc, -1, 1), b = inv * vec4(ndc, 1, 1);
    // The inverse projection leaves homogeneous points; they are world positions only after the
    // division by w.
    a /= a.w;
    b /= b.w;
    return {vec3(a), math::normalizeSafe(vec3(b - a))};
}

// Returns pixels in x and y, and in z the distance along the view axis. A point behind the camera
// has a negative z and mirrored x and y, so a caller must look at z before using the pixel.
vec3 Camera::worldToScreenPoint(const vec3& p, ivec2 screen) const {
    const vec2 size = glm::max(vec2(screen), vec2(1));
    const vec4 view = viewMatrix() * vec4(p, 1);
    const vec4 clip = projectionMatrix(size.x / size.y) * view;
    const float w = std::fabs(clip.w) > 1e-8f ? clip.w : 1e-8f;
    const vec2 ndc = vec2(clip) / w;
    return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y, view.z};
}

void Camera::onEnable() { RenderSystem::of(world()).add(*this); }
void Camera::onDisable() { RenderSystem::of(world()).remove(*this); }

vec3 Light::direction() const { return math::normalizeSafe(transform().forward()); }
void Light::onEnable() { RenderSystem::of(world()).add(*this); }
void Light::onDisable() { RenderSystem::of(world()).remove(*this); }

// ---------------------------------------------------------------- quality

const std::vector<QualityLevel>& QualitySettings::levels() {
    // A level's number is its index here, so the order of the rows matters to setQualityLevel(),
    // kDefaultLevel and the scaler, which steps down by subtracting from the index.
    static const std::vector<QualityLevel> table = {
        // name, shadow map, its reach, anti-aliasing, resolution, detail, post effects, soft shadows, trilinear
        // Each level costs no more than the one below it and adds what is worth its price on a phone: High
        // the post effects over the plain surfaces, Very High the surfaces' detail (per pixel, the dearest).
        {"Very Low", 0, 0, 1, 0.6f, false, false, false, false},
        {"Low", 512, 30, 1, 0.7f, false, false, false, false},
        {"Medium", 1024, 40, 1, 0.8f, false, false, false, false},
        {"High", 1024, 60, 2, 0.85f, false, true, false, false},
        {"Very High", 2048, 80, 4, 1.0f, true, true, true, true},
        {"Ultra", 4096, 100, 4, 1.0f, true, true, true, true},
    };
    return table;
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (const QualityLevel& l : levels()) out.push_back(l.name);
    return out;
}

void QualitySettings::setQualityLevel(int level, bool applyExpensiveChanges) {
    const int last = static_cast<int>(levels().size()) - 1;
    if (level < 0 || level > last) {
        log::warn("quality level {} does not exist; using {}", level, math::clamp(level, 0, last));
        level = math::clamp(level, 0, last);
    }
    level_ = level;
    // The level itself changes at once. When expensive changes are put off, antiAliasing_ keeps
    // its old value until targetsRebuilt() or a later call that applies them.
    if (applyExpensiveChanges) antiAliasing_ = current().antiAliasing;
}

void QualitySettings::setRenderScaleFactor(float factor) {
    // The factor is held to 0.25..1, and NaN or infinity falls back to 1.
    renderScaleFactor_ = std::isfinite(factor) ? math::clamp(factor, 0.25f, 1.0f) : 1.0f;
}

// Gathers frame times into a stretch, judges the stretch by its median and moves at most one step
// per stretch. Most calls only add a sample; they return true just when the player's lower level
// has forced down_ to shrink.
bool FrameRateScaler::frameTook(double ms, int levelsBelow) {
    levelsBelow = std::max(levelsBelow, 0);
    const int before = down_;
    const float beforeFactor = factor_;
    down_ = std::min(down_, levelsBelow);  // the player chose a lower level meanwhile
    if (!std::isfinite(ms) || ms <= 0) return down_ != before;
    if (ms >= tuning_.stallMs) {
        stretch_.clear();  // what came before the gap says nothing about the frames after it
        stretchTime_ = 0;
        return down_ != before;
    }
    stretch_.push_back(ms);
    stretchTime_ += ms;
    const int frames = static_cast<int>(stretch_.size());
    // A stretch ends at 24 frames with the default tuning, or sooner once it has at least three
    // frames and 800 ms. Frames of 40 ms are judged after 20 of them, frames of 300 ms after
    // three.
    if (frames < std::max(tuning_.stretch, 1) && (frames < 3 || stretchTime_ < tuning_.stretchMs))
        return down_ != before;
    // nth_element puts the median in the middle without sorting the rest, which is enough here;
    // the order of the samples no longer matters as they are cleared next.
    std::nth_element(stretch_.begin(), stretch_.begin() + static_cast<std::ptrdiff_t>(stretch_.size() / 2), stretch_.end());
    const double typical = stretch_[stretch_.size() / 2];
    stretch_.clear();
    stretchTime_ = 0;

    // The flag lasts for one stretch: it tells this judgement whether the previous one stepped up,
    // and is cleared so that a later slow stretch is not blamed on that step.
    const bool raised = justRaised_;
    justRaised_ = false;
    // Between quickMs and slowMs nothing moves, and the hold does not count down either. This gap
    // keeps the picture from flipping between two settings.
    if (typical > tuning_.slowMs) {
        if (down_ < levelsBelow) {
            ++down_;
        } else {
            // The 3D picture's cost goes with its pixels, the square of the factor: aim at the slow mark in
            // one go, but by no more than a fifth at a time, as not all of a frame's time is pixels.
            const float step = static_cast<float>(std::sqrt(tuning_.slowMs / typical));
            factor_ = std::max(tuning_.lowest, factor_ * std::max(step, 0.8f));
        }
        // Going straight back up would only find the slow frames again; a step up that had to be taken
        // back at once waits twice as long before the next try.
        nextHold_ = raised ? std::min(std::max(nextHold_, 1) * 2, tuning_.longestHold) : tuning_.holdAfterDrop;
        // With the default tuning the hold starts at 8 quick stretches and grows to 16, 32 and
        // then 64 while each step up fails at once. A drop that did not directly follow a step up
        // sets it back to 8.
        hold_ = nextHold_;
    } else if (typical < tuning_.quickMs) {
        if (hold_ > 0) {
            --hold_;
        } else if (factor_ < 1) {
            // The resolution returns to full before any quality level does, the reverse of the way
            // down. From 0.87 it takes two steps: 0.94, then 1.
            factor_ = std::min(1.0f, factor_ * tuning_.raise);
            justRaised_ = true;
        } else if (down_ > 0) {
            --down_;
            justRaised_ = true;
        }
    }
    // Once the factor sits at its lowest, further slow stretches change nothing and report false.
    return down_ != before || factor_ != beforeFactor;
}

void FrameRateScaler::reset() {
    down_ = 0;
    factor_ = 1;
    hold_ = nextHold_ = 0;
    justRaised_ = false;
    stretchTime_ = 0;
    stretch_.clear();
}

// ---------------------------------------------------------------- system

RenderSystem::RenderSystem(World& world, std::unique_ptr<RenderBackend> backend)
    : world_(world), backend_(backend ? std::move(backend) : std::make_unique<NullRenderBackend>()) {
#ifdef __EMSCRIPTEN__
    // Builds for the web start with the frame-rate scaler switched on.
    followFrameRate_ = true;
#endif
}

RenderSystem::~RenderSystem() {
    // Components that outlive the system (they should not) must not reach back into it.
    for (auto* r : meshRenderers_) r->renderSlot_ = -1;
    for (auto* r : lineRenderers_) r->renderSlot_ = -1;
    for (auto* c : cameras_) c->renderSlot_ = -1;
    for (auto* l : lights_) l->renderSlot_ = -1;
    for (auto* l : pointLights_) l->renderSlot_ = -1;
    for (auto* r : skinned_) r->skinSlot_ = -1;
}

void RenderSystem::add(MeshRenderer& r) {
    link(meshRenderers_, r);
    // A skinned renderer is in two lists with a separate index for each: it is drawn through
    // meshRenderers_, and skinned_ is there so that render() can update the palettes without
    // searching. The skinnedRenderer_ flag is what the cast below relies on.
    if (r.skinnedRenderer_ && r.skinSlot_ < 0) {
        r.skinSlot_ = static_cast<int32_t>(skinned_.size());
        skinned_.push_back(static_cast<SkinnedMeshRenderer*>(&r));
    }
}
void RenderSystem::remove(MeshRenderer& r) {
    unlink(meshRenderers_, r);
    const int32_t slot = r.skinSlot_;
    r.skinSlot_ = -1;
    if (slot < 0 || static_cast<size_t>(slot) >= skinned_.size() || skinned_[static_cast<size_t>(slot)] != &r) return;
    skinned_[static_cast<size_t>(slot)] = skinned_.back();
    skinned_[static_cast<size_t>(slot)]->skinSlot_ = slot;
    skinned_.pop_back();
}
void RenderSystem::add(PointLight& l) { link(pointLights_, l); }
void RenderSystem::remove(PointLight& l) { unlink(pointLights_, l); }
void RenderSystem::add(LineRenderer& r) { link(lineRenderers_, r); }
void RenderSystem::remove(LineRenderer& r) { unlink(lineRenderers_, r); }
void RenderSystem::add(Camera& c) {
    // The number must be taken before link() sets the slot. A camera that is disabled and enabled
    // again gets a new, later number and so loses its place among equals.
    if (c.renderSlot_ < 0) c.order_ = ++cameraOrder_;
    link(cameras_, c);
}
void RenderSystem::remove(Camera& c) { unlink(cameras_, c); }
void RenderSystem::add(Light& l) { link(lights_, l); }
void RenderSystem::remove(Light& l) { unlink(lights_, l); }

// Picks the tagged camera that was enabled earliest. It compares order_ rather than list position
// because removals shuffle the list. Returns null when no listed camera has the tag.
Camera* RenderSystem::mainCamera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_)
        if (c->gameObject().compareTag("MainCamera") && (!best || c->order_ < best->order_)) best = c;
    return best;
}

// Inside a frame the list goes straight to the backend; otherwise it waits for the next render().
// While nothing is presented it is dropped, so the queue cannot grow.
void RenderSystem::submitUi(const UiDrawList& list) {
    if (list.commands.empty() || !presenting_) return;
    if (inFrame_)
        backend_->drawUi(list, frame_.screen);
    else
        pendingUi_.push_back(list);
}

// The order of the steps matters: poses are prepared first, quality is settled before lights and
// passes read it, palettes exist before any pass points at them, and the backend is called last.
void RenderSystem::render() {
    stats_ = {};
    world_.drawnPoses().prepare();
    if (!presenting_) {
        pendingUi_.clear();
        return;
    }
    // At least one pixel each way, so a minimised window does not make the aspect divide by zero.
    const ivec2 screen = glm::max(world_.app().screenSize(), ivec2(1));
    const float aspect = static_cast<float>(screen.x) / static_cast<float>(screen.y);
    frame_.screen = screen;
    // A copy, so the changes below last for this frame and leave the player's settings untouched.
    frame_.quality = quality_.current();
    frame_.antiAliasing = quality_.antiAliasing();
    if (followFrameRate_) {
        const auto now = std::chrono::steady_clock::now();
        const int level = quality_.qualityLevel();
        // A default time point means there is no previous frame to measure from. The level is
        // passed as the number of levels below it: at level 4 the scaler can go down four steps,
        // to level 0.
        if (lastFrame_ != std::chrono::steady_clock::time_point{} &&
            scaler_.frameTook(std::chrono::duration<double, std::milli>(now - lastFrame_).count(), level))
            log::info("render: keeping up with quality level {} at {:.0f}% of its resolution",
                      level - scaler_.levelsDown(), scaler_.factor() * 100);
        lastFrame_ = now;
        if (scaler_.levelsDown() > 0)
            frame_.quality = QualitySettings::levels()[static_cast<size_t>(level - scaler_.levelsDown())];
        // Once frames are slow, a put-off change to less anti-aliasing cannot wait for the next rebuild.
        if (scaler_.levelsDown() > 0 || scaler_.factor() < 1)
            frame_.antiAliasing = std::min(frame_.antiAliasing, frame_.quality.antiAliasing);
        frame_.quality.renderScale *= scaler_.factor();
    }
    // The scales multiply. Very Low's 0.6 with a scaler factor of 0.87 and a battery factor of 0.5
    // draws at about 0.26 of the screen's resolution.
    frame_.quality.renderScale *= quality_.renderScaleFactor();
    frame_.settings = settings_;
    frame_.time = world_.time().unscaledTime();

    // The sun: the first light that was enabled.
    const Light* sun = nullptr;
    for (const Light* l : lights_)
        if (!sun || l->renderSlot_ < sun->renderSlot_) sun = l;
    frame_.hasLight = sun != nullptr;
    if (sun) {
        frame_.lightDirection = sun->direction();
        // A negative intensity counts as zero, so a light cannot take colour away.
        frame_.lightColor = sun->color * std::max(sun->intensity, 0.0f);
        frame_.lightColor.a = 1;
        frame_.shadowStrength = sun->shadows == LightShadows::None ? 0.0f : math::clamp01(sun->shadowStrength);
    }

    // Bones first: every pass of the frame draws the skinned meshes with the same palette.
    for (SkinnedMeshRenderer* r : skinned_) r->skinnedOk_ = r->updatePalette();

    Camera* viewer = mainCamera();
    // Without a tagged camera, some listed one stands in. The viewer is the reference for choosing
    // point lights and for fitting the shadow map.
    if (!viewer && !cameras_.empty()) viewer = cameras_.front();
    // The point lights nearest the viewer, as many as the shader takes.
    frame_.pointLights.clear();
    if (frame_.quality.detail && !pointLights_.empty()) {
        const vec3 eye = viewer ? viewer->transform().position() : vec3{0};
        pointOrder_.clear();
        // Ranks lights by the distance to the edge of their reach, not to their centre: one 30 m
        // away with a range of 25 scores 5 and goes before one 10 m away with a range of 2, which
        // scores 8. Lights without intensity or range take no place.
        for (const PointLight* l : pointLights_)
            if (l->intensity > 0 && l->range > 0)
                pointOrder_.emplace_back(glm::length(l->transform().position() - eye) - l->range, l);
        const size_t n = std::min<size_t>(pointOrder_.size(), kMaxPointLights);
        // Only the first n places need sorting; the rest are not used.
        std::partial_sort(pointOrder_.begin(), pointOrder_.begin() + static_cast<std::ptrdiff_t>(n), pointOrder_.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < n; ++i) {
            const PointLight& l = *pointOrder_[i].second;
            Color c = l.color * l.intensity;
            c.a = 1;
            frame_.pointLights.push_back({l.transform().position(), c, l.range});
        }
    }

    std::vector<Camera*>& order = drawOrder_;
    order.assign(cameras_.begin(), cameras_.end());
    // Lower depth comes first. Equal depths go by order_, as the list's own order changes with
    // removals and std::sort does not keep ties in place.
    std::sort(order.begin(), order.end(), [](const Camera* a, const Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->order_ < b->order_;
    });
    frame_.cameras.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) buildCameraPass(*order[i], aspect, frame_.cameras[i]);
    stats_.cameras = static_cast<int>(order.size());

    // frame_ is reused, so last frame's shadow state has to be cleared even when no shadow pass
    // follows; the old casters point at meshes that may be gone.
    frame_.shadow.enabled = false;
    frame_.shadow.casters.clear();
    if (sun && viewer && sun->shadows != LightShadows::None && frame_.quality.shadowMapSize > 0)
        buildShadowPass(viewer, aspect, *sun);
    stats_.shadowCasters = static_cast<int>(frame_.shadow.casters.size());

    backend_->renderFrame(frame_);
    inFrame_ = true;
    // Lists queued before the frame are drawn now, ahead of those submitted while inFrame_ is set,
    // which keeps the order of submission.
    for (const UiDrawList& list : pendingUi_) backend_->drawUi(list, frame_.screen);
    pendingUi_.clear();
}

void RenderSystem::endFrame() { inFrame_ = false; }

// Fills the pass with the camera's matrices, the visible meshes sorted for drawing, and the line
// geometry facing this camera. The pass object is reused from frame to frame, so everything it
// holds is set or cleared here.
void RenderSystem::buildCameraPass(const Camera& camera, float aspect, CameraPass& pass) {
    const DrawnPoses& poses = world_.drawnPoses();
    pass.camera = &camera;
    pass.view = camera.viewMatrix();
    pass.position = camera.transform().position();
    if (const mat4* c = poses.correction(camera.transform())) {
        // A camera riding a moving body is drawn from where the body is drawn.
        const Transform& t = camera.transform();
        // Only the rotation part is applied to the directions; the position takes the whole
        // matrix.
        const mat3 turn(*c);
        pass.position = vec3(*c * vec4(t.position(), 1));
        pass.view = glm::lookAtLH(pass.position, pass.position + turn * t.forward(), turn * t.up());
    }
    pass.projection = camera.projectionMatrix(aspect);
    pass.viewProjection = pass.projection * pass.view;
    pass.clear = camera.clearFlags;
    pass.background = camera.backgroundColor;
    pass.skyTop = camera.skyTopColor;
    pass.skyHorizon = camera.skyHorizonColor;
    pass.ground = camera.groundColor;
    pass.opaque.clear();
    pass.transparent.clear();
    pass.lineVertices.clear();
    pass.lineIndices.clear();
    pass.lines.clear();

    const Frustum frustum(pass.viewProjection);
    // How much nearer than it is a thing looks through this camera than through a 60 degree one.
    const float zoom = std::tan(math::clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * math::deg2rad) /
                       std::tan(30.0f * math::deg2rad);
    for (const MeshRenderer* r : meshRenderers_) {
        if (!r->mesh || r->shadowCastingMode == ShadowCasting::ShadowsOnly) continue;
        if (!camera.drawsLayer(r->gameObject().layer())) continue;
        const SkinnedMeshRenderer* skin = skinnedDraw(*r);
        const mat4* c = skin ? nullptr : poses.correction(r->transform());
        // Skinned meshes are already in world space through their palette. Rigid ones use their
        // transform, moved by the drawn-pose correction where there is one, and the bounds below
        // follow the same choice so that culling matches what is drawn.
        const mat4 model = skin ? mat4(1) : c ? *c * r->transform().localToWorld() : r->transform().localToWorld();
        const Bounds b = skin ? skin->skinnedBounds() : c ? transformBounds(r->mesh->bounds(), model) : r->worldBounds();
        if (!frustum.intersects(b)) {
            ++stats_.culled;
            continue;
        }
        const float distance = glm::length(b.center() - pass.position);
        const Mesh* drawn = r->mesh.get();
        // At 30 degrees of view the zoom is 0.268 / 0.577 = 0.46, so a mesh 100 m away counts as
        // 46 m and keeps its detail longer. A skinned far mesh must have as many bind poses as the
        // palette has matrices, since it is drawn with the same palette.
        if (r->farMesh && distance * zoom > r->farDistance &&
            (!skin || (r->farMesh->skinned() && r->farMesh->bindPoses.size() == skin->palette().size())))
            drawn = r->farMesh.get();
        // A renderer without materials still gets one slot, drawn with the default material.
        const size_t slots = std::max<size_t>(1, r->materials.size());
        // Each slot draws the whole mesh again, so two materials on 500 triangles add 1000 to the
        // count. Slots after the first go to the transparent list even when opaque; having equal
        // distances, they keep their slot order through the sort there.
        for (size_t i = 0; i < slots; ++i) {
            const Material* m = r->materials.empty() || !r->materials[i] ? defaultMaterial().get()
                                                                         : r->materials[i].get();
            DrawItem item{drawn, m, model, distance, r->receiveShadows, r};
            if (skin) {
                item.bones = skin->palette().data();
                item.boneCount = static_cast<int>(skin->palette().size());
            }
            (m->transparent || m->additive || i > 0 ? pass.transparent : pass.opaque).push_back(item);
            stats_.triangles += static_cast<int>(drawn->triangleCount());
        }
    }
    // Nearest first, so the depth test can discard hidden pixels before they are shaded.
    std::sort(pass.opaque.begin(), pass.opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    // Back to front; items at the same distance keep the order they were listed in (the sort keys carry
    // it), without the scratch memory a stable sort would ask for every frame.
    sortKeys_.clear();
    for (size_t i = 0; i < pass.transparent.size(); ++i) sortKeys_.emplace_back(pass.transparent[i].distance, i);
    std::sort(sortKeys_.begin(), sortKeys_.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // The items are read from a copy, because writing them in place would overwrite some that are
    // still to be moved.
    sortItems_.assign(pass.transparent.begin(), pass.transparent.end());
    for (size_t i = 0; i < sortKeys_.size(); ++i) pass.transparent[i] = sortItems_[sortKeys_[i].second];
    stats_.drawCalls += static_cast<int>(pass.opaque.size() + pass.transparent.size());

    // Line geometry is built anew for each camera, since it turns to face that camera's eye.
    for (const LineRenderer* line : lineRenderers_)
        if (camera.drawsLayer(line->gameObject().layer())) appendLine(*line, pass.position, pass);
}

// Adds one quad per segment to the pass's shared vertex and index lists. Fewer than two points
// draw nothing.
void RenderSystem::appendLine(const LineRenderer& line, const vec3& eye, CameraPass& pass) {
    const size_t n = line.positions.size();
    if (n < 2) return;
    std::vector<vec3>& points = linePoints_;
    // A working copy, so that moving the points to world space leaves the component's own
    // positions alone.
    points.assign(line.positions.begin(), line.positions.end());
    if (!line.useWorldSpace) {
        const mat4 m = world_.drawnPoses().drawnMatrix(line.transform());
        for (vec3& p : points) p = vec3(m * vec4(p, 1));
    }
    float total = 0;
    // Width and colour follow the length travelled, not the point's index. With points at 0, 1 and
    // 4 the middle one has a share of 0.25, so a width going from 1 to 2 is 1.25 there.
    for (size_t i = 1; i < n; ++i) total += glm::length(points[i] - points[i - 1]);
    const Color tint = line.material ? line.material->color : colors::white;
    float along = 0;
    pass.lines.push_back(&line);
    for (size_t i = 0; i + 1 < n; ++i) {
        const vec3 a = points[i], b = points[i + 1];
        const float len = glm::length(b - a);
        // Repeated points have no direction to widen across, so they give no quad.
        if (len < 1e-6f) continue;
        const float ta = total > 0 ? along / total : 0, tb = total > 0 ? (along + len) / total : 1;
        along += len;
        // Widen the segment across the view so it faces the camera from any side.
        vec3 side = glm::cross(b - a, eye - (a + b) * 0.5f);
        side = math::normalizeSafe(side);
        // A segment seen exactly end-on gives a zero cross product; any fixed side will do then.
        if (side == vec3{0}) side = math::right;
        const float wa = math::lerp(line.startWidth, line.endWidth, ta) * 0.5f;
        const float wb = math::lerp(line.startWidth, line.endWidth, tb) * 0.5f;
        const Color ca = math::lerp(line.startColor, line.endColor, ta) * tint;
        const Color cb = math::lerp(line.startColor, line.endColor, tb) * tint;
        const uint32_t base = static_cast<uint32_t>(pass.lineVertices.size());
        pass.lineVertices.push_back({a - side * wa, ca});
        pass.lineVertices.push_back({a + side * wa, ca});
        pass.lineVertices.push_back({b + side * wb, cb});
        pass.lineVertices.push_back({b - side * wb, cb});
        // Two triangles, 0-1-2 and 0-2-3, offset by base because all lines of the pass share one
        // vertex list.
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) pass.lineIndices.push_back(base + k);
    }
}

// Fits an orthographic light view around the part of the viewer's frustum that gets shadows, then
// lists the casters that fall inside it. Expects shadowMapSize above zero, which render() checks
// before calling.
void RenderSystem::buildShadowPass(const Camera* viewer, float aspect, const Light& light) {
    ShadowPass& sp = frame_.shadow;
    const QualityLevel& q = frame_.quality;
    // Shadows reach to the level's distance, but no farther than the camera sees and, unless that
    // cuts it short, at least 1 m past the near plane, which keeps the division below away from
    // zero.
    const float farZ = std::min(viewer->farClipPlane, std::max(q.shadowDistance, viewer->nearClipPlane + 1));
    // A sphere around the part of the view that gets shadows; a sphere keeps the map's size steady as the
    // camera turns, which stops shadow edges from crawling.
    const Transform& t = viewer->transform();
    const float tanHalf = std::tan(math::clamp(viewer->fieldOfView, 1.0f, 179.0f) * 0.5f * math::deg2rad);
    const float nearZ = viewer->nearClipPlane;
    const vec3 farCorner{tanHalf * aspect * farZ, tanHalf * farZ, farZ};
    // Centre on the view axis that is as far from the near and the far corners.
    const float k = tanHalf * tanHalf * (1 + aspect * aspect);
    // With k the squared half-diagonal at depth 1, the near and far corners are equally distant at
    // z = (far + near)(1 + k) / 2. At 60 degrees and 16:9, k is about 1.39, so with far at 80 the
    // result of about 95 is clamped to 80 and the radius is about 94.
    const float z = math::clamp((farZ * farZ * (1 + k) - nearZ * nearZ * (1 + k)) / (2 * (farZ - nearZ)) , nearZ, farZ);
    const float radius = glm::length(farCorner - vec3{0, 0, z});
    vec3 center = t.position() + t.forward() * z;

    const vec3 dir = light.direction();
    // Looking almost straight up or down, the usual up vector is nearly parallel to the view
    // direction and lookAt could not build its axes from it.
    const vec3 upHint = std::fabs(dir.y) > 0.99f ? math::forward : math::up;
    const float backoff = radius + 60.0f;  // room for casters between the light and the view
    mat4 lightView = glm::lookAtLH(center - dir * backoff, center, upHint);
    // Snap the centre to whole shadow-map texels in light space.
    const float texel = 2 * radius / static_cast<float>(q.shadowMapSize);
    vec3 lc = vec3(lightView * vec4(center, 1));
    const vec3 snapped{std::floor(lc.x / texel) * texel, std::floor(lc.y / texel) * texel, lc.z};
    center += vec3(glm::inverse(lightView) * vec4(snapped - lc, 0));
    lightView = glm::lookAtLH(center - dir * backoff, center, upHint);
    // The depth range runs from just in front of the light's eye to the far side of the sphere, so
    // casters standing between the light and the view are included.
    const mat4 lightProj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.1f, backoff + radius);

    sp.enabled = true;
    sp.size = q.shadowMapSize;
    sp.lightViewProjection = lightProj * lightView;
    const Frustum frustum(sp.lightViewProjection);
    const DrawnPoses& poses = world_.drawnPoses();
    for (const MeshRenderer* r : meshRenderers_) {
        // Shadows-only renderers pass here although the camera pass skips them. The layers are the
        // viewer's, so what it does not draw casts no shadow in any camera's picture.
        if (!castsShadow(*r) || !viewer->drawsLayer(r->gameObject().layer())) continue;
        const SkinnedMeshRenderer* skin = skinnedDraw(*r);
        const mat4* c = skin ? nullptr : poses.correction(r->transform());
        const mat4 model = skin ? mat4(1) : c ? *c * r->transform().localToWorld() : r->transform().localToWorld();
        const Bounds b = skin ? skin->skinnedBounds() : c ? transformBounds(r->mesh->bounds(), model) : r->worldBounds();
        // Culled against the light's box rather than the camera's view: an object off screen can
        // still throw a shadow into the picture.
        if (!frustum.intersects(b)) continue;
        // The shadow map needs outlines: a rigid mesh's far copy serves it where there is one.
        DrawItem item{r->farMesh && !skin ? r->farMesh.get() : r->mesh.get(), nullptr, model, 0, false, r};
        if (skin) {
            item.bones = skin->palette().data();
            item.boneCount = static_cast<int>(skin->palette().size());
            const Mesh* proxy = skin->shadowMesh.get();
            if (proxy && proxy->skinned() && proxy->bindPoses.size() == skin->palette().size()) item.mesh = proxy;
        }
        sp.casters.push_back(item);
        stats_.shadowTriangles += static_cast<int>(item.mesh->triangleCount());
    }
}

}  // namespace zen
