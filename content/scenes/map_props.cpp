#include "content/scenes/map_props.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/render/camera.hpp"
#include "engine/render/procedural_textures.hpp"

namespace zen::content {
namespace {

Color opaque(Color c) { return Color{c.r, c.g, c.b, 1}; }

// Writes the triangles of one prop into a mesh, in the shape's space. Parts are placed by `frame` (a
// rotation and a translation) and painted with `paint`.
class PropWriter {
public:
    explicit PropWriter(Mesh& mesh) : mesh_(mesh) {}

    Color paint{1, 1, 1, 1};
    mat4 frame{1};

    // Props stand on something: a face lying on their base and looking down is never seen.
    bool grounded = false;

    // A triangle facing `outward` (in the frame's space), flat.
    void tri(vec3 a, vec3 b, vec3 c, const vec3& outward) {
        const vec3 wa = place(a), wb = place(b), wc = place(c);
        vec3 n = glm::cross(wb - wa, wc - wa);
        const vec3 wanted = turn(outward);
        if (grounded && wanted.y < -0.99f * glm::length(wanted) && std::max({wa.y, wb.y, wc.y}) < 1e-3f) return;
        if (glm::dot(n, wanted) < 0) {
            std::swap(b, c);
            n = -n;
        }
        n = math::normalizeSafe(n);
        const uint32_t base = static_cast<uint32_t>(mesh_.vertices.size());
        for (const vec3& p : {place(a), place(b), place(c)}) mesh_.vertices.push_back({p, n, project(p, n), paint});
        for (uint32_t i : {0u, 1u, 2u}) mesh_.indices.push_back(base + i);
    }
    void quad(const vec3& a, const vec3& b, const vec3& c, const vec3& d, const vec3& outward) {
        tri(a, b, c, outward);
        tri(a, c, d, outward);
    }

    // A box with its twelve edges cut at 45 degrees by `bevel` metres (0: hard edges).
    void box(const vec3& centre, const vec3& size, float bevel) {
        const vec3 h = size * 0.5f;
        bevel = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.9f);
        const vec3 in = h - vec3{bevel};
        auto at = [&](int ax, float sa, int bx, float sb, int cx, float sc, bool aOut, bool bOut, bool cOut) {
            vec3 p;
            p[ax] = sa * (aOut ? h[ax] : in[ax]);
            p[bx] = sb * (bOut ? h[bx] : in[bx]);
            p[cx] = sc * (cOut ? h[cx] : in[cx]);
            return centre + p;
        };
        for (int a = 0; a < 3; ++a) {
            const int b = (a + 1) % 3, c = (a + 2) % 3;
            for (float s : {-1.0f, 1.0f}) {
                vec3 out{0};
                out[a] = s;
                // The face itself.
                quad(at(a, s, b, -1, c, -1, true, false, false), at(a, s, b, 1, c, -1, true, false, false),
                     at(a, s, b, 1, c, 1, true, false, false), at(a, s, b, -1, c, 1, true, false, false), out);
                if (bevel <= 0) continue;
                // The bevel between this face and the next axis' faces, running along the third axis.
                for (float t : {-1.0f, 1.0f}) {
                    vec3 o = out;
                    o[b] = t;
                    quad(at(a, s, b, t, c, -1, true, false, false), at(a, s, b, t, c, -1, false, true, false),
                         at(a, s, b, t, c, 1, false, true, false), at(a, s, b, t, c, 1, true, false, false), o);
                }
            }
        }
        if (bevel <= 0) return;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                for (float sz : {-1.0f, 1.0f})
                    tri(at(0, sx, 1, sy, 2, sz, true, false, false), at(0, sx, 1, sy, 2, sz, false, true, false),
                        at(0, sx, 1, sy, 2, sz, false, false, true), vec3{sx, sy, sz});
    }

    // A surface of revolution around the frame's Y from (radius, y) points, smooth around and flat along
    // the profile (each step its own ring), with `paints` one colour factor per step (or none). A last
    // point of radius 0 closes it.
    void lathe(const std::vector<vec2>& profile, int segments, const std::vector<float>& paints = {}) {
        const Color keep = paint;
        for (size_t i = 0; i + 1 < profile.size(); ++i) {
            const vec2 p0 = profile[i], p1 = profile[i + 1];
            const vec2 d = p1 - p0;
            if (glm::length(d) < 1e-6f) continue;
            const vec2 pn = glm::normalize(vec2{d.y, -d.x});
            if (i < paints.size()) paint = textures::shade(keep, paints[i]);
            for (int s = 0; s < segments; ++s) {
                const float a0 = static_cast<float>(s) / static_cast<float>(segments) * 2 * math::pi;
                const float a1 = static_cast<float>(s + 1) / static_cast<float>(segments) * 2 * math::pi;
                auto ring = [](vec2 p, float a) { return vec3{p.x * std::cos(a), p.y, p.x * std::sin(a)}; };
                auto normal = [&](float a) { return vec3{pn.x * std::cos(a), pn.y, pn.x * std::sin(a)}; };
                const vec3 q[4] = {ring(p0, a0), ring(p0, a1), ring(p1, a1), ring(p1, a0)};
                const vec3 n[4] = {normal(a0), normal(a1), normal(a1), normal(a0)};
                smoothTri(q[0], q[1], q[2], n[0], n[1], n[2]);
                smoothTri(q[0], q[2], q[3], n[0], n[2], n[3]);
            }
        }
        paint = keep;
    }

private:
    vec3 place(const vec3& p) const { return vec3(frame * vec4(p, 1)); }
    vec3 turn(const vec3& v) const { return vec3(frame * vec4(v, 0)); }

