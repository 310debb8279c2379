/*
 * Builds character meshes, hats and cloth textures from numbers alone. Builder turns lists of
 * rings into closed or open tubes, and blob() is a short tube; both append vertices, bone weights
 * and indices to one mesh. build() lays such parts over a set of joints: torso, neck, head, then
 * arms and legs per side, then the pieces of the outfit, and finally one bind pose per bone. Paint
 * callbacks recolour single vertices on the way, for hair, masks, torn cloth and sores.
 * shadowProxy() repeats the body coarsely on the same bones, while head() and the hats drop their
 * bone weights and are plain rigid meshes.
 */
#include "game/misc/Humanoid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "engine/render/procedural_textures.hpp"

namespace zen::humanoid {

namespace {

constexpr float kPi = 3.14159265f;

// One cross-section of a tube: a rounded rectangle (a superellipse) around `at`.
struct Ring {
    vec3 at{0};
    float rx = 0.1f, rz = 0.1f;  // half sizes along the tube's side and front axes
    Color color{1, 1, 1, 1};
    // Indices of the two bones that move this ring. They are stored as bytes, so they must lie in
    // 0 to 255; when both are equal the whole weight goes to boneA and toB is ignored.
    int boneA = 0, boneB = 0;
    float toB = 0;               // weight of boneB
    // True maps the ring into the cloth pattern part of the texture, false to the plain row at
    // kPlainV.
    bool patterned = false;
};

// Paint for single vertices of a part: the position in mesh space and the colour its ring gives; returns
// the colour to keep and whether the vertex leaves the pattern for the plain band.
using Paint = std::function<Color(const vec3&, const Color&, bool& plain)>;

// Mixes the bits with shifts and odd multiplications. Each step can be undone, so different inputs
// keep different results; 0 stays 0.
uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Gives a position a repeatable value from 0 to 1. Coordinates are first rounded to steps of 1/60,
// so 0.100 and 0.105 both become 6 and hash alike, and tiny rounding differences do not change a
// vertex's paint. The detour through a signed integer is needed because turning a negative float
// straight into an unsigned one is undefined.
float hash01(const vec3& p, uint32_t seed) {
    const auto q = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 60.0f))); };
    return static_cast<float>(hash(q(p.x) * 73856093u ^ q(p.y) * 19349663u ^ q(p.z) * 83492791u ^ seed) & 0xffffu) /
           65535.0f;
}

