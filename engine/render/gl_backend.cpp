/*
 * Draws a frame with OpenGL: a shadow map when there is one to cast, then for each camera its
 * opaque items, sky, transparent items and lines into an offscreen target, and last a triangle
 * that scales the picture to the window, with bloom added if asked for. The UI goes straight onto
 * the window, so it has to come after the frame. Meshes and textures are uploaded when a draw
 * first needs them, again when their revision changes, and freed by a periodic sweep. Shader
 * variants come from preprocessor defines, many of them compiled on first use. With post effects
 * on, the picture's alpha holds glow instead of opacity, so the clears, the blend functions and
 * the shaders have to agree about it.
 */
#include "engine/render/gl_backend.hpp"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL2: the browser's OpenGL ES 3.0 entry points are linked directly
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>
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

// Ahead of every vertex shader's body: what its skinned variant (SKINNED defined) adds, the bone numbers and
// weights of each vertex, the palette, and the blend of up to four bones.
constexpr const char* kSkinning = R"(
#ifdef SKINNED
layout(location = 4) in vec4 aBones;
layout(location = 5) in vec4 aWeights;
uniform mat4 uBones[32];
mat4 skinMatrix() {
    return uBones[int(aBones.x)] * aWeights.x + uBones[int(aBones.y)] * aWeights.y +
           uBones[int(aBones.z)] * aWeights.z + uBones[int(aBones.w)] * aWeights.w;
}
#endif
)";

// A skinned vertex skips uModel and uNormalMatrix, so the bone matrices must carry it all the way
// to world space. The normal may leave here with a length other than one; the fragment shader
// normalizes it. uUvTransform holds the scale in xy and the offset in zw: a coordinate of 0.5 with
// scale 2 and offset 0.25 becomes 1.25. vLight is passed on undivided, and the fragment shader
// divides by w.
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
void main() {
#ifdef SKINNED
    mat4 skin = skinMatrix();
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

// Points outside the shadow map count as lit. A point light fades by the square of 1 - d2 /
// range^2: with range 10 and distance 5 that is 0.75 squared, about 0.56, and at distance 10 it is
// zero. Fog keeps exp(-d * d) of the colour, so density 0.01 at distance 100 leaves about 0.37.
// The tone map turns 1.0 at exposure 1 into 0.7 + 0.3 * 0.5 = 0.85. The glow is faded by the fog
// too, or a distant lamp would bloom through it at full strength.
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
#ifdef DETAIL
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
// Normalized Blinn-Phong from the roughness, worked out per material: the exponent, the highlight's
// scale (the normalisation that keeps a rough surface's wide highlight as much light as a smooth one's
// sharp one), how metallic it is, and how much of the sky a metal shows.
uniform vec4 uSurface;
#endif
#ifdef POINTS
uniform vec4 uPointPosition[4];  // w: 1 / range^2
uniform vec3 uPointColor[4];
#endif
#ifdef NORMALMAP
uniform sampler2D uNormalMap;
uniform float uNormalStrength;
#endif
#ifdef POST
uniform float uExposure;
uniform float uOpaque;  // 1: the alpha written is the glow the bloom picks up; 0: the blend's alpha
#endif
out vec4 fragColor;

#ifdef SHADOWS
float shadowFactor(float ndl) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    p.z -= 0.0008 + 0.0025 * (1.0 - ndl);
    // Four filtered taps half a texel and a bit off the centre: each compares four texels, so the
    // edge is as soft as the nine single taps it replaces, for under half the texture reads.
    float lit = 0.0;
#ifdef TWO_TAPS
    // The cheaper levels: two taps across the diagonal, eight texels.
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.25) * (1.5 * uShadowTexel), p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.25) * (1.5 * uShadowTexel), p.z));
    return mix(1.0, lit / 2.0, uShadowStrength);
#endif
    for (int x = 0; x <= 1; ++x)
        for (int y = 0; y <= 1; ++y)
            lit += texture(uShadowMap, vec3(p.xy + (vec2(float(x), float(y)) - 0.5) * (1.5 * uShadowTexel), p.z));
    return mix(1.0, lit / 4.0, uShadowStrength);
}
#endif

#ifdef NORMALMAP
// The meshes carry no tangents: the frame comes from how the position and the texture coordinates change
// across the screen (a cotangent frame), which also follows mirrored and stretched mappings.
vec3 detailNormal(vec3 n) {
    vec3 dp1 = dFdx(vWorld), dp2 = dFdy(vWorld);
    vec2 duv1 = dFdx(vUv), duv2 = dFdy(vUv);
    vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    // The determinant's sign: the world is left-handed and the mapping may be mirrored.
    float s = dot(dp1, dp2perp) < 0.0 ? -1.0 : 1.0;
    float scale = s * inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
    vec3 m = texture(uNormalMap, vUv).xyz * 2.0 - 1.0;
    m.xy *= uNormalStrength;
    return normalize(t * (m.x * scale) + b * (m.y * scale) + n * max(m.z, 0.05));
}
#endif

#ifdef DETAIL
// The highlight's falloff, cos^power, as a division instead of a power (Schlick's approximation).
float lobe(float c) {
    c = max(c, 0.0);
    return c / (uSurface.x - uSurface.x * c + c);
}
#endif

#ifdef POST
// A filmic shoulder: the picture as authored up to 0.7, brighter light rolled off towards white instead
// of clipping, so highlights and flashes keep their colour.
vec3 toneMap(vec3 x) {
    x *= uExposure;
    vec3 t = max(x - 0.7, 0.0) * 3.333;
    return min(x, 0.7) + 0.3 * t / (1.0 + t);
}
#endif

void main() {
    vec4 albedo = texture(uTexture, vUv) * uColor * vColor;
    vec3 rgb = albedo.rgb;
    float glow = 0.0;
#ifndef UNLIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#ifdef NORMALMAP
    n = detailNormal(n);
#endif
    float ndl = max(dot(n, -uLightDirection), 0.0);
#ifdef SHADOWS
    float shadow = ndl > 0.0 ? shadowFactor(ndl) : 1.0;
#else
    float shadow = 1.0;
#endif
#ifdef DETAIL
    // Cool sky light from above, the warm ground's bounce from below.
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 diffuse = albedo.rgb * (1.0 - uSurface.z);
    vec3 f0 = mix(vec3(0.04), albedo.rgb, uSurface.z);
    // The vertex colour's darkest corners are baked occlusion: the ambient takes it whole, the sun only
    // in part (its light reaches into corners the sky does not). Its brightest channel stands for it.
    float occlusion = clamp(max(vColor.r, max(vColor.g, vColor.b)), 0.7, 1.0);
    float sunOcclusion = 1.5 - 0.5 * occlusion;  // undoes a third of it
    vec3 sun = uLightColor * (ndl * shadow);
#ifdef GLOSS
    vec3 v = normalize(uCameraPosition - vWorld);
    vec3 shine = f0 * (uSurface.y * lobe(dot(n, normalize(v - uLightDirection)))) * sun;
#else
    vec3 shine = vec3(0.0);
#endif
    // A metal shows the sky in its own colour.
    rgb = ambient * (diffuse + f0 * uSurface.w) + diffuse * sun * sunOcclusion + shine;
#ifdef POINTS
    // A fixed count: a loop to a uniform's count costs a software rasterizer dearly even when it is zero.
    // The lights left over are black and have no reach.
    for (int i = 0; i < 4; ++i) {
        vec3 d = uPointPosition[i].xyz - vWorld;
        float d2 = dot(d, d);
        float fade = clamp(1.0 - d2 * uPointPosition[i].w, 0.0, 1.0);
        vec3 l = d * inversesqrt(max(d2, 1e-4));
        float pndl = max(dot(n, l), 0.0);
#ifdef GLOSS
        vec3 lit = diffuse + f0 * (uSurface.y * lobe(dot(n, normalize(v + l))));
#else
        vec3 lit = diffuse;
#endif
        rgb += lit * uPointColor[i] * (pndl * fade * fade);
    }
#endif
    glow = max(dot(shine, vec3(0.3, 0.5, 0.2)) - 0.6, 0.0);
#else
    // Sky light from above, a darker bounce from below: flat faces stay readable in the shade.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    rgb = albedo.rgb * (ambient + uLightColor * ndl * shadow);
#endif
#endif
    rgb += uEmission;
    glow += dot(uEmission, vec3(0.3, 0.5, 0.2)) * 1.5;
#ifdef FOG
    float d = uFogDensity * length(vWorld - uCameraPosition);
    float seen = clamp(exp(-d * d), 0.0, 1.0);
    rgb = mix(uFogColor, rgb, seen);
    glow *= seen;
#endif
#ifdef POST
    fragColor = vec4(toneMap(rgb), mix(albedo.a, clamp(glow, 0.0, 1.0), uOpaque));
#else
    fragColor = vec4(rgb, albedo.a);
#endif
}
)";