    // Texture coordinates in metres on the plane the face mostly lies in; upright faces run v down.
    static vec2 project(const vec3& p, const vec3& n) {
        const vec3 a = glm::abs(n);
        if (a.y >= a.x && a.y >= a.z) return {p.x, p.z};
        if (a.x >= a.z) return {p.z, -p.y};
        return {p.x, -p.y};
    }

    void smoothTri(vec3 a, vec3 b, vec3 c, vec3 na, vec3 nb, vec3 nc) {
        const vec3 wa = place(a), wb = place(b), wc = place(c);
        const vec3 face = glm::cross(wb - wa, wc - wa);
        const vec3 avg = turn(na + nb + nc);
        if (glm::length(face) < 1e-10f) return;  // the closing point of a lathe
        if (glm::dot(face, avg) < 0) {
            std::swap(b, c);
            std::swap(nb, nc);
        }
        const uint32_t base = static_cast<uint32_t>(mesh_.vertices.size());
        const vec3 faceN = math::normalizeSafe(face);
        for (const auto& [p, n] : {std::pair{a, na}, std::pair{b, nb}, std::pair{c, nc}}) {
            const vec3 wp = place(p), wn = math::normalizeSafe(turn(n));
            mesh_.vertices.push_back({wp, wn, project(wp, faceN), paint});
        }
        for (uint32_t i : {0u, 1u, 2u}) mesh_.indices.push_back(base + i);
    }

    Mesh& mesh_;
};

float hashOf(const vec3& p, uint32_t k) {
    const auto q = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 10.0f)) + 100000); };
    return textures::hash01(q(p.x) ^ (q(p.y) * 7919u), q(p.z) + k * 104729u, 913u + k);
}

// The edge bevel a box of this size gets: a few centimetres, less on thin things.
// Big slabs and long walls go without: a bevel a few centimetres wide along a wall the length of the map is
// a sliver of triangle the rasteriser has to visit across the whole screen, and at that size it cannot be seen.
float bevelFor(const vec3& size) {
    if (std::max({size.x, size.y, size.z}) > 6.5f) return 0;
    return std::clamp(std::min({size.x, size.y, size.z}) * 0.18f, 0.004f, 0.06f);
}

// Props that have a long side are modelled along X; this turns X onto the shape's longer horizontal axis.
struct Lengthwise {
    float length, width, height;
    mat4 frame;
};
Lengthwise lengthwise(const vec3& s) {
    if (s.z > s.x) return {s.z, s.x, s.y, glm::mat4_cast(math::euler(0, -90, 0))};
    return {s.x, s.z, s.y, mat4(1)};
}

void crate(PropWriter& w, const vec3& s) {
    const float t = std::clamp(std::min({s.x, s.y, s.z}) * 0.09f, 0.04f, 0.12f);
    const float proud = t * 0.35f;
    // The frame and braces are written before the body they stand on, so where they cover it the body's
    // pixels fail the depth test instead of being shaded twice.
    w.paint = textures::shade(colors::white, 0.68f);
    const vec3 h = s * 0.5f;
    // The frame: a beam along each edge.
    for (float a : {-1.0f, 1.0f})
        for (float b : {-1.0f, 1.0f}) {
            w.box({0, h.y + a * (h.y - t * 0.5f), b * (h.z - t * 0.5f)}, {s.x, t, t}, 0);
            w.box({b * (h.x - t * 0.5f), h.y + a * (h.y - t * 0.5f), 0}, {t, t, s.z - 2 * t}, 0);
            w.box({a * (h.x - t * 0.5f), h.y, b * (h.z - t * 0.5f)}, {t, s.y - 2 * t, t}, 0);
        }
    // A diagonal brace across each side.
    w.paint = textures::shade(colors::white, 0.8f);
    const mat4 keep = w.frame;
    for (int side = 0; side < 4; ++side) {
        const bool alongX = side < 2;
        const float across = alongX ? s.x : s.z, sign = side % 2 ? 1.0f : -1.0f;
        const float a = across - 2 * t, hh = s.y - 2 * t;
        const float len = std::sqrt(a * a + hh * hh), angle = glm::degrees(std::atan2(hh, a));
        const vec3 at = alongX ? vec3{0, h.y, sign * (h.z - proud * 0.5f)} : vec3{sign * (h.x - proud * 0.5f), h.y, 0};
        const mat4 turn = alongX ? glm::mat4_cast(math::euler(0, 0, sign * angle))
                                 : glm::mat4_cast(math::euler(0, 90, sign * angle));
        w.frame = keep * glm::translate(mat4(1), at) * turn;
        // The brace's face and its two long edges; its back lies on the crate, its ends in the frame.
        const float bl = (len - t) * 0.5f, bw = t * 0.4f, out = proud * 0.5f;
        const vec3 n = alongX ? vec3{0, 0, sign} : vec3{sign, 0, 0};
        const vec3 o = vec3(glm::inverse(turn) * vec4(n, 0));
        const float zf = o.z > 0 ? out : -out, zb = -zf;
        w.quad({-bl, -bw, zf}, {bl, -bw, zf}, {bl, bw, zf}, {-bl, bw, zf}, {0, 0, zf});
        w.quad({-bl, bw, zb}, {bl, bw, zb}, {bl, bw, zf}, {-bl, bw, zf}, {0, 1, 0});
        w.quad({-bl, -bw, zb}, {bl, -bw, zb}, {bl, -bw, zf}, {-bl, -bw, zf}, {0, -1, 0});
    }
    w.frame = keep;
    w.paint = colors::white;
    w.box({0, s.y * 0.5f, 0}, s - vec3{2 * proud}, 0.02f);
}

