#include "engine/render/gl_backend.hpp"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL2: the browser's OpenGL ES 3.0 entry points are linked directly
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/platform/log.hpp"

namespace zen {
namespace {

// The GLSL header: desktop GLSL 3.30, or GLSL ES 3.00 in the browser (WebGL2). Precision qualifiers are
// accepted (and ignored) by desktop GLSL 3.30, required by ES.
#ifdef __EMSCRIPTEN__
constexpr const char* kHeader = "#version 300 es\nprecision highp float;\n";
#else
constexpr const char* kHeader = "#version 330 core\nprecision highp float;\n";
#endif

constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform mat4 uLightViewProjection;
uniform vec4 uUvTransform;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLight;
out vec4 vColor;
#ifdef SKINNED
layout(location = 4) in vec4 aBones;
layout(location = 5) in vec4 aWeights;
uniform mat4 uBones[32];
#endif
void main() {
#ifdef SKINNED
    mat4 skin = uBones[int(aBones.x)] * aWeights.x + uBones[int(aBones.y)] * aWeights.y +
                uBones[int(aBones.z)] * aWeights.z + uBones[int(aBones.w)] * aWeights.w;
    vec4 world = skin * vec4(aPosition, 1.0);
    vNormal = mat3(skin) * aNormal;
#else
    vec4 world = uModel * vec4(aPosition, 1.0);
    vNormal = uNormalMatrix * aNormal;
#endif
    vWorld = world.xyz;
    vColor = aColor;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    vLight = uLightViewProjection * world;
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kLitFragment = R"(
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
in vec4 vColor;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;

#ifdef SHADOWS
float shadowFactor(float ndl) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    p.z -= 0.0008 + 0.0025 * (1.0 - ndl);
    // Four filtered taps half a texel and a bit off the centre: each compares four texels, so the
    // edge is as soft as the nine single taps it replaces, for under half the texture reads.
    float lit = 0.0;
    for (int x = 0; x <= 1; ++x)
        for (int y = 0; y <= 1; ++y)
            lit += texture(uShadowMap, vec3(p.xy + (vec2(float(x), float(y)) - 0.5) * (1.5 * uShadowTexel), p.z));
    return mix(1.0, lit / 4.0, uShadowStrength);
}
#endif

void main() {
    vec4 albedo = texture(uTexture, vUv) * uColor * vColor;
    vec3 rgb = albedo.rgb;
#ifndef UNLIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, -uLightDirection), 0.0);
#ifdef SHADOWS
    float shadow = ndl > 0.0 ? shadowFactor(ndl) : 1.0;
#else
    float shadow = 1.0;
#endif
    // Sky light from above, a darker bounce from below: flat faces stay readable in the shade.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    rgb = albedo.rgb * (ambient + uLightColor * ndl * shadow);
#endif
    rgb += uEmission;
#ifdef FOG
    float d = uFogDensity * length(vWorld - uCameraPosition);
    rgb = mix(uFogColor, rgb, clamp(exp(-d * d), 0.0, 1.0));
#endif
    fragColor = vec4(rgb, albedo.a);
}
)";

constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
#ifdef SKINNED
layout(location = 4) in vec4 aBones;
layout(location = 5) in vec4 aWeights;
uniform mat4 uBones[32];
#endif
void main() {
#ifdef SKINNED
    mat4 skin = uBones[int(aBones.x)] * aWeights.x + uBones[int(aBones.y)] * aWeights.y +
                uBones[int(aBones.z)] * aWeights.z + uBones[int(aBones.w)] * aWeights.w;
    gl_Position = uLightViewProjection * skin * vec4(aPosition, 1.0);
#else
    gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0);
#endif
}
)";

constexpr const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 a = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 sky = mix(uHorizon, uTop, pow(clamp(dir.y, 0.0, 1.0), 0.55));
    vec3 rgb = dir.y >= 0.0 ? sky : mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
    fragColor = vec4(rgb, 1.0);
}
)";

// Puts the finished 3D picture on the screen at the screen's size. Software rasterizers take a slow
// path for a scaling framebuffer blit into the window (15 ms a frame on llvmpipe at 1280x720); a
// triangle that samples the picture is an ordinary textured draw.
constexpr const char* kPresentVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kPresentFragment = R"(
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uPicture, vUv).rgb, 1.0); }
)";

constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vWorld = aPosition;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kLineFragment = R"(
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
    vec3 rgb = vColor.rgb;
    if (uFog == 1) {
        float d = uFogDensity * length(vWorld - uCameraPosition);
        rgb = mix(uFogColor, rgb, clamp(exp(-d * d), 0.0, 1.0));
    }
    fragColor = vec4(rgb, vColor.a);
}
)";

constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uAlphaTexture;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    fragColor = uAlphaTexture == 1 ? vec4(vColor.rgb, vColor.a * t.a) : vColor * t;
}
)";

GLuint compile(GLenum type, const char* defines, const char* body, const char* what) {
    const GLuint s = glCreateShader(type);
    const char* parts[3] = {kHeader, defines, body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        log::error("render: the {} shader did not compile: {}", what, info);
    }
    return s;
}

GLuint link(const char* vs, const char* fs, const char* defines, const char* what) {
    const GLuint p = glCreateProgram();
    const GLuint v = compile(GL_VERTEX_SHADER, defines, vs, what);
    const GLuint f = compile(GL_FRAGMENT_SHADER, defines, fs, what);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        log::error("render: the {} program did not link: {}", what, info);
    }
    return p;
}

// Uniform locations looked up once per program. They are keyed by the name's address: every name is a
// literal of this file, and building a string key for each of a frame's thousands of uniform calls cost
// more than the calls.
class Program {
public:
    void create(const char* vs, const char* fs, const char* what, const char* defines = "") {
        id_ = link(vs, fs, defines, what);
    }
    void destroy() {
        if (id_) glDeleteProgram(id_);
        id_ = 0;
    }
    GLuint id() const { return id_; }
    bool created() const { return id_ != 0; }
    GLint at(const char* name) {
        const auto it = locations_.find(name);
        if (it != locations_.end()) return it->second;
        const GLint loc = glGetUniformLocation(id_, name);
        locations_.emplace(name, loc);
        return loc;
    }
    void set(const char* n, int v) { glUniform1i(at(n), v); }
    void set(const char* n, float v) { glUniform1f(at(n), v); }
    void set(const char* n, const vec2& v) { glUniform2f(at(n), v.x, v.y); }
    void set(const char* n, const vec3& v) { glUniform3f(at(n), v.x, v.y, v.z); }
    void set(const char* n, const vec4& v) { glUniform4f(at(n), v.x, v.y, v.z, v.w); }
    void set(const char* n, const mat3& m) { glUniformMatrix3fv(at(n), 1, GL_FALSE, &m[0][0]); }
    void set(const char* n, const mat4& m) { glUniformMatrix4fv(at(n), 1, GL_FALSE, &m[0][0]); }
    void set(const char* n, const mat4* m, int count) { glUniformMatrix4fv(at(n), count, GL_FALSE, &m[0][0][0]); }

private:
    GLuint id_ = 0;
    std::unordered_map<const char*, GLint> locations_;

public:
    uint64_t passSerial = 0;  // the camera pass whose shared uniforms this program holds
};

// The lit shader's variants. A software rasterizer runs both sides of a branch on a uniform for every
// pixel (the shadow filter's nine taps even with shadows off), so each combination is its own program.
enum LitVariant : unsigned { kLitShadows = 1, kLitFog = 2, kLitUnlit = 4, kLitSkinned = 8, kLitVariants = 16 };

std::string litDefines(unsigned variant) {
    std::string d;
    if (variant & kLitShadows) d += "#define SHADOWS\n";
    if (variant & kLitFog) d += "#define FOG\n";
    if (variant & kLitUnlit) d += "#define UNLIT\n";
    if (variant & kLitSkinned) d += "#define SKINNED\n";
    return d;
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0, skinVbo = 0;
    GLsizei count = 0;
    uint64_t revision = 0;
    int64_t lastUsed = 0;
};

struct GpuTexture {
    GLuint id = 0;
    uint64_t revision = 0;
    int64_t lastUsed = 0;
};

// A colour and depth target at some size and sample count.
struct Target {
    GLuint fbo = 0, color = 0, colorTexture = 0, depth = 0;
    ivec2 size{0};
    int samples = 0;