// The world position has to come out as in the lit vertex shader, or a surface would be compared
// with a shadow cast from somewhere else. The attribute locations (0, and 4 and 5 for skinning)
// are the lit shader's as well, so both passes draw from the same vertex array.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProjection;
void main() {
#ifdef SKINNED
    mat4 skin = skinMatrix();
    gl_Position = uLightViewProjection * skin * vec4(aPosition, 1.0);
#else
    gl_Position = uLightViewProjection * uModel * vec4(aPosition, 1.0);
#endif
}
)";

// The shadow map's framebuffer has no colour buffer, so this colour goes nowhere; what the pass
// keeps is the depth.
constexpr const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Makes a triangle over the whole screen from gl_VertexID alone, with no vertex buffer: numbers 0,
// 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), and what lies outside the screen is
// clipped. With z equal to w the depth is exactly 1.0, the far plane, which passes a less-or-equal
// test only where the depth buffer still holds its cleared value.
constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    // The view ray from the near plane to the far one. A plane of the view's depth maps to the world
    // affinely, so the ray at the corners interpolates exactly over the screen: no matrix per pixel.
    vec4 a = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vec4 b = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vRay = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Below the horizon the ground colour is reached in full at dir.y = -1/6. The 0.12 added to up
// keeps the cloud layer's division finite at the horizon, and the clouds fade out below that same
// height. A cloud cover of 0.5 makes clouds appear where the noise rises from 0.4 to 0.65. toneMap
// repeats the lit shader's: change both together, or sky and scenery will no longer match. Without
// POST the alpha written is zero.
constexpr const char* kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
#ifdef FEATURES
#ifdef CLOUDS
uniform sampler2D uClouds;
#endif
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColor;
uniform vec4 uSun;           // cos of the disc's radius, the glow, the haze, the cloud cover
uniform vec3 uHazeColor;
uniform vec3 uCloudColor;
uniform vec3 uCloudMove;     // 1 / scale, then the drift
#endif
#ifdef POST
uniform float uExposure;
vec3 toneMap(vec3 x) {
    x *= uExposure;
    vec3 t = max(x - 0.7, 0.0) * 3.333;
    return min(x, 0.7) + 0.3 * t / (1.0 + t);
}
#endif
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vRay);
    vec3 sky = mix(uHorizon, uTop, pow(clamp(dir.y, 0.0, 1.0), 0.55));
    vec3 rgb = dir.y >= 0.0 ? sky : mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
    float glow = 0.0;
#ifdef FEATURES
    float towards = dot(dir, uSunDirection);
    float up = max(dir.y, 0.0);
    // The glow widens near the horizon, where the light crosses more air.
    // towards^6 and towards^48 by squaring: a power is a log and an exponential per pixel.
    float t2 = max(towards, 0.0);
    t2 *= t2;
    float t6 = t2 * t2 * t2, t12 = t6 * t6, t24 = t12 * t12;
    float halo = uSun.y * (0.35 * t6 + 0.65 * t24 * t24);
    float disc = smoothstep(uSun.x - 0.00025, uSun.x + 0.00025, towards) * step(0.0, dir.y + 0.01);
    rgb += uSunColor * halo;
#ifdef CLOUDS
    // Clouds on a dome: the ray meets a flat layer, which brings them together towards the horizon.
    vec2 p = dir.xz / (up + 0.12) * uCloudMove.x;
    float n = texture(uClouds, p * 0.35 + uCloudMove.yz).r * 0.65 + texture(uClouds, p * 0.9 - uCloudMove.zy * 1.7).r * 0.35;
    n = clamp(n * 2.2 - 0.6, 0.0, 1.0);  // the noise's middle stretched over the whole range
    float cover = smoothstep(0.9 - uSun.w, 1.15 - uSun.w, n) * smoothstep(0.0, 0.12, up);
    // Their sunward edges catch the light, their bellies keep the cloud colour.
    vec3 cloud = uCloudColor * (0.78 + 0.22 * n) + uSunColor * halo * 0.6;
    rgb = mix(rgb + uSunColor * disc * 1.6, cloud, cover * 0.92);
#else
    float cover = 0.0;
    rgb += uSunColor * disc * 1.6;
#endif
    glow = disc * (1.0 - cover) * 0.8 + halo * 0.15 * (1.0 - cover);
    rgb = mix(rgb, uHazeColor, uSun.z * exp(-abs(dir.y) * 9.0));
#endif
#ifdef POST
    fragColor = vec4(toneMap(rgb), clamp(glow, 0.0, 1.0));
#else
    fragColor = vec4(rgb, 0.0);
#endif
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

// The picture's alpha may hold glow, so it is dropped and the window gets an opaque 1.0. The bloom
// texture is far smaller than the picture; its linear filter spreads it smoothly over the screen
// here.
constexpr const char* kPresentFragment = R"(
in vec2 vUv;
uniform sampler2D uPicture;
#ifdef BLOOM
uniform sampler2D uBloom;
uniform float uBloomStrength;
#endif
out vec4 fragColor;
void main() {
    vec3 rgb = texture(uPicture, vUv).rgb;
#ifdef BLOOM
    rgb += texture(uBloom, vUv).rgb * uBloomStrength;
#endif
    fragColor = vec4(rgb, 1.0);
}
)";

// Bloom in one pass at an eighth of the picture's width and height: each pixel weighs what it covers
// by its glow (the alpha the lit and sky shaders wrote: emission, highlights, the sun, additive effects),
// so lit walls stay as they are and only what shines spreads. Nine filtered taps, three by three and six
// pixels apart, blurred with weights 1 2 1; the present pass's filtering smooths the rest. One pass, not
// a bright pass and two blurs: a software rasterizer waits for its threads at every change of target.
constexpr const char* kBloomFragment = R"(
in vec2 vUv;
uniform sampler2D uPicture;
uniform vec2 uTexel;  // of the picture
out vec4 fragColor;
void main() {
    vec3 sum = vec3(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            vec4 c = texture(uPicture, vUv + vec2(float(x), float(y)) * (6.0 * uTexel));
            sum += c.rgb * (c.a * float((2 - x * x) * (2 - y * y)));
        }
    fragColor = vec4(sum / 16.0, 1.0);
}
)";

// Line vertices are in world space already, hence no model matrix; the position is passed on for
// the fog distance.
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

// Fog here is a uniform and a branch, not a program variant as in the lit shader. The formula is
// the same as there, so a line fades at the rate of the surfaces round it. The fog changes the
// colour and leaves the line's alpha alone.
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

// Maps pixels to clip space and turns y over, since GL's y points up. On a 1280 by 720 screen
// (0,0) becomes (-1,1), (640,360) becomes (0,0) and (1280,720) becomes (1,-1).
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