// Alpha is kept and nothing is clamped, so a factor above 1, such as the 1.4 for cuffs, may push a
// channel past 1.
Color scaled(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Appends parts to a mesh it does not own. Each vertex gets its skin entry in the same call, so
// the two arrays stay the same length, and a part shares no vertices with the parts before it,
// which leaves a crease where two parts meet.
class Builder {
public:
    explicit Builder(Mesh& mesh) : m_(mesh) {}

    // A tube through the rings, closed with rounded caps where asked. `sideRef` picks the rings' side axis
    // (projected across the tube); `square` is 2 for round rings and larger for boxier ones.
    void tube(const std::vector<Ring>& rings, const vec3& sideRef, int segments, float square, bool capStart,
              bool capEnd, const Paint& paint = nullptr) {
        // A single ring has no direction and no neighbour to join to, so nothing is added.
        if (rings.size() < 2) return;
        // Remembers where this part begins, so that at() can number its vertices and smooth()
        // leaves earlier parts alone.
        const size_t firstVertex = m_.vertices.size(), firstIndex = m_.indices.size();
        const uint32_t seg = static_cast<uint32_t>(segments);
        std::vector<vec3> tangents(rings.size());
        float along = 0;
        std::vector<float> alongAt(rings.size(), 0);
        for (size_t i = 0; i < rings.size(); ++i) {
            // The direction at a ring runs from the ring before to the ring after, which tilts the
            // rings evenly through a bend; the first and last ring use their single neighbour.
            // Where the two points coincide, straight up is taken.
            const vec3 a = rings[i == 0 ? 0 : i - 1].at, b = rings[i + 1 < rings.size() ? i + 1 : i].at;
            tangents[i] = safeNormal(b - a, {0, 1, 0});
            if (i > 0) along += glm::length(rings[i].at - rings[i - 1].at);
            alongAt[i] = along;
        }
        for (size_t i = 0; i < rings.size(); ++i) {
            const Ring& r = rings[i];
            const vec3 t = tangents[i];
            vec3 side = sideRef - t * glm::dot(sideRef, t);
            // When sideRef runs almost along the tube, little of it is left after the projection
            // and the ring could twist or become NaN. The x axis then steps in; if the tube itself
            // runs along x, the z axis does. A short sideRef lands here too, such as palmAcross
            // for a forearm pointing forwards.
            if (glm::length(side) < 0.3f) side = vec3{1, 0, 0} - t * t.x;
            if (glm::length(side) < 0.3f) side = vec3{0, 0, 1} - t * t.z;
            side = glm::normalize(side);
            const vec3 deep = glm::cross(t, side);
            for (uint32_t k = 0; k < seg; ++k) {
                const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(seg);
                const float c = std::cos(a), s = std::sin(a);
                const float e = 2.0f / square;
                // A superellipse point. With square = 2 the exponent is 1 and the ring is an
                // ellipse; with 4 it is 0.5, so at 45 degrees 0.71 becomes 0.84 and the corner
                // fills out. The power is taken of the absolute value and the sign put back,
                // because a negative base with a fractional exponent gives NaN.
                const float x = std::copysign(std::pow(std::abs(c), e), c), z = std::copysign(std::pow(std::abs(s), e), s);
                const vec3 p = r.at + side * (x * r.rx) + deep * (z * r.rz);
                // The pattern runs once round the tube and advances 0.8 per unit of length, so a
                // ring 0.5 along sits at 0.42. The cap holds it 0.02 short of kPatternTop, so that
                // filtering does not pull in the plain band.
                const vec2 uv = r.patterned ? vec2{static_cast<float>(k) / static_cast<float>(seg),
                                                   0.02f + std::min(alongAt[i] * 0.8f, kPatternTop - 0.04f)}
                                            : vec2{static_cast<float>(k) / static_cast<float>(seg), kPlainV};
                vertex(p, p - r.at, uv, r, paint);
            }
        }
        // The vertex index of corner k on a ring. The remainder closes the ring by joining the
        // last corner to the first.
        auto at = [&](size_t ring, uint32_t k) { return static_cast<uint32_t>(firstVertex + ring * seg + k % seg); };
        for (size_t i = 0; i + 1 < rings.size(); ++i)
            for (uint32_t k = 0; k < seg; ++k) {
                const uint32_t a = at(i, k), b = at(i, k + 1), c = at(i + 1, k), d = at(i + 1, k + 1);
                // The corner order given here does not matter, as triangle() turns each one by
                // itself.
                triangle(a, c, b, rings[i].at, rings[i + 1].at);
                triangle(b, c, d, rings[i].at, rings[i + 1].at);
            }
        // Closes an end with a fan round a centre pushed outwards by 0.45 of the smaller half
        // size, which makes a low dome. The fan reuses the ring's vertices, so smooth() rounds the
        // rim.
        auto cap = [&](size_t ring, float dir) {
            const Ring& r = rings[ring];
            const vec3 t = tangents[ring] * dir;
            const vec3 p = r.at + t * (std::min(r.rx, r.rz) * 0.45f);
            const uint32_t centre = vertex(p, t, r.patterned ? vec2{0.5f, 0.5f} : vec2{0.5f, kPlainV}, r, paint);
            // Both axis points are the same spot one unit inside the tube, so triangle() measures
            // outwards from there and the cap faces away from the body.
            for (uint32_t k = 0; k < seg; ++k) triangle(at(ring, k), at(ring, k + 1), centre, r.at - t, r.at - t);
        };
        if (capStart) cap(0, -1);
        if (capEnd) cap(rings.size() - 1, 1);
        // Has to come last, when the sides and caps of this part are complete.
        smooth(firstVertex, firstIndex);
    }

    // A rounded box or egg: rings along `axis` through `centre`, `half` = (side, along, front) half sizes.
    void blob(const vec3& centre, const vec3& axis, const vec3& sideRef, const vec3& half, const Color& color,
              int bone, float square = 3, int segments = 8, const Paint& paint = nullptr) {
        const vec3 a = safeNormal(axis, {0, 1, 0});
        std::vector<Ring> rings;
        // Four rings are enough, since the caps round off the ends. The outer rings stop at 0.82
        // of the half length and the domes reach somewhat further.
        for (float f : {-0.82f, -0.32f, 0.32f, 0.82f}) {
            // The profile along the axis follows the same superellipse as the rings: with square =
            // 3 the inner rings have 0.99 of the full half size and the outer ones 0.77. The 0.35
            // floor below stops a ring from shrinking to a point.
            const float k = std::pow(std::max(0.0f, 1 - std::pow(std::abs(f), square)), 1.0f / square);
            Ring r;
            r.at = centre + a * (f * half.y);
            r.rx = half.x * std::max(k, 0.35f);
            r.rz = half.z * std::max(k, 0.35f);
            r.color = color;
            r.boneA = r.boneB = bone;
            rings.push_back(r);
        }
        tube(rings, sideRef, segments, square, true, true, paint);
    }

private:
    // Normalises, but returns the fallback for a vector too short to have a direction, where a
    // division would give NaN or infinity.
    static vec3 safeNormal(const vec3& v, const vec3& fallback) {
        const float l = glm::length(v);
        return l > 1e-6f ? v / l : fallback;
    }

    // Adds one vertex with its weights and returns its index. The paint sees the ring's colour and
    // may replace it; asking for plain moves just v, so the vertex leaves the cloth pattern and
    // keeps its place round the tube.
    uint32_t vertex(const vec3& p, const vec3& outward, vec2 uv, const Ring& r, const Paint& paint) {
        Color c = r.color;
        if (paint) {
            bool plain = false;
            c = paint(p, c, plain);
            if (plain) uv.y = kPlainV;
        }
        MeshVertex v;
        v.position = p;
        // A first guess at the normal. triangle() may need it before smooth() replaces it.
        v.normal = safeNormal(outward, {0, 1, 0});
        v.uv = uv;
        v.color = c;
        m_.vertices.push_back(v);
        BoneWeights w;
        w.bone[0] = static_cast<uint8_t>(r.boneA);
        w.bone[1] = static_cast<uint8_t>(r.boneB);
        // The two weights add up to 1 in both cases.
        w.weight[0] = r.boneA == r.boneB ? 1.0f : 1.0f - r.toB;
        w.weight[1] = r.boneA == r.boneB ? 0.0f : r.toB;
        m_.skin.push_back(w);
        return static_cast<uint32_t>(m_.vertices.size() - 1);
    }

    // Front faces are clockwise; the winding follows which side of the axis the triangle faces.
    void triangle(uint32_t a, uint32_t b, uint32_t c, const vec3& axisA, const vec3& axisB) {
        const vec3 pa = m_.vertices[a].position, pb = m_.vertices[b].position, pc = m_.vertices[c].position;
        const vec3 mid = (pa + pb + pc) / 3.0f;
        const vec3 ab = axisB - axisA;
        const float len2 = glm::dot(ab, ab);
        // Finds the point of the axis segment nearest to the middle of the triangle, so that
        // outwards is judged sideways from the tube even where it bends. A segment of no length,
        // as the caps pass, counts as its first point.
        const float t = len2 > 1e-9f ? math::clamp01(glm::dot(mid - axisA, ab) / len2) : 0.0f;
        vec3 out = mid - (axisA + ab * t);
        // The middle lies on the axis itself, for example on a very flat part, so the direction
        // comes from the vertices' first normals.
        if (glm::dot(out, out) < 1e-10f) out = m_.vertices[a].normal + m_.vertices[b].normal + m_.vertices[c].normal;
        // After the swap the cross product of the two edges points away from the axis, and
        // smooth() depends on that for outward normals.
        if (glm::dot(glm::cross(pb - pa, pc - pa), out) < 0) std::swap(b, c);
        for (uint32_t i : {a, b, c}) m_.indices.push_back(i);
    }

    // Replaces the normals of one part by the sum of its triangles' cross products. Their length
    // is twice the area and is deliberately left in, so large triangles weigh more than slivers.
    // It needs the index list to hold nothing but whole triangles.
    void smooth(size_t firstVertex, size_t firstIndex) {
        for (size_t i = firstVertex; i < m_.vertices.size(); ++i) m_.vertices[i].normal = vec3{0};
        for (size_t i = firstIndex; i + 2 < m_.indices.size(); i += 3) {
            MeshVertex &a = m_.vertices[m_.indices[i]], &b = m_.vertices[m_.indices[i + 1]], &c = m_.vertices[m_.indices[i + 2]];
            const vec3 n = glm::cross(b.position - a.position, c.position - a.position);
            a.normal += n;
            b.normal += n;
            c.normal += n;
        }
        for (size_t i = firstVertex; i < m_.vertices.size(); ++i)
            m_.vertices[i].normal = safeNormal(m_.vertices[i].normal, {0, 1, 0});
    }

    Mesh& m_;
};

Ring ring(const vec3& at, float rx, float rz, const Color& color, int a, int b, float toB, bool patterned) {
    Ring r;
    r.at = at;
    r.rx = rx;
    r.rz = rz;
    r.color = color;
    r.boneA = a;
    r.boneB = b;
    r.toB = toB;
    r.patterned = patterned;
    return r;
}

// A ragged edge: every other vertex of the ring nearest `y` along `axis` takes the colour below the tear.
Paint tear(const vec3& edge, const vec3& axis, float band, const Color& under, uint32_t seed, Paint then = nullptr) {
    // d is the height above the edge along axis. With a band of 0.1, a vertex at -0.05 takes the
    // colour beneath, one at 0.05 does so in about 55 of 100 cases, and one at 0.2 keeps its
    // cloth. Captures are copies, so the paint may outlive the arguments.
    return [=](const vec3& p, const Color& c, bool& plain) {
        const float d = glm::dot(p - edge, axis);
        Color out = c;
        if (d < 0 || (d < band && hash01(p, seed) < 0.55f)) {
            out = under;
            plain = true;
        }
        // The next paint gets the torn colour, which is how wounds() can put sores on skin that a
        // tear has just laid bare.
        return then ? then(p, out, plain) : out;
    };
}

// Dark red sores on a few skin vertices.
Paint wounds(const Look& look, float share) {
    // Copied out of look, so the paint does not refer back to it.
    const Color skin = look.skin;
    const uint32_t seed = look.seed;
    return [=](const vec3& p, const Color& c, bool&) {
        // Compares the colours exactly: cloth, boots and hair pass through, and skin has to be
        // handed on unscaled to get sores.
        if (c != skin) return c;
        const float h = hash01(p, seed * 31u + 7u);
        // With share = 0.06, values below 0.06 turn dark red and those up to 0.108 a dull
        // grey-green, so roughly one skin vertex in nine is marked.
        if (h < share) return Color{0.38f, 0.06f, 0.05f, 1};
        if (h < share * 1.8f) return Color{0.30f, 0.30f, 0.22f, 1};
        return c;
    };
}

// The defaults describe a living face; brow has no colour of its own and is filled from the hair
// in addHead().
struct Face {
    Color eye{0.06f, 0.05f, 0.05f, 1}, white{0.92f, 0.90f, 0.86f, 1}, lips{0.55f, 0.30f, 0.28f, 1}, brow;
    bool brows = true, ears = true, whites = true;
};

// Builds the head round its centre h: one tube for skull and jaw, then small blobs for eyes,
// brows, ears, nose and mouth. Everything hangs on bone, apart from the lowest rows, which share
// neckBone.
void addHead(Builder& b, const vec3& h, const Look& look, int bone, int neckBone) {
    const bool mask = look.outfit == Outfit::Gunman;
    const bool zombie = look.outfit == Outfit::Zombie;
    const Color maskColor{0.07f, 0.07f, 0.08f, 1};
    Face f;
    f.brow = scaled(look.hair, 0.9f);
    if (zombie) {
        f.eye = {0.80f, 0.78f, 0.45f, 1};
        f.whites = false;
        f.lips = {0.30f, 0.05f, 0.05f, 1};
        f.brows = false;
    }
    const Color hair = look.hair;
    const bool withHair = look.withHair && !mask;
    // The skull: hair over the crown and the back, a balaclava over all but the eyes.
    Paint skull = [=](const vec3& p, const Color& c, bool& plain) {
        plain = true;
        const vec3 d = p - h;
        // The mask leaves a slot of skin across the eyes; the z test keeps that slot on the front
        // of the head.
        if (mask) return (d.y > -0.005f && d.y < 0.065f && d.z > 0.06f) ? look.skin : maskColor;
        // The hairline is at 0.075 in front and drops towards the back: at z = -0.1 it is 0.075 -
        // 0.06 = 0.015. The second test carries the hair down to -0.04 at the very back.
        if (withHair && (d.y > 0.075f - std::max(0.0f, -d.z) * 0.6f || (d.y > -0.04f && d.z < -0.085f))) return hair;
        return c;
    };
    if (zombie) {
        const Paint sores = wounds(look, 0.05f);
        // Replaces the paint above. About 60 of 100 vertices on the crown keep hair, the rest are
        // scalp, and sores may appear on what is still skin.
        skull = [=](const vec3& p, const Color& c, bool& plain) {
            plain = true;
            const vec3 d = p - h;
            if (withHair && d.y > 0.09f && hash01(p, look.seed) < 0.6f) return hair;
            return sores(p, c, plain);
        };
    }
    std::vector<Ring> rings;
    struct Row { float y, rx, rz, z; };
    // From chin to crown: height, half width, half depth and shift to the front, all relative to
    // the centre of the head.
    const Row rows[] = {{-0.155f, 0.05f, 0.055f, 0.035f}, {-0.125f, 0.092f, 0.100f, 0.018f},
                        {-0.07f, 0.122f, 0.135f, 0.005f}, {-0.01f, 0.134f, 0.150f, 0},
                        {0.05f, 0.136f, 0.152f, -0.004f}, {0.10f, 0.122f, 0.140f, -0.01f},
                        {0.14f, 0.090f, 0.105f, -0.012f}, {0.155f, 0.045f, 0.055f, -0.012f}};
    const float g = 1.08f;  // the skull fills the head's hit sphere
    for (const Row& r : rows) {
        // The two lowest rows follow the neck by 30%, so the underside of the jaw does not tear
        // away from it when the head turns.
        const float toNeck = r.y < -0.1f ? 0.3f : 0.0f;
        rings.push_back(ring(h + vec3{0, r.y * g, r.z}, r.rx * g, r.rz * g, look.skin, bone, neckBone, toNeck, false));
    }
    b.tube(rings, {1, 0, 0}, 12, 2.3f, true, true, skull);

    const Color skinShade = scaled(look.skin, 0.88f);
    const vec3 fwd{0, 0, 1}, side{1, 0, 0}, up{0, 1, 0};
    for (float s : {-1.0f, 1.0f}) {
        // Scaled by g like the skull's rows, so that the features stay on its surface if g
        // changes.
        const vec3 eye = h + g * vec3{s * 0.05f, 0.022f, 0.128f};
        if (f.whites) b.blob(eye, fwd, side, {0.026f, 0.008f, 0.017f}, f.white, bone, 2.5f, 6);
        // Set 0.008 further forward than the white, so it shows in front of it. The axis points
        // forwards here, which makes the second half size the depth.
        b.blob(eye + vec3{0, 0, 0.008f}, fwd, side, {0.014f, 0.007f, 0.015f}, f.eye, bone, 2, 5);
        if (f.brows && !mask)
            b.blob(h + g * vec3{s * 0.052f, 0.058f, 0.13f}, side, up, {0.010f, 0.030f, 0.010f}, f.brow, bone, 3, 4);
        if (f.ears)
            b.blob(h + g * vec3{s * 0.136f, 0.0f, -0.01f}, up, side, {0.016f, 0.034f, 0.024f}, mask ? maskColor : skinShade,
                   bone, 2.2f, 5);
    }
    b.blob(h + g * vec3{0, -0.008f, 0.142f}, fwd, side, {0.020f, 0.024f, 0.026f}, mask ? maskColor : skinShade, bone, 2.2f, 5);
    // The mask covers the mouth, so it is left out there. The axis runs sideways, so the middle
    // number is half the width, wider on a zombie.
    if (!mask)
        b.blob(h + g * vec3{0, -0.07f, 0.122f}, side, up, {0.008f, zombie ? 0.045f : 0.034f, 0.012f}, f.lips, bone, 2.5f, 5);
}

}  // namespace