void container(PropWriter& w, const vec3& s) {
    const Lengthwise l = lengthwise(s);
    w.frame = w.frame * l.frame;
    const float L = l.length, W = l.width, H = l.height;
    const float post = std::min(0.16f, W * 0.08f), skin = 0.05f;
    w.paint = textures::shade(colors::white, 0.72f);
    for (float a : {-1.0f, 1.0f})
        for (float b : {-1.0f, 1.0f}) {
            w.box({a * (L * 0.5f - post * 0.5f), H * 0.5f, b * (W * 0.5f - post * 0.5f)}, {post, H, post}, 0);
            w.box({0, H * 0.5f + a * (H * 0.5f - post * 0.5f), b * (W * 0.5f - post * 0.5f)}, {L - 2 * post, post, post}, 0);
            w.box({a * (L * 0.5f - post * 0.5f), H * 0.5f + b * (H * 0.5f - post * 0.5f), 0}, {post, post, W - 2 * post}, 0);
        }
    // Corrugation: upright ribs along both long sides.
    w.paint = textures::shade(colors::white, 0.9f);
    const float pitch = 0.42f, rib = 0.2f;
    const int ribs = std::max(1, static_cast<int>((L - 2 * post) / pitch) - 1);
    const float first = -0.5f * pitch * static_cast<float>(ribs - 1);
    // Only a rib's face and sides can be seen: its back lies on the box, its ends under the rails.
    const float y0 = post, y1 = H - post;
    for (int i = 0; i < ribs; ++i)
        for (float b : {-1.0f, 1.0f}) {
            const float x = first + pitch * static_cast<float>(i), x0 = x - rib * 0.5f, x1 = x + rib * 0.5f;
            const float zIn = b * (W * 0.5f - skin), zOut = b * W * 0.5f;
            w.quad({x0, y0, zOut}, {x1, y0, zOut}, {x1, y1, zOut}, {x0, y1, zOut}, {0, 0, b});
            w.quad({x0, y0, zIn}, {x0, y0, zOut}, {x0, y1, zOut}, {x0, y1, zIn}, {-1, 0, 0});
            w.quad({x1, y0, zIn}, {x1, y0, zOut}, {x1, y1, zOut}, {x1, y1, zIn}, {1, 0, 0});
        }
    // Doors at the +X end: two leaves, four locking bars.
    w.paint = textures::shade(colors::white, 0.95f);
    for (float b : {-1.0f, 1.0f})
        w.box({L * 0.5f - post * 0.55f, H * 0.5f, b * (W * 0.25f - post * 0.25f)}, {post * 0.5f, H - 2 * post, W * 0.5f - post * 1.2f},
              0);
    w.paint = textures::shade(colors::white, 0.55f);
    for (float z : {-0.36f, -0.14f, 0.14f, 0.36f})
        w.box({L * 0.5f - post * 0.2f, H * 0.5f, z * (W - 2 * post)}, {0.05f, H - 2.4f * post, 0.05f}, 0.0f);
    w.paint = colors::white;
    // The box itself, set in from the frame so the ribs stand between the posts; last, behind them.
    w.box({0, H * 0.5f, 0}, {L - 2 * post, H - 2 * post, W - 2 * skin}, 0.01f);
}

// A jersey barrier: a safety-shape profile drawn along X, its ends capped.
void barrier(PropWriter& w, const vec3& s) {
    const Lengthwise l = lengthwise(s);
    w.frame = w.frame * l.frame;
    const float L = l.length, W = l.width, H = l.height;
    const std::array<vec2, 5> half = {vec2{0.5f, 0}, {0.5f, 0.08f}, {0.36f, 0.3f}, {0.2f, 0.95f}, {0.15f, 1.0f}};
    std::vector<vec2> outline;  // around the profile, across (z) and up (y)
    for (const vec2& p : half) outline.push_back({p.x * W, p.y * H});
    for (auto it = half.rbegin(); it != half.rend(); ++it) outline.push_back({-it->x * W, it->y * H});
    const float x0 = -L * 0.5f + 0.02f, x1 = L * 0.5f - 0.02f;
    const vec2 mid{0, H * 0.45f};
    for (size_t i = 0; i < outline.size(); ++i) {
        const vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const vec2 m = (a + b) * 0.5f - mid;
        w.quad({x0, a.y, a.x}, {x1, a.y, a.x}, {x1, b.y, b.x}, {x0, b.y, b.x}, {0, m.y, m.x});
    }
    // The ends, a little darker where the moulds met.
    w.paint = textures::shade(colors::white, 0.9f);
    // The profile bends in at its break, so the ends fan out from the middle of the foot, which sees all of it.
    for (float x : {x0, x1})
        for (size_t i = 0; i + 1 < outline.size(); ++i)
            w.tri({x, 0, 0}, {x, outline[i].y, outline[i].x}, {x, outline[i + 1].y, outline[i + 1].x}, {x, 0, 0});
    w.paint = colors::white;
}