// For a coverage texture the texel's colour is ignored and its alpha scales the vertex alpha, so
// glyphs take the text's colour. Otherwise texel and vertex colour are multiplied; a command
// without a texture gets the white pixel, which leaves the vertex colour as it is.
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

// Compiles one stage and returns its name even when that fails: the error goes to the log, and
// link() will then report the program as well. The word in what serves the messages alone.
GLuint compile(GLenum type, const char* defines, const char* body, const char* what) {
    const GLuint s = glCreateShader(type);
    // GL joins the four strings into one source, so their order matters: the #version line must
    // come first, and the defines must precede the skinning block and the body, which both test
    // them with #ifdef. A null length array tells GL that each string ends at its zero byte.
    const char* parts[4] = {kHeader, defines, type == GL_VERTEX_SHADER ? kSkinning : "", body};
    glShaderSource(s, 4, parts, nullptr);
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

// Builds both stages with the same defines, so that what the vertex shader writes matches what the
// fragment shader reads. A program that did not link is returned all the same; its name is not
// zero, so Program::created() holds and the failing build is not tried again at each draw.
GLuint link(const char* vs, const char* fs, const char* defines, const char* what) {
    const GLuint p = glCreateProgram();
    const GLuint v = compile(GL_VERTEX_SHADER, defines, vs, what);
    const GLuint f = compile(GL_FRAGMENT_SHADER, defines, fs, what);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion here; GL keeps it until the
    // program itself goes. Nobody has to remember the two names after this.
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

// Rougher than this, a surface's highlight is too faint to see: it is drawn without one.
constexpr float kChalky = 0.85f;

// Uniform locations looked up once per program. They are keyed by the name's address: every name is a
// literal of this file, and building a string key for each of a frame's thousands of uniform calls cost
// more than the calls.
class Program {
public:
    // Needs a current GL context, which is why it is a separate step from construction: the tables
    // of lit and sky programs exist empty, and a variant costs nothing until it is drawn.
    void create(const char* vs, const char* fs, const char* what, const char* defines = "") {
        id_ = link(vs, fs, defines, what);
    }
    void destroy() {
        if (id_) glDeleteProgram(id_);
        id_ = 0;
    }
    GLuint id() const { return id_; }
    bool created() const { return id_ != 0; }
    // A uniform the variant lacks, or that its compiler dropped, has the location -1. That answer
    // is remembered too, and GL ignores a set at -1 without an error. This lets useLit set
    // uShadowTexel or uFogColor without asking whether the variant reads them. The name must be a
    // literal or otherwise keep its address and contents, since the pointer is the key.
    GLint at(const char* name) {
        const auto it = locations_.find(name);
        if (it != locations_.end()) return it->second;
        const GLint loc = glGetUniformLocation(id_, name);
        locations_.emplace(name, loc);
        return loc;
    }
    // The setters write to whichever program is bound, while the location comes from this one, so
    // glUseProgram(id()) has to come first. A value stays with its program until it is set again.
    void set(const char* n, int v) { glUniform1i(at(n), v); }
    void set(const char* n, float v) { glUniform1f(at(n), v); }
    void set(const char* n, const vec2& v) { glUniform2f(at(n), v.x, v.y); }
    void set(const char* n, const vec3& v) { glUniform3f(at(n), v.x, v.y, v.z); }
    void set(const char* n, const vec4& v) { glUniform4f(at(n), v.x, v.y, v.z, v.w); }
    void set(const char* n, const mat3& m) { glUniformMatrix3fv(at(n), 1, GL_FALSE, &m[0][0]); }
    void set(const char* n, const mat4& m) { glUniformMatrix4fv(at(n), 1, GL_FALSE, &m[0][0]); }
    // Uploads a run of matrices for an array uniform such as uBones; m must point to at least
    // count of them, one after another. GL_FALSE means they are not transposed: glm stores
    // columns, as GL expects.
    void set(const char* n, const mat4* m, int count) { glUniformMatrix4fv(at(n), count, GL_FALSE, &m[0][0][0]); }

private:
    GLuint id_ = 0;
    std::unordered_map<const char*, GLint> locations_;

public:
    // Starts at zero while the backend's counter is raised before the first pass, so a new program
    // can't be taken for one that already holds the pass's uniforms.
    uint64_t passSerial = 0;  // the camera pass whose shared uniforms this program holds
};

// The lit shader's variants. A software rasterizer runs both sides of a branch on a uniform for every
// pixel (the shadow filter's nine taps even with shadows off), so each combination is its own program.
// DETAIL is the surface detail (hemisphere ambient, point lights), GLOSS its highlights (a chalky surface
// has none worth their cost), POINTS the point lights (only while there are any), NORMALMAP its normal map,
// POST the tone mapping and the glow the bloom reads.
enum LitVariant : unsigned {
    // One bit per feature; the combination is the index into lit_. Shadows, fog and post effects
    // together are 1 + 2 + 64 = 67. kLitVariants is no feature but the size of the table, two to
    // the power of ten flags: another flag takes the value 1024 and the size doubles.
    kLitShadows = 1, kLitFog = 2, kLitUnlit = 4, kLitSkinned = 8, kLitDetail = 16, kLitNormalMap = 32, kLitPost = 64,
    kLitGloss = 128, kLitTwoTaps = 256, kLitPoints = 512, kLitVariants = 1024
};

// Turns the bits into the defines that the lit shaders test, so the names have to match those in
// the shader text exactly. Variant 67 gives SHADOWS, FOG and POST.
std::string litDefines(unsigned variant) {
    std::string d;
    if (variant & kLitShadows) d += "#define SHADOWS\n";
    if (variant & kLitFog) d += "#define FOG\n";
    if (variant & kLitUnlit) d += "#define UNLIT\n";
    if (variant & kLitSkinned) d += "#define SKINNED\n";
    if (variant & kLitDetail) d += "#define DETAIL\n";
    if (variant & kLitNormalMap) d += "#define NORMALMAP\n";
    if (variant & kLitPost) d += "#define POST\n";
    if (variant & kLitGloss) d += "#define GLOSS\n";
    if (variant & kLitTwoTaps) d += "#define TWO_TAPS\n";
    if (variant & kLitPoints) d += "#define POINTS\n";
    return d;
}

// What GL holds for one mesh. A vao of zero means nothing has been made yet. A skinVbo other than
// zero tells the draws that bone numbers and weights were uploaded.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0, skinVbo = 0;
    // Indices to draw, a multiple of three; zero makes both the shadow pass and the lit pass skip
    // the mesh.
    GLsizei count = 0;
    uint64_t revision = 0;
    // The number of the frame that last asked for it, which sweep() goes by.
    int64_t lastUsed = 0;
};

// What GL holds for one texture, handled like a mesh: an id of zero means not made yet, and a
// revision that differs from the texture's calls for a new upload.
struct GpuTexture {
    GLuint id = 0;
    uint64_t revision = 0;
    int64_t lastUsed = 0;
};

// A colour and depth target at some size and sample count.
struct Target {
    // The colour is either a renderbuffer (color, multisampled) or a texture (colorTexture,
    // single-sampled), and the other name stays zero. Whoever wants to sample a multisampled
    // target has to resolve it into a single-sampled one first.
    GLuint fbo = 0, color = 0, colorTexture = 0, depth = 0;
    ivec2 size{0};
    int samples = 0;

    // Frees what exists and puts the members back to zero, so a second call does nothing and
    // ensure() will build anew.
    void destroy() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (colorTexture) glDeleteTextures(1, &colorTexture);
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = {};
    }
    // Keeps the target while size and sample count stay the same, so calling it per frame costs
    // nothing, and rebuilds it otherwise. withDepth is not compared: each target has to be asked
    // for with the same value throughout. A rebuild leaves its own framebuffer, texture and
    // renderbuffer bound, so callers bind what they draw to afterwards.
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
            // There are no mipmaps here, and GL's default minifying filter expects them: without
            // this line the texture would be incomplete and could not be sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // The bloom's taps reach past the picture's border. Clamped, they read the border
            // pixel again; repeating, light from one side of the screen would glow on the other.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
        }
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            // Colour and depth must have the same number of samples, or the framebuffer is
            // incomplete.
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