// Derives a relaxed standing pose from a few measurements. Index 0 is the side at negative x,
// which build() assumes as well. The toes are not set here and keep what Joints gives them.
Joints standing(float floorY, float hipY, float headY, float shoulderX, float armLength) {
    Joints j;
    j.floorY = floorY;
    j.pelvis = {0, hipY, 0};
    // With the hips at 1.0 and the head at 1.7 the shoulders come to 1.0 + 0.7 * 0.73 = 1.511 and
    // the neck to 1.586.
    const float shoulderY = hipY + (headY - hipY) * 0.73f;
    j.neck = {0, shoulderY + 0.075f, 0};
    j.head = {0, headY, 0};
    for (int i = 0; i < 2; ++i) {
        const float s = i == 0 ? -1.0f : 1.0f;
        j.shoulder[i] = {s * shoulderX, shoulderY, 0};
        // The elbow a little behind the line and the forearm a little forward: a relaxed arm, not a tube.
        j.elbow[i] = {s * (shoulderX + 0.02f), shoulderY - armLength * 0.5f, -0.03f};
        j.wrist[i] = {s * (shoulderX + 0.035f), shoulderY - armLength, 0.045f};
        j.hip[i] = {s * 0.12f, hipY, 0};
        j.ankle[i] = {s * 0.13f, floorY + 0.08f, -0.01f};
        // Halfway between hip and ankle, so the ankle has to be set first. A hip at 0.95 over a
        // floor at 0 puts the ankle at 0.08 and the knee at 0.515.
        j.knee[i] = {s * 0.125f, (hipY + j.ankle[i].y) * 0.5f, 0.015f};
    }
    return j;
}