    void destroy() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (colorTexture) glDeleteTextures(1, &colorTexture);
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = {};
    }
    void ensure(ivec2 s, int n, bool withDepth) {
        if (fbo && size == s && samples == n) return;
        destroy();
        size = s;
        samples = n;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (n > 1) {
            glGenRenderbuffers(1, &color);
            glBindRenderbuffer(GL_RENDERBUFFER, color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, s.x, s.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        } else {
            // A single-sampled picture is a texture, so the present pass can sample it.
            glGenTextures(1, &colorTexture);
            glBindTexture(GL_TEXTURE_2D, colorTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.x, s.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
        }
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            if (n > 1)
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, s.x, s.y);
            else
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, s.x, s.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log::error("render: a {}x{} target with {} samples is incomplete", s.x, s.y, n);
    }
};

class GlBackend final : public RenderBackend {
public:
    GlBackend() {
        depth_.create(kDepthVertex, kDepthFragment, "shadow");
        skinnedDepth_.create(kDepthVertex, kDepthFragment, "skinned shadow", "#define SKINNED\n");
        sky_.create(kSkyVertex, kSkyFragment, "sky");
        line_.create(kLineVertex, kLineFragment, "line");
        present_.create(kPresentVertex, kPresentFragment, "present");
        ui_.create(kUiVertex, kUiFragment, "UI");
        glGenVertexArrays(1, &emptyVao_);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
        // The sample counts the colour targets really come in. A driver rounds a count it lacks up to the
        // next it has (Mesa's software rasterizer turns 2 into 4), which would make a level that asks for
        // 2x pay for 4x; samplesFor picks the largest count at or under the one asked for instead.
#ifdef __EMSCRIPTEN__
        // WebGL2 answers only GL_SAMPLES (the list itself, largest first), not how long the list is.
        std::vector<GLint> listed(16, 0);
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, static_cast<GLsizei>(listed.size()), listed.data());
        for (const GLint n : listed)
            if (n > 0) sampleCounts_.push_back(n);
#else
        GLint counts = 0;
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &counts);
        if (counts > 0) {
            sampleCounts_.resize(static_cast<size_t>(counts));
            glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, counts, sampleCounts_.data());
        }
#endif

        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        const uint8_t px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        makeDynamic(lineVao_, lineVbo_, lineIbo_);
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, color)));

        makeDynamic(uiVao_, uiVbo_, uiIbo_);
        glBindVertexArray(uiVao_);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
        glBindVertexArray(0);
        log::info("render: OpenGL {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }

    ~GlBackend() override {
        for (auto& [id, m] : meshes_) freeMesh(m);
        for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &white_);
        if (shadowTex_) glDeleteTextures(1, &shadowTex_);
        if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
        scene_.destroy();
        resolve_.destroy();
        for (GLuint* b : {&lineVbo_, &lineIbo_, &uiVbo_, &uiIbo_}) glDeleteBuffers(1, b);
        for (GLuint* a : {&lineVao_, &uiVao_, &emptyVao_}) glDeleteVertexArrays(1, a);
        for (Program& p : lit_) p.destroy();
        for (Program* p : {&depth_, &skinnedDepth_, &sky_, &line_, &ui_, &present_}) p->destroy();
    }

    std::string name() const override { return "OpenGL"; }

    void renderFrame(const FrameDesc& frame) override {
        ++frameNumber_;
        screen_ = frame.screen;
        const float scale = math::clamp(frame.quality.renderScale, 0.25f, 1.0f);
        const ivec2 size = glm::max(ivec2(vec2(frame.screen) * scale + 0.5f), ivec2(1));
        const int samples = samplesFor(frame.antiAliasing);
        scene_.ensure(size, samples, true);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // triangles run clockwise seen from the front in our left-handed world
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);

        const bool shadows = frame.shadow.enabled && frame.hasLight && frame.shadowStrength > 0;
        if (shadows) drawShadowMap(frame.shadow);

        glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
        glViewport(0, 0, size.x, size.y);
        if (frame.cameras.empty()) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        for (const CameraPass& pass : frame.cameras) drawCamera(frame, pass, shadows);

        // Resolve the samples (a same-size blit), then draw the picture over the screen, scaled.
        GLuint picture = scene_.colorTexture;
        if (samples > 1) {
            resolve_.ensure(size, 1, false);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.fbo);
            glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            picture = resolve_.colorTexture;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.screen.x, frame.screen.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(present_.id());
        present_.set("uPicture", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, picture);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        if (frameNumber_ % 300 == 0) sweep();
    }

    void drawUi(const UiDrawList& list, ivec2 screen) override {
        if (list.commands.empty() || list.vertices.empty()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screen.x, screen.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui_.id());
        ui_.set("uScreen", vec2(screen));
        ui_.set("uTexture", 0);
        glBindVertexArray(uiVao_);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        const size_t indexCount = list.indices.size();
        for (const UiDrawCommand& c : list.commands) {
            if (c.indexCount == 0 || c.firstIndex >= indexCount) continue;
            const GLsizei count = static_cast<GLsizei>(std::min<size_t>(c.indexCount, indexCount - c.firstIndex));
            glBindTexture(GL_TEXTURE_2D, c.texture ? texture(*c.texture) : white_);
            ui_.set("uAlphaTexture", c.alphaTexture ? 1 : 0);
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(c.firstIndex * sizeof(uint32_t)));
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
    }

    void finish() override { glFinish(); }

    bool readPixels(int& width, int& height, std::vector<uint8_t>& rgba) override {
        width = screen_.x;
        height = screen_.y;
        if (width <= 0 || height <= 0) return false;
        rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // GL counts rows from the bottom; pictures count them from the top.
        const size_t row = static_cast<size_t>(width) * 4;
        std::vector<uint8_t> tmp(row);
        for (int y = 0; y < height / 2; ++y) {
            uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
            uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
            std::copy(a, a + row, tmp.data());
            std::copy(b, b + row, a);
            std::copy(tmp.data(), tmp.data() + row, b);
        }
        return glGetError() == GL_NO_ERROR;
    }