// Owns the GL objects behind the renderer, so a GL context has to be current from its construction
// to its destruction. Texture units have fixed roles: 0 the main texture or picture, 1 the shadow
// map and later the bloom, 2 the normal map, 3 the clouds. Code that turns to another unit goes
// back to unit 0, because the binds elsewhere assume it.
class GlBackend final : public RenderBackend {
public:
    GlBackend() {
        // These programs are needed by nearly any frame and are built at once. The lit variants,
        // the other skies and the bloom wait until something asks for them.
        depth_.create(kDepthVertex, kDepthFragment, "shadow");
        skinnedDepth_.create(kDepthVertex, kDepthFragment, "skinned shadow", "#define SKINNED\n");
        sky_[0].create(kSkyVertex, kSkyFragment, "sky");
        line_.create(kLineVertex, kLineFragment, "line");
        present_.create(kPresentVertex, kPresentFragment, "present");
        ui_.create(kUiVertex, kUiFragment, "UI");
        // A core profile refuses to draw with no vertex array bound, even when the shader reads no
        // attributes. This one without attributes serves the full-screen triangles.
        glGenVertexArrays(1, &emptyVao_);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
        // The sample counts the colour targets really come in. A driver rounds a count it lacks up to the
        // next it has (Mesa's software rasterizer turns 2 into 4), which would make a level that asks for
        // 2x pay for 4x; samplesFor picks the largest count at or under the one asked for instead.
#ifdef __EMSCRIPTEN__
        // WebGL2 answers only GL_SAMPLES (the list itself, largest first), not how long the list is.
        std::vector<GLint> listed(16, 0);
        // The list starts filled with zeros, so the entries the driver left alone can be told from
        // real counts and dropped.
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, static_cast<GLsizei>(listed.size()), listed.data());
        for (const GLint n : listed)
            if (n > 0) sampleCounts_.push_back(n);
#else
        // If this stays zero the list stays empty, and samplesFor then goes by the maximum sample
        // count alone.
        GLint counts = 0;
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &counts);
        if (counts > 0) {
            sampleCounts_.resize(static_cast<size_t>(counts));
            glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, counts, sampleCounts_.data());
        }
#endif

        // One white texel stands in where a material or UI command has no texture. Multiplying by
        // it changes nothing, so the shaders need no untextured case.
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        const uint8_t px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        makeCloudTexture();
        // A sampler object bound to a unit overrides the texture's own filter and wrap settings
        // there. That is why there are two, one per wrap mode: with one alone, clamped textures
        // would start to repeat or the other way round.
        glGenSamplers(2, nearestLevel_);
        for (int i = 0; i < 2; ++i) {
            glSamplerParameteri(nearestLevel_[i], GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glSamplerParameteri(nearestLevel_[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            const GLint wrap = i == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glSamplerParameteri(nearestLevel_[i], GL_TEXTURE_WRAP_S, wrap);
            glSamplerParameteri(nearestLevel_[i], GL_TEXTURE_WRAP_T, wrap);
        }

        // The attribute pointers record the buffer bound when they are set. Later frames refill
        // that same buffer, so the layout is described here once and not again at each draw.
        makeDynamic(lineVao_, lineVbo_, lineIbo_);
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, color)));

        // The same arrangement for the UI. The locations 0, 1 and 2 must match the layout numbers
        // in the UI vertex shader.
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

    // Several of these names can still be zero, for features that were never drawn; GL's delete
    // calls ignore zero, and Program::destroy() checks for it. The mesh and texture records go
    // with their maps afterwards.
    ~GlBackend() override {
        for (auto& [id, m] : meshes_) freeMesh(m);
        for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &white_);
        glDeleteTextures(1, &clouds_);
        glDeleteSamplers(2, nearestLevel_);
        bloom_.destroy();
        for (ShadowMap& m : shadowMaps_) {
            if (m.tex) glDeleteTextures(1, &m.tex);
            if (m.fbo) glDeleteFramebuffers(1, &m.fbo);
        }
        scene_.destroy();
        resolve_.destroy();
        for (GLuint* b : {&lineVbo_, &lineIbo_, &uiVbo_, &uiIbo_}) glDeleteBuffers(1, b);
        for (GLuint* a : {&lineVao_, &uiVao_, &emptyVao_}) glDeleteVertexArrays(1, a);
        for (Program& p : lit_) p.destroy();
        for (Program& p : sky_) p.destroy();
        for (Program* p : {&depth_, &skinnedDepth_, &line_, &ui_, &present_, &bloomPresent_, &bloomPass_}) p->destroy();
    }

    std::string name() const override { return "OpenGL"; }

    // The order matters: the shadow map comes first because it changes framebuffer and viewport,
    // the cameras then share one target in list order, and the finished picture covers the window.
    // drawUi has to follow, or this would paint over it.
    void renderFrame(const FrameDesc& frame) override {
        ++frameNumber_;
        screen_ = frame.screen;
        const float scale = math::clamp(frame.quality.renderScale, 0.25f, 1.0f);
        // Adding a half rounds to the nearest pixel: 1366 by 768 at a scale of 0.75 gives 1025 by
        // 576. At least one pixel each way is kept, since a target without area, as for a window
        // of no size, would be incomplete.
        const ivec2 size = glm::max(ivec2(vec2(frame.screen) * scale + 0.5f), ivec2(1));
        const int samples = samplesFor(frame.antiAliasing);
        scene_.ensure(size, samples, true);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // triangles run clockwise seen from the front in our left-handed world
        glDisable(GL_BLEND);
        // Clearing the depth buffer obeys this mask too, so depth writes have to be on before the
        // first clear.
        glDepthMask(GL_TRUE);

        // All three must hold; otherwise the map would be drawn for nothing. The same answer later
        // picks the shader variant, so items in a frame without shadows get programs that don't
        // read a map.
        const bool shadows = frame.shadow.enabled && frame.hasLight && frame.shadowStrength > 0;
        if (shadows) drawShadowMap(frame.shadow);

        glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
        glViewport(0, 0, size.x, size.y);
        // With no camera nothing else would clear the target, and the last picture would stay on
        // the screen.
        if (frame.cameras.empty()) {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        for (const CameraPass& pass : frame.cameras) drawCamera(frame, pass, shadows);

        // Resolve the samples (a same-size blit), then draw the picture over the screen, scaled.
        GLuint picture = scene_.colorTexture;
        // The multisampled colour sits in a renderbuffer, which a shader can't sample. Both
        // framebuffers are bound after ensure(), because a rebuild there changes the bindings.
        if (samples > 1) {
            resolve_.ensure(size, 1, false);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.fbo);
            glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            picture = resolve_.colorTexture;
        }
        glDisable(GL_DEPTH_TEST);
        // The full-screen triangle runs counter-clockwise while front faces here run clockwise, so
        // with culling on it would vanish.
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(emptyVao_);
        const bool bloom = frame.quality.postEffects && !frame.cameras.empty();
        // drawBloom leans on the state set up just above: the attribute-free vertex array, unit 0
        // active, and no depth test, culling or blending. It leaves its own framebuffer and small
        // viewport behind, hence the window's are set after it.
        if (bloom) drawBloom(picture, size);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frame.screen.x, frame.screen.y);
        Program& present = bloom ? bloomPresent_ : present_;
        if (bloom && !present.created()) present.create(kPresentVertex, kPresentFragment, "bloom present", "#define BLOOM\n");
        glUseProgram(present.id());
        present.set("uPicture", 0);
        if (bloom) {
            present.set("uBloom", 1);
            present.set("uBloomStrength", 1.3f);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, bloom_.colorTexture);
            glActiveTexture(GL_TEXTURE0);
        }
        glBindTexture(GL_TEXTURE_2D, picture);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        // Looking through the maps every 300 frames is enough. With the 600 frames sweep() grants,
        // something unused goes between 601 and 900 frames after its last draw: last used in frame
        // 300, it survives the sweep of frame 900 and goes in frame 1200.
        if (frameNumber_ % 300 == 0) sweep();
    }

    // Draws onto the window at full resolution, whatever the render scale of the 3D picture.
    // Commands run in list order without a depth test, so later ones lie on top. Textures used
    // here are stamped with the current frame number like those of the scene, which keeps the
    // sweep away from them.
    void drawUi(const UiDrawList& list, ivec2 screen) override {
        if (list.commands.empty() || list.vertices.empty()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screen.x, screen.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // The colour blends as usual. The alpha uses ONE for the source so that an opaque window
        // stays opaque: a source alpha of 0.5 over 1 gives 0.5 + 0.5 = 1, where SRC_ALPHA would
        // give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui_.id());
        ui_.set("uScreen", vec2(screen));
        ui_.set("uTexture", 0);
        glBindVertexArray(uiVao_);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
        // Handing over new storage at each call lets the driver keep the old one for draws still
        // waiting, instead of stopping until they are done.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)), list.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        const size_t indexCount = list.indices.size();
        for (const UiDrawCommand& c : list.commands) {
            // The test on firstIndex comes before the subtraction below, which is unsigned and
            // would wrap round. A command that runs past the end is cut short: first index 90 and
            // count 30 in a list of 100 draw 10.
            if (c.indexCount == 0 || c.firstIndex >= indexCount) continue;
            const GLsizei count = static_cast<GLsizei>(std::min<size_t>(c.indexCount, indexCount - c.firstIndex));
            glBindTexture(GL_TEXTURE_2D, c.texture ? texture(*c.texture) : white_);
            ui_.set("uAlphaTexture", c.alphaTexture ? 1 : 0);
            // With an index buffer bound, the last argument is an offset in bytes: first index 6
            // becomes 24.
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(c.firstIndex * sizeof(uint32_t)));
        }
        glBindVertexArray(0);
        glDisable(GL_BLEND);
    }

    void finish() override { glFinish(); }

    // Reads the window's framebuffer at the size of the last rendered frame, as rows from the top
    // with four bytes per pixel. Before the first frame the size is zero and the answer is false,
    // with rgba left as it was.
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
        // Swaps rows from both ends towards the middle. With a height of 5 it swaps 0 with 4 and 1
        // with 3, and row 2 stays where it is.
        for (int y = 0; y < height / 2; ++y) {
            uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
            uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
            std::copy(a, a + row, tmp.data());
            std::copy(b, b + row, a);
            std::copy(tmp.data(), tmp.data() + row, b);
        }
        // GL remembers an error until someone asks, so this also reports one left by an earlier
        // call, not just by the read.
        return glGetError() == GL_NO_ERROR;
    }