// Shoulder, elbow and wrist must lie apart, and so must hip and ankle, and the toes must not be
// zero: these directions are normalised without a fallback. Parts overlap rather than join, so a
// joint moved far can open a gap between them.
MeshRef build(const Joints& j, const Binding& bind, const Look& look, std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    Builder b(*mesh);
    const Outfit o = look.outfit;
    const bool zombie = o == Outfit::Zombie, soldier = o == Outfit::Soldier, officer = o == Outfit::Officer;
    const bool gunman = o == Outfit::Gunman, civilian = o == Outfit::Civilian;
    const float k = look.bulk;
    const vec3 up{0, 1, 0}, fwd{0, 0, 1}, side{1, 0, 0};
    const Color skin = look.skin;
    // Empty for the living, and vertex() skips an empty paint.
    const Paint sores = zombie ? wounds(look, 0.06f) : Paint{};

    // ---- torso: hips to the base of the neck ----
    const float bottom = j.pelvis.y - 0.1f, top = j.neck.y;
    struct Row { float f, rx, rz; };
    // Fraction of the way from bottom to top, then half width and half depth at a bulk of 1. The
    // fractions must rise, because the soldier's vest looks up its sizes between neighbouring
    // rows.
    const Row rows[] = {{0.00f, 0.15f, 0.11f}, {0.12f, 0.19f, 0.13f}, {0.30f, 0.172f, 0.118f}, {0.50f, 0.2f, 0.13f},
                        {0.70f, 0.232f, 0.145f}, {0.86f, 0.245f, 0.14f}, {0.95f, 0.215f, 0.12f}, {1.00f, 0.105f, 0.078f}};
    const float waistF = 0.30f;
    // The chest and shoulders widen with the shoulder joints, so the arms grow out of the body; the hips
    // keep their width.
    const float shoulderHalf = (std::abs(j.shoulder[0].x) + std::abs(j.shoulder[1].x)) * 0.5f;
    // The table is drawn for shoulders 0.3 from the middle. At 0.33 the chest becomes 1.1 times as
    // wide, and the clamp holds extreme poses to between 0.85 and 1.2.
    const float broad = std::clamp(shoulderHalf / 0.3f, 0.85f, 1.2f);
    // No widening up to f = 0.4, all of it from 0.8, half at 0.6: with broad = 1.1 the factor
    // there is 1.05.
    auto widthAt = [&](float f, float rx) { return rx * (1 + (broad - 1) * math::clamp01((f - 0.4f) / 0.4f)); };
    // A hunch bows the upper back out behind the line from the hips to the neck.
    auto torsoAt = [&](float f) {
        // Zero at the hips and the neck and exactly 1 at f = 2/3 (6.75 * 4/9 * 1/3), so look.hunch
        // is the greatest distance the back moves.
        const float bow = 6.75f * f * f * (1 - f);
        return vec3{0, bottom + (top - bottom) * f, j.pelvis.z * (1 - f) + j.neck.z * f - look.hunch * bow};
    };
    // The pelvis alone up to f = 0.4, the chest alone from 0.7 and a blend between them, half and
    // half at 0.55. Whatever is worn over the torso calls this too, so it bends along with the
    // body.
    auto torsoBones = [&](float f, Ring& r) {
        r.boneA = bind.pelvis;
        r.boneB = bind.chest;
        r.toB = math::clamp01((f - 0.4f) / 0.3f);
    };
    {
        std::vector<Ring> rings;
        for (const Row& r : rows) {
            // The row at the waist itself counts as shirt, so trousers are the two rows below it.
            const bool isLegs = r.f < waistF - 0.01f;
            const Color c = isLegs ? look.legs : look.top;
            Ring x = ring(torsoAt(r.f), widthAt(r.f, r.rx) * k * (zombie && r.f > 0.4f ? 0.92f : 1.0f), r.rz * k, c, 0, 0, 0,
                          isLegs ? look.patternedLegs : look.patternedTop);
            torsoBones(r.f, x);
            rings.push_back(x);
        }
        Paint paint = sores;
        if (zombie) {
            // The shirt tears above the waistband; the trousers stay on the hips.
            const Paint shirt = tear(torsoAt(waistF + 0.08f), up, 0.1f, skin, look.seed, sores);
            // The test is by height and comes before the tear, since the tear alone would turn
            // everything below its edge to skin, trousers included.
            const float waistband = torsoAt(waistF).y - 0.02f;
            paint = [=](const vec3& p, const Color& c, bool& plain) {
                return p.y < waistband ? sores(p, c, plain) : shirt(p, c, plain);
            };
        }
        if (zombie) {
            // The shirt hangs torn above a bare belly; the waistband of the trousers is below it.
            rings[2].color = skin;
            rings[2].patterned = false;
        }
        b.tube(rings, side, 12, 2.6f, true, true, paint);
    }

    // ---- neck ----
    {
        // The neck goes from the chest's bone to mostly the head's, in shares of 0, 0.5 and 0.7.
        // Its open ends are hidden inside the chest and the skull.
        const float toHead = 0.7f;
        std::vector<Ring> rings = {
            ring(j.neck + vec3{0, -0.04f, 0}, 0.06f * k, 0.058f * k, skin, bind.chest, bind.head, 0.0f, false),
            ring((j.neck + j.head) * 0.5f + vec3{0, -0.05f, 0}, 0.052f * k, 0.052f * k, skin, bind.chest, bind.head, 0.5f, false),
            ring(j.head + vec3{0, -0.08f, -0.02f}, 0.055f * k, 0.06f * k, skin, bind.chest, bind.head, toHead, false)};
        b.tube(rings, side, 8, 2, false, false, sores);
    }
    if (look.withHead) addHead(b, j.head, look, bind.head, bind.chest);

    for (int s = 0; s < 2; ++s) {
        const float sx = s == 0 ? -1.0f : 1.0f;
        // ---- arm: sleeve to the wrist (rolled up on a civilian, torn on a zombie), then the hand ----
        const vec3 sh = j.shoulder[s], el = j.elbow[s], wr = j.wrist[s];
        const vec3 upperDir = glm::normalize(el - sh), lowerDir = glm::normalize(wr - el);
        const int ua = bind.upperArm[s], la = bind.lowerArm[s];
        const Color sleeve = look.top;
        const bool pat = look.patternedTop;
        // Thins the limbs of a zombie; shadowProxy() uses the same factor so that the shadow
        // matches.
        const float thin = zombie ? 0.78f : 1.0f;
        // The sleeve starts inside the chest below the collar bone and rolls over the deltoid to the upper
        // arm, its weights passing from the chest to the shoulder on the way, so the joint stays closed
        // however far the arm swings.
        const vec3 inward{-sx, 0, 0};
        const vec3 root = sh + inward * 0.1f + up * 0.035f - upperDir * 0.02f;
        const vec3 deltoid = sh + inward * 0.015f + up * 0.005f + upperDir * 0.02f;
        // From the chest to the wrist. The code below refers to rings by position: 5 and 6 are the
        // lower forearm and the wrist.
        std::vector<Ring> arm = {
            ring(root, 0.07f * k * thin, 0.085f * k * thin, sleeve, bind.chest, ua, 0.1f, pat),
            ring(deltoid, 0.094f * k * thin, 0.094f * k * thin, sleeve, bind.chest, ua, 0.55f, pat),
            ring(sh + (el - sh) * 0.4f, 0.078f * k * thin, 0.08f * k * thin, sleeve, ua, ua, 0, pat),
            ring(el, 0.06f * k * thin, 0.064f * k * thin, sleeve, ua, la, 0.5f, pat),
            ring(el + (wr - el) * 0.28f, 0.066f * k * thin, 0.062f * k * thin, sleeve, la, la, 0, pat),
            ring(el + (wr - el) * 0.75f, 0.05f * k * thin, 0.046f * k * thin, sleeve, la, la, 0, pat),
            ring(wr, 0.043f * k * thin, 0.039f * k * thin, sleeve, la, la, 0, pat)};
        Paint armPaint = sores;
        // Bares the forearm from three quarters of the way down. The colour is exactly skin and
        // the pattern is switched off with it.
        if (civilian) for (size_t i = 5; i < arm.size(); ++i) arm[i].color = skin, arm[i].patterned = false;
        if (zombie) {
            // Torn sleeves: one ripped off above the elbow, the other hanging in rags over the forearm.
            const vec3 edge = s == 0 ? sh + (el - sh) * 0.6f : el + lowerDir * 0.08f;
            // Points back towards the shoulder, so a negative distance means nearer the hand, and
            // that side becomes bare.
            const vec3 along = s == 0 ? -upperDir : -lowerDir;
            armPaint = tear(edge, along, 0.12f, skin, look.seed + 3u + static_cast<uint32_t>(s), sores);
        }
        // No caps: the upper end is buried in the chest and the lower one in the hand.
        b.tube(arm, fwd, 8, 2.2f, false, false, armPaint);
        if (soldier || officer || gunman) {
            // A cuff where the sleeve meets the glove or the hand.
            const Color cuff = officer ? scaled(look.top, 0.8f) : scaled(look.gloves, 1.4f);
            b.tube({ring(wr - lowerDir * 0.035f, 0.05f * k, 0.047f * k, cuff, la, la, 0, false),
                    ring(wr + lowerDir * 0.005f, 0.05f * k, 0.047f * k, cuff, la, la, 0, false)},
                   fwd, 8, 2.4f, false, false);
        }
        const Color handColor = soldier || gunman ? look.gloves : skin;
        // For a hanging arm this is -x on both sides, so the factor sx below turns the curl
        // inwards on each.
        const vec3 palmAcross = glm::cross(lowerDir, fwd);
        const float reach = zombie ? 1.25f : 1.0f;
        // A flat palm, broad across the knuckles, the fingers curled a little towards the body; the thumb
        // stands off the front.
        const vec3 curl = glm::normalize(lowerDir + palmAcross * (sx * 0.25f));
        // Thin across the palm, long along the fingers and broad from front to back. The hand is
        // weighted to the lower arm alone, so it has no wrist movement of its own.
        b.blob(wr + curl * 0.068f * reach, curl, palmAcross, {0.024f * k, 0.07f * reach, 0.05f * k}, handColor,
               la, 3.0f, 8, sores);
        // The axis need not have length 1, as blob() normalises it.
        b.blob(wr + lowerDir * 0.04f + fwd * 0.042f, lowerDir + fwd * 0.8f, palmAcross, {0.016f, 0.036f, 0.017f},
               handColor, la, 2.2f, 6);

        // ---- leg: trousers over the knee, a boot to the ankle, the foot ----
        const vec3 hp = j.hip[s], kn = j.knee[s], an = j.ankle[s];
        const int ul = bind.upperLeg[s], ll = bind.lowerLeg[s];
        const bool lp = look.patternedLegs;
        const Color tr = look.legs;
        const vec3 kneeFwd = glm::normalize(glm::cross(glm::normalize(an - hp) , side) * -1.0f);
        // The top ring starts 0.07 above the hip joint, inside the torso, and is shared half and
        // half with the pelvis, so the groin stays closed when the leg swings.
        std::vector<Ring> leg = {
            ring(hp + vec3{0, 0.07f, 0}, 0.1f * k, 0.105f * k, tr, bind.pelvis, ul, 0.5f, lp),
            ring(hp + (kn - hp) * 0.25f, 0.097f * k * thin, 0.1f * k * thin, tr, ul, ul, 0, lp),
            ring(hp + (kn - hp) * 0.72f, 0.078f * k * thin, 0.08f * k * thin, tr, ul, ul, 0, lp),
            ring(kn + kneeFwd * 0.008f, 0.074f * k * thin, 0.078f * k * thin, tr, ul, ll, 0.5f, lp),
            ring(kn + (an - kn) * 0.3f, 0.073f * k * thin, 0.077f * k * thin, tr, ll, ll, 0, lp),
            ring(kn + (an - kn) * 0.72f, 0.06f * k * thin, 0.06f * k * thin, tr, ll, ll, 0, lp),
            ring(an, 0.052f * k, 0.056f * k, tr, ll, ll, 0, lp)};
        Paint legPaint = sores;
        const bool boots = !civilian && !officer;
        const Color bootColor = look.boots;
        if (boots) {
            // Boot shafts up the shin; a zombie's trousers end in rags above them.
            for (size_t i = 5; i < leg.size(); ++i) leg[i].color = bootColor, leg[i].patterned = false;
            // Widens the top of the boot by 12% so that the shaft stands out from the trouser leg.
            leg[5].rx *= 1.12f;
            leg[5].rz *= 1.12f;
        }
        if (zombie) legPaint = tear(kn + (an - kn) * 0.35f, glm::normalize(kn - an), 0.1f, skin, look.seed + 11u + static_cast<uint32_t>(s), sores);
        b.tube(leg, side, 8, 2.3f, false, false, legPaint);
        const vec3 toes = glm::normalize(j.toes[s]);
        // An ankle within 0.15 of the floor, such as the 0.08 of standing(), means the foot is
        // planted and is set on the floor. Otherwise, as in kneeling, it follows the ankle along
        // the toes.
        const bool flat = std::abs(an.y - j.floorY) < 0.15f;
        const vec3 footAt = flat ? vec3{an.x, j.floorY + 0.045f, an.z} + toes * 0.05f : an + toes * 0.06f;
        const Color shoe = officer ? Color{0.06f, 0.05f, 0.05f, 1} : civilian ? Color{0.30f, 0.22f, 0.15f, 1} : bootColor;
        b.blob(footAt, toes, side, {0.055f * k, 0.125f, 0.05f}, shoe, ll, 3.2f, 8);
    }

    // ---- outfit pieces ----
    if (soldier) {
        // A plate carrier over the chest with a padded collar, two magazine pouches and a radio on the
        // front, and a pad over each shoulder: a soldier even bareheaded.
        std::vector<Ring> vest;
        // These heights fall between the torso's rows, so the sizes are interpolated: 0.34 lies a
        // fifth of the way from 0.30 to 0.50, giving a half width of 0.1776 and a depth of 0.1204.
        for (float f : {0.34f, 0.42f, 0.62f, 0.80f, 0.90f}) {
            float rx = 0, rz = 0;
            for (size_t i = 0; i + 1 < std::size(rows); ++i)
                if (f >= rows[i].f && f <= rows[i + 1].f) {
                    const float t = (f - rows[i].f) / (rows[i + 1].f - rows[i].f);
                    rx = rows[i].rx + (rows[i + 1].rx - rows[i].rx) * t;
                    rz = rows[i].rz + (rows[i + 1].rz - rows[i].rz) * t;
                }
            // The padding is a fixed amount on top of the scaled body, so the vest clears the
            // shirt whatever the bulk.
            Ring x = ring(torsoAt(f), widthAt(f, rx) * k + 0.028f, rz * k + 0.035f, look.vest, 0, 0, 0, false);
            torsoBones(f, x);
            vest.push_back(x);
        }
        b.tube(vest, side, 10, 3.2f, false, true);
        const float pouchF = 0.48f;
        const vec3 front = torsoAt(pouchF) + vec3{0, 0, 0.13f * k + 0.06f};
        // Serves just to find the bone: torsoBones() sets boneB to the chest, and the pouches hang
        // on that one rigidly.
        Ring pr;
        torsoBones(pouchF, pr);
        for (float x : {-0.075f, 0.075f})
            b.blob(front + vec3{x, 0, 0}, up, side, {0.06f, 0.07f, 0.032f}, scaled(look.vest, 0.8f), pr.boneB, 4, 8);
        const Color pad = scaled(look.vest, 0.9f);
        b.tube({ring(j.neck + vec3{0, -0.05f, -0.005f}, 0.14f * k, 0.115f * k, pad, bind.chest, bind.chest, 0, false),
                ring(j.neck + vec3{0, 0.015f, -0.015f}, 0.1f * k, 0.09f * k, scaled(look.vest, 0.75f), bind.chest, bind.chest, 0, false)},
               side, 8, 2.6f, false, false);
        for (int s = 0; s < 2; ++s) {
            // The pad curves over the deltoid from the collar bone to the top of the arm.
            const float sx = s == 0 ? -1.0f : 1.0f;
            const vec3 sh = j.shoulder[s];
            const vec3 across{sx, 0, 0};
            const int ua = bind.upperArm[s];
            // The tube runs sideways over the shoulder, so with up as its side axis the first half
            // size is the pad's thickness. The arm's share rises from 0.1 to 0.8, which lets the
            // outer end lift with the arm while the inner end stays on the vest.
            b.tube({ring(sh - across * 0.12f + up * 0.055f, 0.02f, 0.1f * k, pad, bind.chest, ua, 0.1f, false),
                    ring(sh - across * 0.025f + up * 0.105f, 0.024f, 0.105f * k, pad, bind.chest, ua, 0.5f, false),
                    ring(sh + across * 0.06f + up * 0.06f, 0.02f, 0.1f * k, scaled(pad, 0.85f), bind.chest, ua, 0.8f, false)},
                   up, 6, 3.0f, false, false);
        }
        b.blob(torsoAt(0.74f) + vec3{0.09f, 0, 0.13f * k + 0.05f}, up, side, {0.03f, 0.045f, 0.022f},
               Color{0.10f, 0.10f, 0.11f, 1}, bind.chest, 4, 6);  // the radio
        // The belt.
        Ring b0 = ring(torsoAt(0.27f), 0.18f * k + 0.012f, 0.125f * k + 0.012f, Color{0.13f, 0.12f, 0.10f, 1}, 0, 0, 0, false);
        // Copied so that both edges of the belt have the same size; height and bones are then set
        // for each.
        Ring b1 = b0;
        b1.at = torsoAt(0.33f);
        torsoBones(0.27f, b0);
        torsoBones(0.33f, b1);
        b.tube({b0, b1}, side, 12, 3, false, false);
    }
    if (officer) {
        // The coat's skirt down to the knees, a belt with a buckle, brass buttons and a collar.
        const float kneeY = (j.knee[0].y + j.knee[1].y) * 0.5f;
        std::vector<Ring> skirt;
        // Runs from the waist downwards, so that the hem added afterwards continues the tube.
        const float fs[] = {0.36f, 0.18f, 0.0f};
        for (float f : fs) {
            Ring x = ring(torsoAt(f), (0.19f + (0.36f - f) * 0.12f) * k + 0.015f, 0.14f * k + 0.02f, look.top, 0, 0, 0, false);
            torsoBones(f, x);
            skirt.push_back(x);
        }
        Ring hem = skirt.back();
        hem.at.y = kneeY + 0.06f;
        hem.rx = 0.25f * k;
        hem.rz = 0.17f * k;
        // The hem hangs on the pelvis alone, and so do the rows above it, all below f = 0.4. The
        // legs move inside the skirt without pulling it.
        hem.boneA = hem.boneB = bind.pelvis;
        skirt.push_back(hem);
        b.tube(skirt, side, 12, 2.6f, false, false);
        const Color belt{0.10f, 0.08f, 0.07f, 1}, brass{0.85f, 0.68f, 0.25f, 1};
        Ring b0 = ring(torsoAt(0.30f), 0.19f * k + 0.02f, 0.14f * k + 0.022f, belt, bind.pelvis, bind.pelvis, 0, false);
        Ring b1 = b0;
        b1.at = torsoAt(0.36f);
        b.tube({b0, b1}, side, 14, 3, false, false);
        b.blob(torsoAt(0.33f) + vec3{0, 0, 0.14f * k + 0.03f}, up, side, {0.03f, 0.025f, 0.012f}, brass, bind.pelvis, 4, 6);
        // A button is rigid and takes one bone, the one with the larger share at its height: at
        // 0.46 the pelvis holds 0.8, at 0.60 the chest holds 0.67. The depth changes with the
        // chest so the buttons sit on the cloth.
        for (float f : {0.46f, 0.60f, 0.74f})
            b.blob(torsoAt(f) + vec3{0.05f, 0, (f > 0.65f ? 0.14f : 0.13f) * k + 0.008f}, fwd, side,
                   {0.012f, 0.008f, 0.012f}, brass, f > 0.55f ? bind.chest : bind.pelvis, 2, 6);
        b.tube({ring(j.neck + vec3{0, -0.035f, 0.005f}, 0.085f * k, 0.075f * k, look.top, bind.chest, bind.chest, 0, false),
                ring(j.neck + vec3{0, 0.02f, 0.0f}, 0.075f * k, 0.07f * k, scaled(look.top, 0.85f), bind.chest, bind.chest, 0, false)},
               side, 10, 2.4f, false, false);
    }
    if (gunman) {
        // A hood bunched at the neck and a sling across the chest.
        b.tube({ring(j.neck + vec3{0, -0.04f, -0.01f}, 0.1f * k, 0.09f * k, look.top, bind.chest, bind.chest, 0, false),
                ring(j.neck + vec3{0, 0.03f, -0.03f}, 0.085f * k, 0.08f * k, scaled(look.top, 0.8f), bind.chest, bind.head, 0.3f, false)},
               side, 10, 2.4f, false, false);
        const Color strap{0.14f, 0.12f, 0.09f, 1};
        // The slanted axis lays one long, flat blob diagonally over the chest.
        b.blob(torsoAt(0.68f) + vec3{0, 0, 0.15f * k + 0.01f}, vec3{1, 1.2f, 0}, fwd, {0.025f, 0.26f, 0.012f}, strap,
               bind.chest, 3, 6);
    }
    if (civilian) {
        // Wrists this close are taken as tied, so the pose alone decides whether there is a rope.
        const float gap = glm::length(j.wrist[0] - j.wrist[1]);
        if (gap < 0.25f) {
            // Rope round both wrists.
            const vec3 mid = (j.wrist[0] + j.wrist[1]) * 0.5f;
            // Reaches 0.05 past each wrist: a gap of 0.1 gives a half length of 0.1. It moves with
            // the lower arm at index 1, so both wrists have to move together.
            b.blob(mid, j.wrist[1] - j.wrist[0], fwd, {0.05f, gap * 0.5f + 0.05f, 0.05f}, Color{0.62f, 0.52f, 0.34f, 1},
                   bind.lowerArm[1], 2.2f, 8);
        }
        // A collar on the shirt.
        b.tube({ring(j.neck + vec3{0, -0.035f, 0.005f}, 0.075f * k, 0.07f * k, look.top, bind.chest, bind.chest, 0, false),
                ring(j.neck + vec3{0, 0.01f, 0.0f}, 0.07f * k, 0.066f * k, scaled(look.top, 0.92f), bind.chest, bind.chest, 0, false)},
               side, 10, 2.4f, false, false);
    }

    // In the rest pose the bones are moved but not turned, so undoing a bone is a plain shift. The
    // order follows bind.bones, and the bone indices in the skin count in that same order.
    for (const vec3& at : bind.bones) mesh->bindPoses.push_back(glm::translate(mat4(1), -at));
    mesh->touch();
    return mesh;
}