void wall(PropWriter& w, const vec3& s) {
    const Lengthwise l = lengthwise(s);
    w.frame = w.frame * l.frame;
    const float L = l.length, W = l.width, H = l.height;
    const float base = std::min(0.35f, H * 0.1f), cap = std::min(0.22f, H * 0.07f), inset = std::min(0.05f, W * 0.1f);
    w.paint = textures::shade(colors::white, 0.72f);
    w.box({0, base * 0.5f, 0}, {L, base, W}, 0.03f);
    w.paint = textures::shade(colors::white, 0.88f);
    w.box({0, H - cap * 0.5f, 0}, {L, cap, W}, 0.03f);
    // Pilasters every six metres or so break up a long run.
    const int bays = std::max(1, static_cast<int>(std::round(L / 6.0f)));
    if (bays > 1 || L > 4) {
        w.paint = textures::shade(colors::white, 0.94f);
        const float pw = std::min(0.5f, L * 0.1f);
        for (int i = 0; i <= bays; ++i) {
            const float x = -L * 0.5f + pw * 0.5f + (L - pw) * static_cast<float>(i) / static_cast<float>(bays);
            w.box({x, (H - cap) * 0.5f + base * 0.5f, 0}, {pw, H - cap - base, W}, 0);
        }
    }
    w.paint = colors::white;
    w.box({0, H * 0.5f, 0}, {L - 2 * inset, H - base - cap + 0.02f, W - 2 * inset}, 0.0f);
}

void sandbags(PropWriter& w, const vec3& s) {
    const Lengthwise l = lengthwise(s);
    w.frame = w.frame * l.frame;
    const float L = l.length, W = l.width, H = l.height;
    const int rows = std::max(1, static_cast<int>(std::round(H / 0.17f)));
    const float bagH = H / static_cast<float>(rows);
    const int deep = W > 0.75f ? 2 : 1;
    const float bagW = W / static_cast<float>(deep);
    const int perRow = std::max(1, static_cast<int>(std::round(L / 0.55f)));
    const float bagL = L / static_cast<float>(perRow);
    const Color keep = w.paint;
    for (int r = 0; r < rows; ++r) {
        const bool offset = r % 2 == 1 && perRow > 1;
        const int count = offset ? perRow - 1 : perRow;
        for (int d = 0; d < deep; ++d)
            for (int i = 0; i < count; ++i) {
                const float x = -L * 0.5f + bagL * (static_cast<float>(i) + (offset ? 1.0f : 0.5f));
                const vec3 c{x, bagH * (static_cast<float>(r) + 0.5f), -W * 0.5f + bagW * (static_cast<float>(d) + 0.5f)};
                w.paint = textures::shade(keep, 0.86f + 0.14f * hashOf(c, 3));
                const vec3 size{bagL * 0.97f, bagH * 1.02f, bagW * 0.96f};
                w.box(c, size, std::min({size.x, size.y, size.z}) * 0.42f);
            }
    }
    w.paint = keep;
}

void fence(PropWriter& w, const vec3& s) {
    const Lengthwise l = lengthwise(s);
    w.frame = w.frame * l.frame;
    const float L = l.length, W = l.width, H = l.height;
    const int bays = std::max(1, static_cast<int>(std::round(L / 2.2f)));
    w.paint = textures::shade(colors::white, 0.7f);
    const float post = std::min(0.12f, W);
    for (int i = 0; i <= bays; ++i) {
        const float x = -L * 0.5f + post * 0.5f + (L - post) * static_cast<float>(i) / static_cast<float>(bays);
        w.box({x, H * 0.5f, 0}, {post, H, post}, L > 12 ? 0.0f : 0.015f);
    }
    w.paint = textures::shade(colors::white, 0.8f);
    for (float y : {0.22f, 0.8f}) w.box({0, H * y, W * 0.25f}, {L, 0.08f, std::max(0.03f, W * 0.3f)}, 0.01f);
    w.paint = colors::white;
    if (L > 12) {
        // A long run is one close-boarded panel between the posts (the boards are in the texture): from
        // across a yard it reads as well as slats, and it is a handful of triangles.
        w.box({0, H * 0.48f, -W * 0.1f}, {L, H * 0.96f, std::max(0.02f, W * 0.25f)}, 0);
        return;
    }
    const float slat = 0.12f, gap = 0.045f;
    const int slats = std::max(1, static_cast<int>(L / (slat + gap)));
    const float start = -0.5f * (slat + gap) * static_cast<float>(slats - 1);
    for (int i = 0; i < slats; ++i) {
        const vec3 c{start + (slat + gap) * static_cast<float>(i), 0, -W * 0.1f};
        const float h = H * (0.94f + 0.06f * hashOf(c, 5));
        w.box({c.x, h * 0.5f, c.z}, {slat, h, std::max(0.02f, W * 0.25f)}, 0);
    }
}