private:
    // Brings the wish into the range from 1 to the driver's maximum, then takes the first listed
    // count that does not exceed it. With a list of 8 and 4, asking for 6 gives 4 and asking for 2
    // gives 1, no multisampling. This relies on the list running from largest to smallest.
    int samplesFor(int asked) const {
        asked = std::min(std::max(1, asked), std::max(1, maxSamples_));
        if (sampleCounts_.empty()) return asked;  // the driver did not say; trust it with the count
        for (const GLint n : sampleCounts_)
            if (n <= asked) return n;
        return 1;
    }

    // The index buffer's binding belongs to the vertex array, so it is bound while the array is.
    // The array is released at the end before anything else can change it. The vertex buffer's
    // binding is not recorded this way; it counts once the attribute pointers are set.
    static void makeDynamic(GLuint& vao, GLuint& vbo, GLuint& ibo) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBindVertexArray(0);
    }

    // The names in the record are not reset, so the caller has to drop the record afterwards, as
    // sweep() and the destructor do.
    static void freeMesh(GpuMesh& m) {
        if (m.skinVbo) glDeleteBuffers(1, &m.skinVbo);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }

    // Frees what has not been drawn for a while (meshes and textures that their owners let go of).
    void sweep() {
        // Frame numbers are signed, so in the early frames the cutoff is simply negative (300 -
        // 600 = -300) and nothing is freed.
        const int64_t cutoff = frameNumber_ - 600;
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (it->second.lastUsed < cutoff) {
                freeMesh(it->second);
                // erase returns the next entry; stepping the old iterator after the erase would
                // use one that is no longer valid.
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

    // Gives the GL copy of a mesh, uploading it when it is new or its revision has changed. The
    // reference stays good while other meshes are added, since the map does not move its entries.
    // It ends when sweep() erases the entry, which happens after the frame's draws. An upload
    // leaves no vertex array bound, so the caller binds the one it draws.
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
            // Binding the vertex array brings back its index buffer but not the vertex buffer,
            // which has to be bound by hand for the upload below.
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        }
        // Indices past the vertex list would read outside the buffer; such a mesh is drawn as nothing.
        bool valid = true;
        // The buffers are filled even for a bad mesh and its revision is noted, so the error is
        // logged once per revision and not in every frame. The count of zero set further down is
        // what keeps it from being drawn.
        for (uint32_t i : m.indices) valid = valid && i < m.vertices.size();
        if (!valid) log::error("render: mesh \"{}\" has indices past its {} vertices; not drawn", m.name, m.vertices.size());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(), GL_STATIC_DRAW);
        if (m.skinned()) {
            // Bone numbers past the palette would read outside the shader's array; they move with bone 0.
            std::vector<BoneWeights> skin = m.skin;
            // The copy is changed and the mesh left as it is. With 10 bind poses, bone 12 becomes
            // bone 0 and keeps its weight, so the weights still add up to what they did.
            const size_t bones = m.bindPoses.size();
            for (BoneWeights& w : skin)
                for (uint8_t& b : w.bone)
                    if (b >= bones) b = 0;
            if (!g.skinVbo) glGenBuffers(1, &g.skinVbo);
            glBindBuffer(GL_ARRAY_BUFFER, g.skinVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skin.size() * sizeof(BoneWeights)), skin.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(4);
            // The bytes are passed on as plain numbers, not scaled to 0..1: bone 7 arrives in the
            // shader as 7.0, which turns it into an index.
            glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(BoneWeights), reinterpret_cast<void*>(offsetof(BoneWeights, bone)));
            glEnableVertexAttribArray(5);
            glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(BoneWeights), reinterpret_cast<void*>(offsetof(BoneWeights, weight)));
        }
        // Rounds down to whole triangles, so 8 indices draw 6.
        g.count = valid ? static_cast<GLsizei>(m.indices.size() / 3 * 3) : 0;
        g.revision = m.revision();
        glBindVertexArray(0);
        return g;
    }

    // Returns the GL name of a texture, uploading it if needed. The name is bound only when an
    // upload happens, and then to the active unit, so callers choose the unit first and bind the
    // result themselves. Filter, wrap and mipmaps reach GL during an upload alone: changing one
    // has no effect here until the revision differs.
    GLuint texture(const Texture& t) {
        GpuTexture& g = textures_[t.id()];
        g.lastUsed = frameNumber_;
        if (g.id && g.revision == t.revision()) return g.id;
        if (!g.id) glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        // The pixel rows follow each other without padding; this states so whatever alignment was
        // set before.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
        const bool linear = t.filter == TextureFilter::Linear;
        if (t.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        // A mipmap filter is chosen only when mipmaps were made. On a texture without them it
        // would leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        t.mipmaps ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : (linear ? GL_LINEAR : GL_NEAREST));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        const GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.revision = t.revision();
        return g.id;
    }

    // Two shadow maps, drawn in turn: a frame's 3D picture reads the one the frame before drew (with that
    // frame's light matrix), so the rasterizer's threads draw this frame's map while the picture's draws
    // are still being sent, instead of the picture waiting for it. Shadows are a frame behind, which no
    // one sees at sixty frames a second; the first frame after a change of size reads its own.
    void drawShadowMap(const ShadowPass& sp) {
        // The map to write. A change of size shows up here for one map per frame, as they take
        // turns, so for a moment the two can differ in size; the choice at the end of the function
        // allows for that.
        ShadowMap& w = shadowMaps_[shadowNext_];
        if (w.size != sp.size) {
            if (w.tex) glDeleteTextures(1, &w.tex);
            if (w.fbo) glDeleteFramebuffers(1, &w.fbo);
            glGenTextures(1, &w.tex);
            glBindTexture(GL_TEXTURE_2D, w.tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, sp.size, sp.size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // The shader reads this through a sampler2DShadow, which needs comparison switched on:
            // a read returns how much of the light gets through, not a depth. With the linear
            // filter it blends the results of neighbouring texels, which softens the edge.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            glGenFramebuffers(1, &w.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, w.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, w.tex, 0);
            const GLenum none = GL_NONE;
            // With no colour attachment, drawing and reading colour are switched off for this
            // framebuffer.
            glDrawBuffers(1, &none);
            glReadBuffer(GL_NONE);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                log::error("render: the {}x{} shadow map is incomplete", sp.size, sp.size);
            w.size = sp.size;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, w.fbo);
        glViewport(0, 0, sp.size, sp.size);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Both faces cast, so open shapes (quads, planes) cast too; the offset keeps lit faces clean.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth a little away from the light, more so on slopes, so a surface
        // does not shade itself through rounding. The lit shader takes off a further small bias
        // when it compares.
        glPolygonOffset(1.5f, 2.0f);
        // The casters may switch between the two programs at will, so both get the light's matrix
        // beforehand.
        for (Program* p : {&depth_, &skinnedDepth_}) {
            glUseProgram(p->id());
            p->set("uLightViewProjection", sp.lightViewProjection);
        }
        // skinnedBound starts false, so the plain program has to be the one bound when the loop
        // begins.
        glUseProgram(depth_.id());
        bool skinnedBound = false;
        for (const DrawItem& d : sp.casters) {
            const GpuMesh& g = mesh(*d.mesh);
            if (!g.count) continue;
            // A palette alone is not enough: the mesh must also have had its bone numbers and
            // weights uploaded. Otherwise it is drawn rigidly with its model matrix.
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
        // The matrix is kept with the map because the map is read a frame later, when the light's
        // view may have moved. Looking it up with a newer matrix would shift the shadows.
        w.matrix = sp.lightViewProjection;
        w.frame = frameNumber_;
        const ShadowMap& before = shadowMaps_[shadowNext_ ^ 1];
        // Frame 10 writes one map and reads the other if that was drawn in frame 9 at the same
        // size. If shadows were off in frame 9, or the size has just changed, it reads the map it
        // has just drawn.
        const ShadowMap& read = before.frame == frameNumber_ - 1 && before.size == w.size ? before : w;
        shadowTex_ = read.tex;
        shadowSize_ = read.size;
        shadowMatrix_ = read.matrix;
        shadowNext_ ^= 1;
    }

    // Draws one camera into the target bound by renderFrame. The frame, pass and switches are
    // stored in members for useLit, drawItem and drawSky, which must not run outside of this. The
    // order is fixed: opaque items fill the depth buffer, the sky takes the uncovered pixels, and
    // what blends comes over both.
    void drawCamera(const FrameDesc& frame, const CameraPass& pass, bool shadows) {
        switch (pass.clear) {
            case CameraClear::Color:
                // Alpha is the glow the bloom reads: none.
                glClearColor(pass.background.r, pass.background.g, pass.background.b, 0);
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

        // Makes every lit program stale at once, so each loads this camera's uniforms on its first
        // use in the pass.
        ++passSerial_;
        frame_ = &frame;
        pass_ = &pass;
        fog_ = frame.settings.fog;
        shadowsOn_ = shadows;
        // Between passes other programs have been bound, so the first lit draw has to bind its own
        // even if it is the one used last.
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
            // The sky has bound its own program behind useLit's back. Without this, a transparent
            // item using the last opaque variant would set its uniforms on the sky's program.
            current_ = nullptr;
        }
        if (!pass.transparent.empty()) {
            glEnable(GL_BLEND);
            // Transparent items are still tested against the depth buffer, so walls hide them, but
            // they don't write to it and so can't cut holes into one another. How they overlap is
            // decided by their order in the list.
            glDepthMask(GL_FALSE);
            // The picture's alpha is the glow: blended surfaces keep what is behind them, additive
            // ones add theirs, so a flash blooms.
            blending_ = true;
            // Neither 0 nor 1, so the first item sets the blend function whichever kind it is;
            // after that it changes only when the kind does.
            int additive = -1;
            for (const DrawItem& d : pass.transparent) {
                if (static_cast<int>(d.material->additive) != additive) {
                    additive = d.material->additive;
                    if (additive)
                        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
                    else
                        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
                }
                drawItem(d, shadows);
            }
            blending_ = false;
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        // A sampler left on unit 0 would override the filters of whatever is sampled there next,
        // such as the finished picture or the UI's font.
        if (boundSampler_) {
            glBindSampler(0, 0);
            boundSampler_ = 0;
        }
        if (!pass.lineIndices.empty()) drawLines(frame, pass);
    }

    // The lit program for a draw, bound, with the camera pass's uniforms set the first time it is used in
    // the pass (a program keeps its uniforms, so later draws of the pass set only their own).
    Program& useLit(unsigned variant) {
        // Each variant has its own slot, so this reference stays valid and its address can tell
        // whether the program is already bound.
        Program& p = lit_[variant];
        if (!p.created()) {
            p.create(kLitVertex, kLitFragment, "lit", litDefines(variant).c_str());
            // Its twin with point lights is made now, while a scene loads, not at the first muzzle flash.
            const unsigned twin = variant ^ kLitPoints;
            if ((variant & kLitDetail) && !lit_[twin].created())
                lit_[twin].create(kLitVertex, kLitFragment, "lit", litDefines(twin).c_str());
        }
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
        // Without shadows the size may still be zero, so the division is left out. A map of 2048
        // gives 1/2048, the step from one texel to the next in texture coordinates.
        p.set("uShadowTexel", shadowsOn_ ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
        p.set("uCameraPosition", pass_->position);
        p.set("uFogColor", vec3(rs.fogColor));
        p.set("uFogDensity", std::max(rs.fogDensity, 0.0f));
        p.set("uTexture", 0);
        p.set("uShadowMap", 1);
        if (variant & kLitDetail) {
            // Hemisphere ambient round the scene's ambient: a little more from the sky, less from the
            // ground, which gives back some of the sun's warmth.
            const vec3 ambient(rs.ambientLight);
            const vec3 sun = frame.hasLight ? vec3(frame.lightColor) : vec3(0);
            p.set("uAmbientSky", ambient * 1.08f);
            p.set("uAmbientGround", ambient * 0.5f + sun * 0.07f);
        }
        if (variant & kLitPoints) {
            static_assert(kMaxPointLights == 4, "the lit shader lights four");
            // When a frame has more lights than the shader takes, the first ones in the list win;
            // nothing is sorted here.
            const size_t n = std::min<size_t>(frame.pointLights.size(), kMaxPointLights);
            vec4 positions[kMaxPointLights];
            vec3 colors[kMaxPointLights];
            for (size_t i = 0; i < kMaxPointLights; ++i) {
                if (i < n) {
                    const PointLightDesc& l = frame.pointLights[i];
                    // The lower limit keeps the division below finite for a range of zero. A range
                    // of 5 gives 1/25 = 0.04, and at a distance of 5 the shader's 25 * 0.04
                    // reaches 1, where the light ends.
                    const float range = std::max(l.range, 1e-3f);
                    positions[i] = vec4(l.position, 1.0f / (range * range));
                    colors[i] = vec3(l.color);
                } else {
                    positions[i] = vec4(0, 0, 0, 1e6f);
                    colors[i] = vec3(0);
                }
            }
            // The name of an array uniform stands for its first element, and the count says how
            // many elements to fill from the arrays above.
            glUniform4fv(p.at("uPointPosition"), kMaxPointLights, &positions[0].x);
            glUniform3fv(p.at("uPointColor"), kMaxPointLights, &colors[0].x);
        }
        if (variant & kLitNormalMap) p.set("uNormalMap", 2);
        if (variant & kLitPost) p.set("uExposure", std::max(rs.exposure, 0.0f));
        return p;
    }

    // Draws one item in three steps: pick the program variant from material, quality and pass, set
    // what is particular to this item, then bind its textures and draw. Relies on drawCamera
    // having set frame_, fog_ and blending_.
    void drawItem(const DrawItem& d, bool shadows) {
        const GpuMesh& g = mesh(*d.mesh);
        if (!g.count) return;
        const Material& m = *d.material;
        const bool skinned = d.bones && d.boneCount > 0 && g.skinVbo;
        const QualityLevel& q = frame_->quality;
        const bool detail = q.detail && !m.unlit;
        const bool shadowed = !m.unlit && shadows && d.receiveShadows;
        // Bits that would make no difference are left out, so equal shaders are not built twice:
        // the two-tap filter is set only with shadows, gloss and normal maps only with detail. An
        // unlit item with fog and post effects gets 4 + 2 + 64 = 70.
        const unsigned variant = (shadowed ? kLitShadows | (q.softShadows ? 0u : kLitTwoTaps) : 0u) | (m.unlit ? kLitUnlit : 0u) |
                                 (fog_ ? kLitFog : 0u) | (skinned ? kLitSkinned : 0u) | (detail ? kLitDetail : 0u) |
                                 (detail && m.normalTexture ? kLitNormalMap : 0u) | (q.postEffects ? kLitPost : 0u) |
                                 (detail && (m.roughness < kChalky || m.metallic > 0) ? kLitGloss : 0u) |
                                 (detail && !frame_->pointLights.empty() ? kLitPoints : 0u);
        Program& lit = useLit(variant);
        if (detail) {
            // At a roughness of 0.5 the power is 2 / 0.0625 - 2 = 30 and the scale 38 / (8 * pi),
            // about 1.5. At 1 the formula gives zero, which the lower limit lifts to 1. The floor
            // of 0.12 keeps a perfectly smooth surface from dividing by zero. For a full metal at
            // 0.5 the share of sky is 1 - 0.3 = 0.7.
            const float r = math::clamp(m.roughness, 0.12f, 1.0f), metal = math::clamp01(m.metallic);
            const float power = std::max(2.0f / (r * r * r * r) - 2.0f, 1.0f);
            lit.set("uSurface", vec4(power, (power + 8.0f) / (8.0f * math::pi), metal, metal * (1.0f - 0.6f * r)));
        }
        if (variant & kLitNormalMap) {
            lit.set("uNormalStrength", m.normalStrength);
            // The unit is switched before texture() is called, because an upload there binds to
            // the active unit and would otherwise push out the texture on unit 0.
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, texture(*m.normalTexture));
            glActiveTexture(GL_TEXTURE0);
        }
        // Blended surfaces must write their real alpha, since the blend function weighs by it;
        // opaque ones are not blended, so their alpha is free to carry the glow.
        if (variant & kLitPost) lit.set("uOpaque", blending_ ? 0.0f : 1.0f);
        if (skinned) {
            lit.set("uBones", d.bones, std::min(d.boneCount, kMaxBones));
        } else {
            lit.set("uModel", d.model);
            // The inverse transpose keeps normals at right angles to a surface stretched unevenly:
            // a scale of (2,1,1) turns into (0.5,1,1) for them. For an even scale it changes just
            // their length, which the shader evens out.
            lit.set("uNormalMatrix", glm::transpose(glm::inverse(mat3(d.model))));
        }
        lit.set("uUvTransform", vec4(m.textureScale, m.textureOffset));
        lit.set("uColor", m.color);
        lit.set("uEmission", vec3(m.emission));
        glBindTexture(GL_TEXTURE_2D, m.mainTexture ? texture(*m.mainTexture) : white_);
        // Without trilinear filtering a mipmapped texture is read from its nearest level: half the texel
        // reads on the surfaces that cover the screen.
        const Texture* t = m.mainTexture.get();
        // Zero means no sampler object, leaving the texture's own settings in force. Textures
        // without mipmaps or with nearest filtering keep theirs whatever the quality.
        const GLuint sampler = !q.trilinear && t && t->mipmaps && t->filter == TextureFilter::Linear
                                   ? nearestLevel_[t->wrap == TextureWrap::Repeat ? 0 : 1] : 0;
        // Rebinds only on a change, so boundSampler_ must follow each bind on unit 0.
        if (sampler != boundSampler_) {
            glBindSampler(0, sampler);
            boundSampler_ = sampler;
        }
        // A mirroring scale turns the winding around.
        const bool mirrored = glm::determinant(mat3(d.model)) < 0;
        // Set back right after the draw, because the following items count on clockwise fronts.
        if (mirrored) glFrontFace(GL_CCW);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        if (mirrored) glFrontFace(GL_CW);
    }

    // At the far plane, behind everything drawn: the depth test leaves only the uncovered pixels to it.
    void drawSky(const CameraPass& pass) {
        glDepthMask(GL_FALSE);
        // The sky's depth equals the cleared 1.0, so a strict less-than would reject it
        // everywhere.
        glDepthFunc(GL_LEQUAL);
        // The covering triangle runs counter-clockwise and would be culled as a back face.
        glDisable(GL_CULL_FACE);
        const FrameDesc& frame = *frame_;
        const RenderSettings& rs = frame.settings;
        const bool sun = frame.hasLight && (rs.sunSize > 0 || rs.sunGlow > 0);
        const bool features = sun || rs.haze > 0 || rs.cloudCover > 0;
        const bool post = frame.quality.postEffects;
        // The clouds come with the post effects or the surfaces' detail; the plainest levels leave them out.
        const bool clouds = features && rs.cloudCover > 0 && (frame.quality.detail || frame.quality.postEffects);
        // Features, post effects and clouds make up the index, so a sky with all three is number
        // 7. Clouds imply features; the indices with clouds alone are not used. Number 0 is built
        // in the constructor and the rest when first needed.
        Program& sky = sky_[(features ? 1 : 0) | (post ? 2 : 0) | (clouds ? 4 : 0)];
        if (!sky.created()) {
            std::string defines = features ? "#define FEATURES\n" : "";
            if (post) defines += "#define POST\n";
            if (clouds) defines += "#define CLOUDS\n";
            sky.create(kSkyVertex, kSkyFragment, "sky", defines.c_str());
        }
        glUseProgram(sky.id());
        sky.set("uInverseViewProjection", glm::inverse(pass.viewProjection));
        sky.set("uTop", vec3(pass.skyTop));
        sky.set("uHorizon", vec3(pass.skyHorizon));
        sky.set("uGround", vec3(pass.ground));
        if (post) sky.set("uExposure", std::max(rs.exposure, 0.0f));
        if (features) {
            const float radius = math::clamp(rs.sunSize, 0.0f, 20.0f) * math::deg2rad;
            // The light's direction points the way the light travels; the shader wants the way
            // towards the sun, hence the minus.
            sky.set("uSunDirection", -math::normalizeSafe(frame.lightDirection));
            // The disc in the light's colour, kept below white so it is not a hole in the sky.
            const vec3 light = sun ? vec3(frame.lightColor) : vec3(0);
            // Divides by the brightest channel, but by no less than 1: a light of (2, 1.5, 1)
            // becomes (1, 0.75, 0.5), while a dim one stays as it is.
            sky.set("uSunColor", light / std::max(1.0f, std::max(light.x, std::max(light.y, light.z))));
            // The shader compares this cosine with that of the angle to the sun. With no sun size
            // the value is 2, which no cosine reaches, so the disc disappears while the glow can
            // remain.
            sky.set("uSun", vec4(rs.sunSize > 0 ? std::cos(radius) : 2.0f, sun ? math::clamp01(rs.sunGlow) : 0.0f,
                                 math::clamp01(rs.haze), math::clamp01(rs.cloudCover)));
            sky.set("uHazeColor", vec3(rs.hazeColor));
            sky.set("uCloudColor", vec3(rs.cloudColor));
            // The clouds drift a cloud's width in about a minute and a half.
            const float drift = static_cast<float>(std::fmod(frame.time * 0.004, 1.0));
            // The floor of 0.05 keeps the division finite and limits the shader's factor to 20.
            sky.set("uCloudMove", vec3(1.0f / std::max(rs.cloudScale, 0.05f), drift, drift * 0.37f));
        }
        if (clouds) {
            sky.set("uClouds", 3);
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, clouds_);
            glActiveTexture(GL_TEXTURE0);
        }
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
    }

    // Fills bloom_ from the finished picture in one draw. A picture of 640 by 360 gives 80 by 45,
    // and a tiny one still gives a pixel.
    void drawBloom(GLuint picture, ivec2 size) {
        const ivec2 eighth = glm::max(size / 8, ivec2(1));
        bloom_.ensure(eighth, 1, false);
        if (!bloomPass_.created()) bloomPass_.create(kPresentVertex, kBloomFragment, "bloom");
        glViewport(0, 0, eighth.x, eighth.y);
        glBindFramebuffer(GL_FRAMEBUFFER, bloom_.fbo);
        glUseProgram(bloomPass_.id());
        bloomPass_.set("uPicture", 0);
        // A texel of the picture, not of the smaller target: the shader steps in picture pixels.
        // Its nine weights are 4 in the middle, 2 beside it and 1 at the corners, which add up to
        // the 16 it divides by.
        bloomPass_.set("uTexel", vec2(1.0f) / vec2(size));
        glBindTexture(GL_TEXTURE_2D, picture);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // A small tiling texture of two octaves of value noise, made once: the sky's clouds.
    void makeCloudTexture() {
        constexpr int kSize = 64;
        // A pseudo-random value from 0 to 1 for a grid point, the same at each call. The
        // coordinates wrap round the period, negative ones included (-1 with period 4 becomes 3),
        // and this is what lets the texture tile. The hash is computed unsigned because its
        // products overflow, which is well defined there.
        const auto lattice = [](int x, int y, int period) {
            x = ((x % period) + period) % period;
            y = ((y % period) + period) % period;
            uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                         static_cast<uint32_t>(period) * 2246822519u;
            h = (h ^ (h >> 13)) * 1274126177u;
            return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
        };
        // Blends the four grid points round a position. Bending the fractions first (0.25 becomes
        // about 0.16) flattens the slope at the grid points, so the grid's lines don't show as
        // creases.
        const auto noise = [&](float x, float y, int period) {
            const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
            float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
            fx = fx * fx * (3 - 2 * fx);
            fy = fy * fy * (3 - 2 * fy);
            const float a = math::lerp(lattice(ix, iy, period), lattice(ix + 1, iy, period), fx);
            const float b = math::lerp(lattice(ix, iy + 1, period), lattice(ix + 1, iy + 1, period), fx);
            return math::lerp(a, b, fy);
        };
        std::vector<uint8_t> px(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float u = static_cast<float>(x) / kSize, v = static_cast<float>(y) / kSize;
                // Adds three layers of 4, 8 and 16 cells across the texture. Each is given its own
                // cell count as the period, so its right edge meets its left one. The weights add
                // up to 1, which keeps the sum between 0 and 1.
                const float n = noise(u * 4, v * 4, 4) * 0.62f + noise(u * 8, v * 8, 8) * 0.26f + noise(u * 16, v * 16, 16) * 0.12f;
                const auto b = static_cast<uint8_t>(math::clamp(n, 0.0f, 1.0f) * 255.0f + 0.5f);
                uint8_t* p = &px[static_cast<size_t>((y * kSize + x) * 4)];
                p[0] = p[1] = p[2] = b;
                p[3] = 255;
            }
        glGenTextures(1, &clouds_);
        glBindTexture(GL_TEXTURE_2D, clouds_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        // Towards the horizon the cloud layer is squeezed into few pixels; the smaller levels keep
        // it from flickering there.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }

    // Draws the pass's lines last, over its transparent items. The depth test stays on, so scenery
    // in front hides them. Blending and culling are put back to what the next camera expects.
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
        // The lines come as triangles, and with culling off their winding does not matter.
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);  // no glow of their own
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(pass.lineIndices.size()), GL_UNSIGNED_INT, nullptr);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glBindVertexArray(0);
    }

    // The sky comes plain or with its sun and haze (1), tone-mapped (2), with clouds (4).
    Program lit_[kLitVariants], sky_[8], depth_, skinnedDepth_, line_, ui_, present_, bloomPresent_, bloomPass_;
    // The camera pass being drawn, for the lit programs' shared uniforms.
    uint64_t passSerial_ = 0;
    const FrameDesc* frame_ = nullptr;
    const CameraPass* pass_ = nullptr;
    // The lit program bound last, compared by address to save binding it again; null when
    // something else may be bound.
    const Program* current_ = nullptr;
    bool fog_ = false;
    bool shadowsOn_ = false;
    bool blending_ = false;
    // boundSampler_ is the sampler object now on unit 0, zero for none.
    GLuint nearestLevel_[2] = {0, 0}, boundSampler_ = 0;  // repeating, clamped
    GLuint clouds_ = 0;
    Target bloom_;
    GLuint emptyVao_ = 0, white_ = 0;
    GLuint lineVao_ = 0, lineVbo_ = 0, lineIbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    // One of the two maps that take turns, with what is needed to read it a frame later.
    struct ShadowMap {
        GLuint tex = 0, fbo = 0;
        int size = 0;
        mat4 matrix{1};
        // Frames count from 1, so -2 can't pass for the frame before the first one.
        int64_t frame = -2;  // drawn in
    };
    ShadowMap shadowMaps_[2];
    // The map to write next, 0 or 1; drawShadowMap flips it when it is done, so a frame without
    // shadows leaves it alone.
    int shadowNext_ = 0;
    // The map this frame's picture reads, its size and its light matrix.
    GLuint shadowTex_ = 0;
    int shadowSize_ = 0;
    mat4 shadowMatrix_{1};
    GLint maxSamples_ = 1;
    std::vector<GLint> sampleCounts_;  // as the driver lists them, largest first
    Target scene_, resolve_;
    // The window's size in the last renderFrame, kept for readPixels.
    ivec2 screen_{0};
    // Raised at the start of renderFrame. It dates the shadow maps and the last use of meshes and
    // textures, so it has to go up by exactly one per frame.
    int64_t frameNumber_ = 0;
    // Keyed by the mesh's id, not its address, so a record does not depend on where the mesh
    // lives. Nothing here keeps the mesh itself alive.
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
};

}  // namespace

// The constructor makes GL calls at once, so a context must be current already. The caller owns
// the backend and has to let go of it while that context still exists.
std::unique_ptr<RenderBackend> makeGlBackend() { return std::make_unique<GlBackend>(); }

}  // namespace zen