// The same figure in a few hundred triangles, for the shadow map: coarse tubes a little inside the body
// (so it never shades the body where the body itself would not), on the same bones and bind poses.
MeshRef shadowProxy(const Joints& j, const Binding& bind, const Look& look, std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    Builder b(*mesh);
    // Shrinks the radii by 8%, while the joints stay where they are, which keeps these tubes
    // beneath the visible surface.
    const float k = look.bulk * 0.92f;
    const vec3 fwd{0, 0, 1}, side{1, 0, 0};
    const Color c{1, 1, 1, 1};
    const float bottom = j.pelvis.y - 0.11f, top = j.neck.y;
    auto torsoAt = [&](float f) {
        return vec3{0, bottom + (top - bottom) * f, look.hunch * f * f + (j.pelvis.z * (1 - f)) + j.neck.z * f};
    };
    b.tube({ring(torsoAt(0.0f), 0.15f * k, 0.11f * k, c, bind.pelvis, bind.pelvis, 0, false),
            ring(torsoAt(0.3f), 0.175f * k, 0.12f * k, c, bind.pelvis, bind.pelvis, 0, false),
            ring(torsoAt(0.7f), 0.225f * k, 0.14f * k, c, bind.pelvis, bind.chest, 1, false),
            ring(torsoAt(0.95f), 0.2f * k, 0.115f * k, c, bind.chest, bind.chest, 0, false)},
           side, 6, 2.6f, true, true);
    b.blob(j.head + vec3{0, 0.01f, 0}, {0, 1, 0}, side, {0.095f, 0.12f, 0.105f}, c, bind.head, 2.2f, 6);
    const float thin = look.outfit == Outfit::Zombie ? 0.78f : 1.0f;
    for (int s = 0; s < 2; ++s) {
        const vec3 sh = j.shoulder[s], el = j.elbow[s], wr = j.wrist[s];
        const vec3 lowerDir = glm::normalize(wr - el);
        const int ua = bind.upperArm[s], la = bind.lowerArm[s];
        // Arm and hand are one tube that ends 0.11 past the wrist. Just the hand's end is closed,
        // as the other is inside the torso.
        b.tube({ring(sh, 0.078f * k * thin, 0.08f * k * thin, c, bind.chest, ua, 0.6f, false),
                ring(el, 0.06f * k * thin, 0.062f * k * thin, c, ua, la, 0.5f, false),
                ring(wr, 0.042f * k * thin, 0.04f * k * thin, c, la, la, 0, false),
                ring(wr + lowerDir * 0.11f, 0.03f * k, 0.04f * k, c, la, la, 0, false)},
               fwd, 5, 2.2f, false, true);
        const vec3 hp = j.hip[s], kn = j.knee[s], an = j.ankle[s];
        const int ul = bind.upperLeg[s], ll = bind.lowerLeg[s];
        b.tube({ring(hp + vec3{0, 0.07f, 0}, 0.095f * k, 0.1f * k, c, bind.pelvis, ul, 0.5f, false),
                ring(kn, 0.07f * k * thin, 0.074f * k * thin, c, ul, ll, 0.5f, false),
                ring(an, 0.05f * k, 0.054f * k, c, ll, ll, 0, false)},
               side, 5, 2.3f, false, false);
        const vec3 toes = glm::normalize(j.toes[s]);
        // The same rule for the foot as in build(); change both together or the shadow's foot
        // leaves the visible one.
        const bool flat = std::abs(an.y - j.floorY) < 0.15f;
        const vec3 footAt = flat ? vec3{an.x, j.floorY + 0.045f, an.z} + toes * 0.05f : an + toes * 0.06f;
        b.tube({ring(footAt - toes * 0.1f, 0.045f * k, 0.04f, c, ll, ll, 0, false),
                ring(footAt + toes * 0.1f, 0.045f * k, 0.04f, c, ll, ll, 0, false)},
               side, 4, 3, true, true);
    }
    // Has to match the bind poses in build(), so that one set of bone matrices moves both meshes.
    for (const vec3& at : bind.bones) mesh->bindPoses.push_back(glm::translate(mat4(1), -at));
    mesh->touch();
    return mesh;
}