void rubble(PropWriter& w, const vec3& s) {
    const float area = s.x * s.z;
    const int chunks = std::clamp(static_cast<int>(area * 5.0f), 5, 28);
    const Color keep = w.paint;
    const mat4 base = w.frame;
    for (int i = 0; i < chunks; ++i) {
        const vec3 seed{s.x * 3.1f + static_cast<float>(i), s.y, s.z * 1.7f};
        const float size = std::min(s.y, 0.5f) * (0.35f + 0.65f * hashOf(seed, 1));
        const vec3 at{(hashOf(seed, 2) - 0.5f) * (s.x - size), 0, (hashOf(seed, 3) - 0.5f) * (s.z - size)};
        // Bigger chunks towards the middle of the pile sit higher.
        const float middle = 1 - std::max(std::fabs(at.x) / (s.x * 0.5f), std::fabs(at.z) / (s.z * 0.5f));
        const vec3 dims{size * (0.8f + 0.6f * hashOf(seed, 4)), size * (0.4f + 0.4f * hashOf(seed, 5)), size};
        const float lift = std::min(s.y - dims.y * 0.5f, dims.y * 0.35f + middle * (s.y - dims.y) * 0.6f);
        w.frame = base * glm::translate(mat4(1), at + vec3{0, std::max(dims.y * 0.3f, lift), 0}) *
                  glm::mat4_cast(math::euler(hashOf(seed, 6) * 30 - 15, hashOf(seed, 7) * 360, hashOf(seed, 8) * 30 - 15));
        w.paint = textures::shade(keep, 0.7f + 0.3f * hashOf(seed, 9));
        w.box(vec3{0}, dims, size * 0.12f);
    }
    w.frame = base;
    w.paint = keep;
}

const Color kTyre{0.09f, 0.09f, 0.1f, 1};
const Color kGlass{0.16f, 0.2f, 0.24f, 1};
const Color kTrim{0.3f, 0.3f, 0.32f, 1};

void wheel(PropWriter& w, const vec3& at, float radius, float width, int segments) {
    const mat4 keep = w.frame;
    const Color paint = w.paint;
    w.frame = keep * glm::translate(mat4(1), at) * glm::mat4_cast(math::euler(90, 0, 0));
    w.paint = kTyre;
    const float hw = width * 0.5f;
    w.lathe({{0, -hw}, {radius * 0.6f, -hw}, {radius * 0.92f, -hw}, {radius, -hw * 0.7f}, {radius, hw * 0.7f}, {radius * 0.92f, hw},
             {radius * 0.6f, hw}, {0, hw}},
            std::max(8, segments), {1, 1, 1, 1, 1, 1, 5});
    w.frame = keep;
    w.paint = paint;
}

void truck(PropWriter& w, const vec3& s, int segments) {
    const Lengthwise l = lengthwise(s);
    w.frame = w.frame * l.frame;
    const float L = l.length, W = l.width, H = l.height;
    const float r = std::min(H * 0.2f, L * 0.09f), tyreW = W * 0.18f;
    for (float x : {-0.3f, 0.32f})
        for (float z : {-1.0f, 1.0f}) wheel(w, {x * L, r, z * (W * 0.5f - tyreW * 0.5f)}, r, tyreW, segments);
    const float sill = r * 0.7f, belt = H * 0.52f;
    // Body: the bed behind, the bonnet in front, the cab between.
    w.box({0, (sill + belt) * 0.5f, 0}, {L * 0.98f, belt - sill, W * 0.9f}, 0.05f);
    w.box({L * 0.39f, belt + 0.04f, 0}, {L * 0.2f, 0.1f, W * 0.86f}, 0.04f);
    const float cabBack = -0.1f * L, cabFront = 0.28f * L;
    w.box({(cabBack + cabFront) * 0.5f, (belt + H) * 0.5f, 0}, {cabFront - cabBack, H - belt, W * 0.84f}, 0.06f);
    w.paint = kGlass;
    w.box({(cabBack + cabFront) * 0.5f + 0.02f, belt + (H - belt) * 0.55f, 0}, {(cabFront - cabBack) * 0.8f, (H - belt) * 0.55f, W * 0.86f},
          0.02f);
    w.box({cabFront + 0.005f, belt + (H - belt) * 0.5f, 0}, {0.02f, (H - belt) * 0.6f, W * 0.72f}, 0.0f);
    w.paint = colors::white;
    // The bed's sides and tailgate.
    for (float z : {-1.0f, 1.0f}) w.box({-0.3f * L, belt + 0.14f, z * W * 0.42f}, {L * 0.38f, 0.28f, 0.06f}, 0.02f);
    w.box({-0.485f * L, belt + 0.14f, 0}, {0.06f, 0.28f, W * 0.9f}, 0.02f);
    w.paint = kTrim;
    for (float x : {-1.0f, 1.0f}) w.box({x * L * 0.49f, sill + 0.08f, 0}, {0.08f, 0.16f, W * 0.94f}, 0.02f);
    w.paint = colors::white;
}

