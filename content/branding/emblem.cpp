#include "content/branding/emblem.hpp"

#include <array>
#include <cmath>

#include "engine/math/math.hpp"

namespace zen::emblem {
namespace {

using math::clamp01;
using math::lerp;

// Distances are signed: negative inside a shape. The emblem is laid out on a square from -1 to 1 with y
// pointing down; the launchers' safe circle is the middle 0.8 of its half width.

float box(vec2 p, vec2 centre, vec2 half) {
    const vec2 d = glm::abs(p - centre) - half;
    return glm::length(glm::max(d, vec2(0))) + std::min(std::max(d.x, d.y), 0.0f);
}

float roundedSquare(vec2 p, float half, float radius) {
    return box(p, vec2(0), vec2(half - radius)) - radius;
}

// Any simple polygon, convex or not.
template <size_t N> float polygon(vec2 p, const std::array<vec2, N>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float sign = 1;
    for (size_t i = 0, j = N - 1; i < N; j = i++) {
        const vec2 e = v[j] - v[i];
        const vec2 w = p - v[i];
        const vec2 b = w - e * clamp01(glm::dot(w, e) / glm::dot(e, e));
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

// The Z: two bars joined by a thick diagonal, leaning forward like the menus' titles.
float letterZ(vec2 p) {
    constexpr float halfW = 0.33f, halfH = 0.40f, bar = 0.17f, diagonal = 0.25f, lean = 0.14f;
    static const std::array<vec2, 10> outline = {
        vec2(-halfW, -halfH),           vec2(halfW, -halfH),           vec2(halfW, -halfH + bar),
        vec2(-halfW + diagonal, halfH - bar), vec2(halfW, halfH - bar), vec2(halfW, halfH),
        vec2(-halfW, halfH),            vec2(-halfW, halfH - bar),     vec2(halfW - diagonal, -halfH + bar),
        vec2(-halfW, -halfH + bar),
    };
    // Leaning: the top moves right as y goes up (down the page it goes left).
    return polygon(vec2(p.x + lean * p.y, p.y), outline);
}

struct Sight {
    float radius, thickness, gap;
    bool ticks;
};

// The ring of a sight, open at the four points of the compass, and (when big enough to read) a mark
// through each opening.
float sight(vec2 p, const Sight& s) {
    const float ring = std::abs(glm::length(p) - s.radius) - s.thickness * 0.5f;
    const vec2 a = glm::abs(p);
    float d = std::max(ring, s.gap * 0.5f - std::min(a.x, a.y));
    if (s.ticks) {
        // Folded onto one axis: the mark along whichever axis the point is nearer.
        const vec2 q(std::min(a.x, a.y), std::max(a.x, a.y));
        const float inner = s.radius - 0.12f, outer = s.radius + 0.14f;
        d = std::min(d, box(q, vec2(0, (inner + outer) * 0.5f), vec2(0.03f, (outer - inner) * 0.5f)));
    }
    return d;
}

// Premultiplied colour, painted shape over shape.
struct Pixel {
    Color c{0, 0, 0, 0};
    void over(const Color& colour, float coverage) {
        const float a = colour.a * clamp01(coverage);
        c = vec4(vec3(colour) * a, a) + c * (1 - a);
    }
};

float coverage(float distance, float pixel) { return clamp01(0.5f - distance / pixel); }

const Color kBackInner{0.15f, 0.20f, 0.29f, 1};
const Color kBackOuter{0.035f, 0.05f, 0.075f, 1};
const Color kRim{0.32f, 0.40f, 0.53f, 0.85f};
const Color kSight{0.88f, 0.91f, 0.97f, 0.92f};
const Color kZTop{1.0f, 0.80f, 0.33f, 1};
const Color kZBottom{1.0f, 0.50f, 0.07f, 1};
const Color kHalo{0.02f, 0.03f, 0.05f, 0.75f};

}  // namespace

std::vector<uint8_t> draw(int size, Shape shape) {
    size = std::clamp(size, kMinSize, kMaxSize);
    const bool badge = shape == Shape::Badge;
    // A badge has no launcher cutting into it: its emblem fills more of the square. Below 32 pixels only the
    // Z is left, as large as it goes.
    const bool tiny = size < 32;
    const float scale = (badge ? 1.15f : 1.0f) * (tiny ? 1.45f : 1.0f);
    const float pixel = 2.0f / static_cast<float>(size);
    // Small icons get a bolder ring and leave out the marks, which would blur into it.
    const bool small = size < 96;
    const Sight ring{0.64f, small ? 0.11f : 0.085f, small ? 0.22f : 0.20f, !small};

    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const vec2 p((x + 0.5f) * pixel - 1, (y + 0.5f) * pixel - 1);
            Pixel out;
            const Color back = lerp(kBackInner, kBackOuter, glm::length(p + vec2(0, 0.25f)) / 1.45f);
            if (badge) {
                const float edge = roundedSquare(p, 1.0f, 0.42f);
                out.over(back, coverage(edge, pixel));
                // A thin lighter rim keeps the dark badge apart from a dark desktop.
                const float rim = std::max(edge, -(edge + 0.03f));
                out.over(kRim, coverage(rim, pixel));
            } else {
                out.over(back, 1);
            }
            const vec2 q = p / scale;
            const float qp = pixel / scale;
            if (!tiny) out.over(kSight, coverage(sight(q, ring), qp));
            const float z = letterZ(q);
            out.over(kHalo, coverage(z - 0.045f, qp));
            out.over(lerp(kZTop, kZBottom, (q.y + 0.40f) / 0.80f), coverage(z, qp));

            uint8_t* px = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            const float a = out.c.a;
            for (int i = 0; i < 3; ++i)
                px[i] = static_cast<uint8_t>(std::lround(a > 0 ? clamp01(out.c[i] / a) * 255 : 0));
            px[3] = static_cast<uint8_t>(std::lround(clamp01(a) * 255));
        }
    }
    return rgba;
}

}  // namespace zen::emblem