// A head on its own, centred on the origin, for use without a skeleton. Both bones are 0, which
// puts the full weight on one, and the weights are then thrown away.
MeshRef head(const Look& look, std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    Builder b(*mesh);
    addHead(b, vec3{0}, look, 0, 0);
    mesh->skin.clear();
    mesh->touch();
    return mesh;
}

namespace {
// Ends a rigid mesh: Builder writes weights for each vertex, and a hat has no bones for them to
// refer to.
MeshRef finished(const std::shared_ptr<Mesh>& mesh) {
    mesh->skin.clear();
    mesh->touch();
    return mesh;
}

// Turns rows of height, half width, half depth and shift to the front into rings. The numbers are
// drawn for a head of radius 0.18 and scaled to r, so r = 0.09 halves them. One row may take a
// shade, as a rim or band; -1 shades none.
std::vector<Ring> lathe(std::initializer_list<std::array<float, 4>> rows, float r, const Color& shade = Color{1, 1, 1, 1},
                        int shadeRow = -1) {
    std::vector<Ring> rings;
    int i = 0;
    const float k = r / 0.18f;
    for (const auto& row : rows) {
        rings.push_back(ring(vec3{0, row[0] * k, row[3] * k}, row[1] * k, row[2] * k, i == shadeRow ? shade : Color{1, 1, 1, 1},
                             0, 0, 0, false));
        ++i;
    }
    return rings;
}
}  // namespace