void car(PropWriter& w, const vec3& s, int segments) {
    const Lengthwise l = lengthwise(s);
    w.frame = w.frame * l.frame;
    const float L = l.length, W = l.width, H = l.height;
    const float r = std::min(H * 0.24f, L * 0.08f), tyreW = W * 0.17f;
    // A wreck: it has lost a wheel and sits low on that corner.
    w.frame = w.frame * glm::rotate(mat4(1), glm::radians(-3.0f), vec3{1, 0, 0});
    for (float x : {-0.32f, 0.32f})
        for (float z : {-1.0f, 1.0f}) {
            if (x > 0 && z > 0) continue;
            wheel(w, {x * L, r, z * (W * 0.5f - tyreW * 0.5f)}, r, tyreW, segments);
        }
    const float sill = r * 0.8f, belt = H * 0.55f;
    w.box({0, (sill + belt) * 0.5f, 0}, {L, belt - sill, W * 0.94f}, 0.07f);
    const float back = -0.26f * L, front = 0.16f * L;
    w.box({(back + front) * 0.5f, (belt + H) * 0.5f, 0}, {front - back, H - belt, W * 0.82f}, 0.08f);
    w.paint = kGlass;
    w.box({(back + front) * 0.5f, belt + (H - belt) * 0.5f, 0}, {(front - back) * 0.86f, (H - belt) * 0.55f, W * 0.84f}, 0.03f);
    // Scorched where it burned.
    w.paint = textures::shade(colors::white, 0.35f);
    w.box({L * 0.3f, belt + 0.005f, 0}, {L * 0.3f, 0.02f, W * 0.7f}, 0.0f);
    w.paint = kTrim;
    for (float x : {-1.0f, 1.0f}) w.box({x * L * 0.5f, sill + 0.1f, 0}, {0.08f, 0.14f, W * 0.96f}, 0.02f);
    w.paint = colors::white;
}

void pillar(PropWriter& w, const vec3& s, int segments) {
    const float r = s.x * 0.5f, h = s.y;
    const float foot = std::min(0.3f, h * 0.08f), neck = r * 0.84f;
    w.lathe({{r, 0}, {r, foot}, {neck, foot + 0.06f}, {neck, h - foot - 0.06f}, {r, h - foot}, {r, h}, {0, h}}, segments,
            {0.85f, 0.92f, 1, 0.92f, 0.9f, 1});
}

void barrel(PropWriter& w, const vec3& s, int segments) {
    const float r = s.x * 0.5f, h = s.y, in = r * 0.95f, lip = r * 0.88f;
    std::vector<vec2> p = {{0, 0}, {lip, 0}, {in, h * 0.03f}};
    std::vector<float> paint = {0.8f, 1, 1};
    // Two rolling hoops stand proud of the drum.
    for (float y : {0.3f, 0.66f}) {
        p.insert(p.end(), {{in, h * (y - 0.025f)}, {r, h * (y - 0.01f)}, {r, h * (y + 0.01f)}, {in, h * (y + 0.025f)}});
        paint.insert(paint.end(), {1, 0.85f, 0.85f, 0.85f});
    }
    p.insert(p.end(), {{in, h * 0.97f}, {r * 0.97f, h}, {lip, h}, {lip, h - 0.02f}, {0, h - 0.02f}});
    paint.insert(paint.end(), {1, 0.9f, 0.9f, 0.8f, 0.75f});
    w.lathe(p, std::max(10, segments * 3 / 4), paint);
}

void tank(PropWriter& w, const vec3& s, int segments) {
    const float r = s.x * 0.5f, h = s.y;
    const float roof = std::min(h * 0.12f, r * 0.35f), shell = h - roof;
    std::vector<vec2> p = {{r, 0}};
    std::vector<float> paint;
    // Welded courses, each a little set in at its seam.
    const int courses = std::max(2, static_cast<int>(std::round(shell / 1.4f)));
    for (int i = 1; i <= courses; ++i) {
        const float y = shell * static_cast<float>(i) / static_cast<float>(courses);
        p.insert(p.end(), {{r, y - 0.05f}, {r * 0.985f, y}});
        paint.insert(paint.end(), {1, 0.8f});
    }
    p.insert(p.end(), {{r * 0.985f, shell + 0.05f}, {r * 0.2f, h - 0.04f}, {r * 0.2f, h}, {0, h}});
    paint.insert(paint.end(), {0.8f, 0.92f, 0.75f, 0.8f});
    w.lathe(p, std::max(16, segments * 3 / 2), paint);
}

void lamp(PropWriter& w, const vec3& s, int segments) {
    const float r = s.x * 0.5f, h = s.y;
    w.lathe({{r, 0}, {r, 0.3f}, {r * 0.7f, 0.45f}, {r * 0.5f, h - 0.2f}, {r * 0.7f, h - 0.1f}, {r * 0.7f, h}, {0, h}}, std::max(8, segments / 2),
            {0.6f, 0.8f, 1, 0.8f, 0.7f, 0.7f});
}

void cylinderShape(PropWriter& w, const vec3& s, int segments) {
    const float r = s.x * 0.5f, h = s.y, b = std::clamp(std::min(r, h) * 0.15f, 0.004f, 0.05f);
    // Closed at both ends: tyres and logs lie on their sides.
    w.lathe({{0, 0}, {r - b, 0}, {r, b}, {r, h - b}, {r - b, h}, {0, h}}, segments);
}