private:
    int samplesFor(int asked) const {
        asked = std::min(std::max(1, asked), std::max(1, maxSamples_));
        if (sampleCounts_.empty()) return asked;  // the driver did not say; trust it with the count
        for (const GLint n : sampleCounts_)
            if (n <= asked) return n;
        return 1;
    }

    static void makeDynamic(GLuint& vao, GLuint& vbo, GLuint& ibo) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBindVertexArray(0);
    }

    static void freeMesh(GpuMesh& m) {
        if (m.skinVbo) glDeleteBuffers(1, &m.skinVbo);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }

    // Frees what has not been drawn for a while (meshes and textures that their owners let go of).
    void sweep() {
        const int64_t cutoff = frameNumber_ - 600;
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (it->second.lastUsed < cutoff) {
                freeMesh(it->second);
                it = meshes_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (it->second.lastUsed < cutoff) {
                glDeleteTextures(1, &it->second.id);
                it = textures_.erase(it);
            } else {
                ++it;
            }
        }
    }

    const GpuMesh& mesh(const Mesh& m) {
        GpuMesh& g = meshes_[m.id()];
        g.lastUsed = frameNumber_;
        if (g.vao && g.revision == m.revision()) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        } else {
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        }
        // Indices past the vertex list would read outside the buffer; such a mesh is drawn as nothing.
        bool valid = true;
        for (uint32_t i : m.indices) valid = valid && i < m.vertices.size();
        if (!valid) log::error("render: mesh \"{}\" has indices past its {} vertices; not drawn", m.name, m.vertices.size());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(), GL_STATIC_DRAW);
        if (m.skinned()) {
            // Bone numbers past the palette would read outside the shader's array; they move with bone 0.
            std::vector<BoneWeights> skin = m.skin;
            const size_t bones = m.bindPoses.size();
            for (BoneWeights& w : skin)
                for (uint8_t& b : w.bone)
                    if (b >= bones) b = 0;
            if (!g.skinVbo) glGenBuffers(1, &g.skinVbo);
            glBindBuffer(GL_ARRAY_BUFFER, g.skinVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skin.size() * sizeof(BoneWeights)), skin.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(4);
            glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(BoneWeights), reinterpret_cast<void*>(offsetof(BoneWeights, bone)));
            glEnableVertexAttribArray(5);
            glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(BoneWeights), reinterpret_cast<void*>(offsetof(BoneWeights, weight)));
        }
        g.count = valid ? static_cast<GLsizei>(m.indices.size() / 3 * 3) : 0;
        g.revision = m.revision();
        glBindVertexArray(0);
        return g;
    }

    GLuint texture(const Texture& t) {
        GpuTexture& g = textures_[t.id()];
        g.lastUsed = frameNumber_;
        if (g.id && g.revision == t.revision()) return g.id;
        if (!g.id) glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
        const bool linear = t.filter == TextureFilter::Linear;
        if (t.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        t.mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : (linear ? GL_LINEAR : GL_NEAREST));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        const GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.revision = t.revision();
        return g.id;
    }

    void drawShadowMap(const ShadowPass& sp) {
        if (shadowSize_ != sp.size) {
            if (shadowTex_) glDeleteTextures(1, &shadowTex_);
            if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
            glGenTextures(1, &shadowTex_);
            glBindTexture(GL_TEXTURE_2D, shadowTex_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, sp.size, sp.size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            glGenFramebuffers(1, &shadowFbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
            const GLenum none = GL_NONE;
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                log::error("render: the {}x{} shadow map is incomplete", sp.size, sp.size);
            shadowSize_ = sp.size;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, sp.size, sp.size);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Both faces cast, so open shapes (quads, planes) cast too; the offset keeps lit faces clean.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        for (Program* p : {&depth_, &skinnedDepth_}) {
            glUseProgram(p->id());
            p->set("uLightViewProjection", sp.lightViewProjection);
        }
        glUseProgram(depth_.id());
        bool skinnedBound = false;
        for (const DrawItem& d : sp.casters) {
            const GpuMesh& g = mesh(*d.mesh);
            if (!g.count) continue;
            const bool skinned = d.bones && d.boneCount > 0 && g.skinVbo;
            if (skinned != skinnedBound) {
                glUseProgram(skinned ? skinnedDepth_.id() : depth_.id());
                skinnedBound = skinned;
            }
            if (skinned)
                skinnedDepth_.set("uBones", d.bones, std::min(d.boneCount, kMaxBones));
            else
                depth_.set("uModel", d.model);
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        shadowMatrix_ = sp.lightViewProjection;
    }

    void drawCamera(const FrameDesc& frame, const CameraPass& pass, bool shadows) {
        switch (pass.clear) {
            case CameraClear::Color:
                glClearColor(pass.background.r, pass.background.g, pass.background.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClear::Skybox:
                // The sky is drawn after the opaque geometry, only where none is: on a software
                // rasterizer its per-pixel ray was a whole screen of work under the scenery.
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClear::Nothing: break;
        }

        ++passSerial_;
        frame_ = &frame;
        pass_ = &pass;
        fog_ = frame.settings.fog;
        shadowsOn_ = shadows;
        current_ = nullptr;
        glActiveTexture(GL_TEXTURE1);
        // A sampler with comparison must always have a depth texture bound; without shadows it is never read.
        glBindTexture(GL_TEXTURE_2D, shadowTex_ ? shadowTex_ : 0);
        glActiveTexture(GL_TEXTURE0);

        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        for (const DrawItem& d : pass.opaque) drawItem(d, shadows);
        if (pass.clear == CameraClear::Skybox) {
            drawSky(pass);
            current_ = nullptr;
        }
        if (!pass.transparent.empty()) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            for (const DrawItem& d : pass.transparent) drawItem(d, shadows);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        if (!pass.lineIndices.empty()) drawLines(frame, pass);
    }

    // The lit program for a draw, bound, with the camera pass's uniforms set the first time it is used in
    // the pass (a program keeps its uniforms, so later draws of the pass set only their own).
    Program& useLit(unsigned variant) {
        Program& p = lit_[variant];
        if (!p.created()) p.create(kLitVertex, kLitFragment, "lit", litDefines(variant).c_str());
        if (&p != current_) {
            glUseProgram(p.id());
            current_ = &p;
        }
        if (p.passSerial == passSerial_) return p;
        p.passSerial = passSerial_;
        const FrameDesc& frame = *frame_;
        const RenderSettings& rs = frame.settings;
        p.set("uViewProjection", pass_->viewProjection);
        p.set("uLightViewProjection", shadowMatrix_);
        p.set("uLightDirection", frame.lightDirection);
        p.set("uLightColor", frame.hasLight ? vec3(frame.lightColor) : vec3(0));
        p.set("uAmbient", vec3(rs.ambientLight));
        p.set("uShadowStrength", frame.shadowStrength);
        p.set("uShadowTexel", shadowsOn_ ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
        p.set("uCameraPosition", pass_->position);
        p.set("uFogColor", vec3(rs.fogColor));
        p.set("uFogDensity", std::max(rs.fogDensity, 0.0f));
        p.set("uTexture", 0);
        p.set("uShadowMap", 1);
        return p;
    }

    void drawItem(const DrawItem& d, bool shadows) {
        const GpuMesh& g = mesh(*d.mesh);
        if (!g.count) return;
        const Material& m = *d.material;
        const bool skinned = d.bones && d.boneCount > 0 && g.skinVbo;
        const unsigned variant = (m.unlit ? kLitUnlit : (shadows && d.receiveShadows ? kLitShadows : 0u)) |
                                 (fog_ ? kLitFog : 0u) | (skinned ? kLitSkinned : 0u);
        Program& lit = useLit(variant);
        if (skinned) {
            lit.set("uBones", d.bones, std::min(d.boneCount, kMaxBones));
        } else {
            lit.set("uModel", d.model);
            lit.set("uNormalMatrix", glm::transpose(glm::inverse(mat3(d.model))));
        }
        lit.set("uUvTransform", vec4(m.textureScale, m.textureOffset));
        lit.set("uColor", m.color);
        lit.set("uEmission", vec3(m.emission));
        glBindTexture(GL_TEXTURE_2D, m.mainTexture ? texture(*m.mainTexture) : white_);
        // A mirroring scale turns the winding around.
        const bool mirrored = glm::determinant(mat3(d.model)) < 0;
        if (mirrored) glFrontFace(GL_CCW);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        if (mirrored) glFrontFace(GL_CW);
    }

    // At the far plane, behind everything drawn: the depth test leaves only the uncovered pixels to it.
    void drawSky(const CameraPass& pass) {
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky_.id());
        sky_.set("uInverseViewProjection", glm::inverse(pass.viewProjection));
        sky_.set("uTop", vec3(pass.skyTop));
        sky_.set("uHorizon", vec3(pass.skyHorizon));
        sky_.set("uGround", vec3(pass.ground));
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
    }

    void drawLines(const FrameDesc& frame, const CameraPass& pass) {
        glUseProgram(line_.id());
        line_.set("uViewProjection", pass.viewProjection);
        line_.set("uCameraPosition", pass.position);
        line_.set("uFog", frame.settings.fog ? 1 : 0);
        line_.set("uFogColor", vec3(frame.settings.fogColor));
        line_.set("uFogDensity", std::max(frame.settings.fogDensity, 0.0f));
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pass.lineVertices.size() * sizeof(LineVertex)), pass.lineVertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(pass.lineIndices.size() * sizeof(uint32_t)), pass.lineIndices.data(), GL_STREAM_DRAW);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(pass.lineIndices.size()), GL_UNSIGNED_INT, nullptr);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glBindVertexArray(0);
    }

    Program lit_[kLitVariants], depth_, skinnedDepth_, sky_, line_, ui_, present_;
    // The camera pass being drawn, for the lit programs' shared uniforms.
    uint64_t passSerial_ = 0;
    const FrameDesc* frame_ = nullptr;
    const CameraPass* pass_ = nullptr;
    const Program* current_ = nullptr;
    bool fog_ = false;
    bool shadowsOn_ = false;
    GLuint emptyVao_ = 0, white_ = 0;
    GLuint lineVao_ = 0, lineVbo_ = 0, lineIbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    GLuint shadowTex_ = 0, shadowFbo_ = 0;
    int shadowSize_ = 0;
    mat4 shadowMatrix_{1};
    GLint maxSamples_ = 1;
    std::vector<GLint> sampleCounts_;  // as the driver lists them, largest first
    Target scene_, resolve_;
    ivec2 screen_{0};
    int64_t frameNumber_ = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
};

}  // namespace

std::unique_ptr<RenderBackend> makeGlBackend() { return std::make_unique<GlBackend>(); }

}  // namespace zen