MeshRef helmet(float r) {
    auto mesh = std::make_shared<Mesh>("HelmetShell");
    Builder b(*mesh);
    // The shell sits above the brows and comes down lower at the back and over the ears.
    b.tube(lathe({{0.055f, 0.176f, 0.192f, -0.012f}, {0.075f, 0.178f, 0.193f, -0.01f}, {0.13f, 0.158f, 0.172f, -0.012f},
                  {0.18f, 0.118f, 0.13f, -0.014f}, {0.215f, 0.06f, 0.068f, -0.014f}},
                 r, Color{0.72f, 0.72f, 0.68f, 1}, 1),
           {1, 0, 0}, 16, 2.4f, true, true);
    // The same scale as in lathe(), so the added pieces keep their place on the shell at other
    // sizes.
    const float k = r / 0.18f;
    // The neck guard: wide, flat and leaning, set behind the head.
    b.blob(vec3{0, 0.02f, -0.15f} * k, {0, 1, 0.5f}, {1, 0, 0}, vec3{0.15f, 0.06f, 0.035f} * k, Color{0.9f, 0.9f, 0.88f, 1}, 0, 2.4f, 12);
    // The chin strap's buckles at the sides.
    for (float x : {-0.16f, 0.16f})
        b.blob(vec3{x, 0.02f, 0.0f} * k, {0, 1, 0}, {1, 0, 0}, vec3{0.012f, 0.03f, 0.02f} * k, Color{0.35f, 0.33f, 0.30f, 1}, 0, 3, 6);
    return finished(mesh);
}