// Squeezes a prop that came out larger than its shape back inside the shape's box (about the middle of its
// base), so what is drawn never stands where the collider does not. Props are modelled to fit; this catches
// the odd proportions (a truck as low as a kerb, a pile of rubble on a post).
void fitInside(Mesh& mesh, const vec3& size) {
    mesh.touch();
    const Bounds& b = mesh.bounds();
    vec3 scale{1}, shift{0};
    for (int i = 0; i < 3; ++i) {
        const float lo = i == 1 ? 0.0f : -size[i] * 0.5f, hi = i == 1 ? size[i] : size[i] * 0.5f;
        if (b.min[i] >= lo - 1e-4f && b.max[i] <= hi + 1e-4f) continue;
        const float extent = b.max[i] - b.min[i];
        scale[i] = std::min(1.0f, (hi - lo) / std::max(extent, 1e-6f));
        shift[i] = lo - b.min[i] * scale[i] + std::max(0.0f, (hi - lo) - extent * scale[i]) * 0.5f;
    }
    if (scale == vec3{1} && shift == vec3{0}) return;
    for (MeshVertex& v : mesh.vertices) {
        v.position = v.position * scale + shift;
        v.normal = math::normalizeSafe(v.normal / scale);
    }
    mesh.touch();
}

}  // namespace

MeshRef ringMesh(float inner, float outer, float height, int segments) {
    auto mesh = std::make_shared<Mesh>("Ring");
    PropWriter w(*mesh);
    const float b = std::min(height * 0.4f, (outer - inner) * 0.25f);
    if (inner > 0) w.lathe({{outer, 0}, {outer, height - b}, {outer - b, height}, {inner + b, height}, {inner, height - b}, {inner, 0}}, segments);
    else w.lathe({{outer, 0}, {outer, height - b}, {outer - b, height}, {0, height}}, segments);
    mesh->touch();
    return mesh;
}

mat4 shapeTransform(const MapShape& s) { return glm::translate(mat4(1), s.position) * glm::mat4_cast(math::euler(s.rotation)); }

MeshRef shapeMesh(const MapShape& s, int segments) {
    if (s.type == MapShapeType::Ramp) {
        // The wedge as it is, its uvs in metres like the boxes'.
        return Mesh::ramp(s.size);
    }
    auto mesh = std::make_shared<Mesh>(s.name);
    PropWriter w(*mesh);
    w.grounded = s.prop != MapProp::Shape && s.prop != MapProp::Plain;
    const vec3& size = s.size;
    switch (s.prop) {
    case MapProp::Shape:
        if (s.type == MapShapeType::Cylinder) cylinderShape(w, size, segments);
        else w.box({0, size.y * 0.5f, 0}, size, bevelFor(size));
        break;
    case MapProp::Plain: w.box({0, size.y * 0.5f, 0}, size, 0); break;
    case MapProp::Crate: crate(w, size); break;
    case MapProp::Container: container(w, size); break;
    case MapProp::Barrier: barrier(w, size); break;
    case MapProp::Wall: wall(w, size); break;
    case MapProp::Sandbags: sandbags(w, size); break;
    case MapProp::Fence: fence(w, size); break;
    case MapProp::Rubble: rubble(w, size); break;
    case MapProp::Truck: truck(w, size, segments); break;
    case MapProp::Car: car(w, size, segments); break;
    case MapProp::Barrel: barrel(w, size, segments); break;
    case MapProp::Tank: tank(w, size, segments); break;
    case MapProp::Pillar: pillar(w, size, segments); break;
    case MapProp::Lamp: lamp(w, size, segments); break;
    }
    fitInside(*mesh, s.type == MapShapeType::Cylinder ? vec3{size.x, size.y, size.x} : size);
    return mesh;
}

namespace {

struct Look {
    textures::SurfaceKind kind;
    float roughness;
    float metallic;
};

// Which surface each texture name draws, and how rough and metallic it is unless the map says.
Look lookOf(MapTexture t) {
    using K = textures::SurfaceKind;
    switch (t) {
    case MapTexture::None: return {K::Stone, 0.8f, 0};
    case MapTexture::Checker: return {K::Tiles, 0.6f, 0};
    case MapTexture::Noise: return {K::Stone, 0.9f, 0};
    case MapTexture::Bricks: return {K::Bricks, 0.85f, 0};
    case MapTexture::Sand: return {K::Sand, 0.95f, 0};
    case MapTexture::Grass: return {K::Grass, 0.95f, 0};
    case MapTexture::Metal: return {K::Metal, 0.4f, 0.6f};
    case MapTexture::Paint: return {K::PaintedMetal, 0.5f, 0.15f};
    case MapTexture::Corrugated: return {K::Corrugated, 0.55f, 0.3f};
    case MapTexture::Planks: return {K::Planks, 0.8f, 0};
    case MapTexture::Concrete: return {K::Concrete, 0.9f, 0};
    case MapTexture::Asphalt: return {K::Asphalt, 0.85f, 0};
    case MapTexture::Tiles: return {K::Tiles, 0.45f, 0};
    case MapTexture::Rock: return {K::Rock, 0.85f, 0};
    }
    return {K::Stone, 0.9f, 0};
}

// The colour a kind paints with: sand, grass, rock and metal have their own, which the map's colour tints.
Color baseOf(const MapMaterial& m) {
    switch (m.texture) {
    case MapTexture::Sand: return {0.86f, 0.75f, 0.52f, 1};
    case MapTexture::Grass: return {0.33f, 0.52f, 0.2f, 1};
    case MapTexture::Rock: return {0.6f, 0.56f, 0.5f, 1};
    case MapTexture::Metal: return {0.62f, 0.64f, 0.67f, 1};
    default: return opaque(m.color);
    }
}

bool tintedByColour(MapTexture t) {
    return t == MapTexture::Sand || t == MapTexture::Grass || t == MapTexture::Rock || t == MapTexture::Metal ||
           t == MapTexture::None;
}

// Made once per look and kept for the run: going back to an arena should not pay for its textures again,
// and a few dozen small textures are little memory.
textures::SurfaceTextures surfaceFor(const MapMaterial& m, int texels) {
    using Key = std::tuple<int, uint32_t, int, float, std::array<float, 8>>;
    static std::map<Key, textures::SurfaceTextures> cache;
    const Color a = m.accent.value_or(Color{0, 0, 0, 0});
    const Color base = baseOf(m);
    const Key key{static_cast<int>(m.texture), m.seed, texels, m.bump, {base.r, base.g, base.b, base.a, a.r, a.g, a.b, a.a}};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    textures::SurfaceTextures made;
    if (m.texture == MapTexture::Checker) {
        // Paving slabs: the two colours as slab and joint.
        made = textures::surface(textures::SurfaceKind::Tiles, texels, m.seed, base, m.accent.value_or(textures::shade(base, 0.8f)), m.bump);
    } else if (m.texture != MapTexture::None) {
        Color accent = a;
        if (m.texture == MapTexture::Bricks && !m.accent) accent = {0.80f, 0.77f, 0.70f, 1};
        if (m.texture == MapTexture::Tiles && !m.accent) accent = textures::shade(base, 0.7f);
        made = textures::surface(lookOf(m.texture).kind, texels, m.seed, base, accent, m.bump);
    }
    return cache.emplace(key, made).first->second;
}

}  // namespace