MeshRef patrolCap(float r) {
    auto mesh = std::make_shared<Mesh>("PatrolCap");
    Builder b(*mesh);
    // Left open at the bottom, where the head goes in, and closed on top.
    b.tube(lathe({{0.06f, 0.156f, 0.172f, -0.005f}, {0.10f, 0.157f, 0.172f, -0.005f}, {0.19f, 0.15f, 0.16f, -0.012f},
                  {0.205f, 0.13f, 0.14f, -0.012f}},
                 r, Color{0.78f, 0.78f, 0.75f, 1}, 0),
           {1, 0, 0}, 16, 3.2f, false, true);
    const float k = r / 0.18f;
    // The peak: its axis points forwards, so the numbers are half width, half length and half
    // thickness.
    b.blob(vec3{0, 0.065f, 0.195f} * k, {0, 0, 1}, {1, 0, 0}, vec3{0.12f, 0.075f, 0.012f} * k, Color{0.85f, 0.85f, 0.82f, 1}, 0, 3.5f, 10);
    return finished(mesh);
}

MeshRef beret(float r) {
    auto mesh = std::make_shared<Mesh>("Beret");
    Builder b(*mesh);
    const float k = r / 0.18f;
    // Just the band, open at both ends; the crown below covers the top.
    b.tube(lathe({{0.10f, 0.152f, 0.168f, 0}, {0.125f, 0.17f, 0.18f, 0}}, r, Color{0.25f, 0.2f, 0.2f, 1}, 0),
           {1, 0, 0}, 16, 2.2f, false, false);
    // The crown pulled over to the right.
    b.blob(vec3{0.035f, 0.165f, -0.005f} * k, glm::normalize(vec3{0.35f, 1, 0}), {1, 0, 0}, vec3{0.19f, 0.045f, 0.19f} * k,
           Color{1, 1, 1, 1}, 0, 2.2f, 16);
    // The badge. Its colour goes above 1 on purpose of being brighter than the white crown, and
    // Builder passes it on unclamped.
    b.blob(vec3{0.0f, 0.14f, 0.165f} * k, {0, 0, 1}, {1, 0, 0}, vec3{0.025f, 0.01f, 0.03f} * k, Color{1.8f, 4.0f, 2.0f, 1}, 0, 3, 8);
    return finished(mesh);
}

TextureRef patternTexture(std::string name, const Color colors[4], uint32_t seed, bool stripes) {
    constexpr int kSize = 128;
    auto t = std::make_shared<Texture>(std::move(name), kSize, kSize);
    // Rows from here down are white, so parts mapped to kPlainV show no cloth pattern. kPlainV
    // therefore has to lie inside this band.
    const int plainFrom = static_cast<int>(kPatternTop * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (y >= plainFrom) {
                textures::put(*t, x, y, Color{1, 1, 1, 1});
                continue;
            }
            const float a = textures::fractal(x, y, kSize, 8, 3, seed);
            const float b = textures::fractal(x, y, kSize, 8, 2, seed + 17u);
            Color c = colors[0];
            if (stripes) {
                // Worn cloth: faded streaks down the weave, dark stains where it rotted.
                const float streak = textures::fractal(x, y / 16, kSize, 16, 1, seed + 5u);
                c = math::lerp(colors[0], colors[1], streak);
                // Later tests win: a stain from b covers one from a, and both cover the streaks.
                if (a < 0.38f) c = colors[2];
                if (b > 0.70f) c = colors[3];
            } else {
                // Two independent noises choose the patch. a = 0.6 with b = 0.4 gives colour 1, b
                // = 0.65 gives colour 2 whatever a is, and a = 0.3 with b = 0.4 gives colour 3. In
                // between, the base colour 0 remains.
                if (a > 0.56f) c = colors[1];
                if (b > 0.60f) c = colors[2];
                if (a < 0.36f && b < 0.5f) c = colors[3];
            }
            // Fine noise that darkens by up to 6%: a value of 0 gives 0.94 and 1 leaves the colour
            // as it is.
            const float grain = 0.94f + 0.06f * textures::fractal(x, y, kSize, 32, 1, seed + 3u);
            textures::put(*t, x, y, scaled(c, grain));
        }
    t->touch();
    return t;
}

}  // namespace zen::humanoid