MaterialRef mapMaterial(const MapMaterial& m, int texels) {
    const textures::SurfaceTextures tex = surfaceFor(m, texels);
    const Look look = lookOf(m.texture);
    const Color tint = tintedByColour(m.texture) ? m.color : colors::white;
    // Uvs run in metres along each face, so one repeat per `tile` metres is a scale of 1/tile.
    MaterialRef material = Material::make(m.name, tint, tex.color, vec2{1.0f / m.tile});
    material->normalTexture = tex.normal;
    material->normalStrength = tex.normal ? 1.0f : 0.0f;
    material->roughness = m.roughness.value_or(look.roughness);
    material->metallic = m.metallic.value_or(look.metallic);
    material->emission = opaque(m.glow);
    material->unlit = m.unlit;
    return material;
}

MeshRef shadowMesh(const MapShape& s) {
    if (s.type == MapShapeType::Ramp) return Mesh::ramp(s.size);
    // Props set their bodies back behind frames, ribs and trims; a caster as large as the shape would
    // shade those bodies, so it is drawn inside them.
    const bool prop = s.prop != MapProp::Shape && s.prop != MapProp::Plain;
    if (s.type == MapShapeType::Cylinder) {
        const float share = !prop ? 1.0f : s.prop == MapProp::Lamp ? 0.5f : s.prop == MapProp::Pillar ? 0.8f : 0.92f;
        const float r = s.size.x * 0.5f * share;
        return Mesh::merge({{Mesh::cylinder(r, s.size.y, 10), glm::translate(mat4(1), vec3{0, s.size.y * 0.5f, 0})}}, "Caster");
    }
    vec3 size = s.size;
    if (prop) {
        for (int i : {0, 2}) size[i] -= 2 * std::min(0.06f, size[i] * 0.2f);
        size.y -= std::min(0.04f, size.y * 0.2f);
    }
    return Mesh::merge({{Mesh::box(size), glm::translate(mat4(1), vec3{0, size.y * 0.5f, 0})}}, "Caster");
}

std::vector<MapBatch> mapBatches(const MapData& map, int segments) {
    std::map<std::pair<int, bool>, size_t> index;
    std::vector<MapBatch> out;
    for (const MapShape& s : map.shapes) {
        if (s.material < 0 || static_cast<size_t>(s.material) >= map.materials.size()) continue;
        const auto key = std::pair{s.material, s.castShadows};
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.emplace(key, out.size()).first;
            out.push_back({s.material, s.castShadows, {}});
        }
        out[it->second].parts.push_back({shapeMesh(s, segments), shapeTransform(s)});
    }
    std::sort(out.begin(), out.end(), [](const MapBatch& a, const MapBatch& b) {
        return std::pair{a.material, !a.castShadows} < std::pair{b.material, !b.castShadows};
    });
    return out;
}

void applySky(Camera& cam, const MapSky& sky) {
    cam.clearFlags = CameraClear::Skybox;
    cam.skyTopColor = opaque(sky.top);
    cam.skyHorizonColor = opaque(sky.horizon);
    cam.groundColor = opaque(sky.ground);
    cam.backgroundColor = opaque(sky.horizon);
}

void applySky(RenderSettings& rs, const MapSky& sky) {
    rs.sunSize = sky.sunSize;
    rs.sunGlow = sky.sunGlow;
    rs.haze = sky.haze;
    rs.hazeColor = opaque(sky.hazeColor);
    rs.cloudCover = sky.clouds;
    rs.cloudColor = opaque(sky.cloudColor);
    rs.cloudScale = sky.cloudScale;
    rs.exposure = sky.exposure;
}

}  // namespace zen::content
