#include "engine/render/static_bake.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/platform/log.hpp"

namespace zen {
namespace {

constexpr float kLift = 0.02f;   // rays start this far off the surface, clear of its own triangles
constexpr float kTouch = 0.03f;  // hits nearer than this may be of a surface the vertex touches

// ---- small hashing helpers ----------------------------------------------------------------------------

uint64_t mix64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

// Positions to a millimetre grid: a shared edge is the same edge on both sides of a seam, whatever the
// float noise of the transforms that placed it.
std::array<int64_t, 3> quantize(const vec3& p) {
    return {static_cast<int64_t>(std::llround(p.x * 1000.0)), static_cast<int64_t>(std::llround(p.y * 1000.0)),
            static_cast<int64_t>(std::llround(p.z * 1000.0))};
}

uint64_t hashPoint(const std::array<int64_t, 3>& q) {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (int64_t c : q) h = mix64(h ^ static_cast<uint64_t>(c));
    return h;
}

// The same key for a-b and b-a. Two edges that collide only cost an extra cut, on both of their sides.
uint64_t edgeKey(const vec3& a, const vec3& b) {
    std::array<int64_t, 3> qa = quantize(a), qb = quantize(b);
    if (qb < qa) std::swap(qa, qb);
    const uint64_t k = mix64(hashPoint(qa) * 31 + hashPoint(qb));
    return k ? k : 1;
}

// Open addressing from 64-bit keys (never 0) to values; grows by doubling.
template <class V>
class FlatMap {
public:
    explicit FlatMap(size_t expected = 64) { rehash(expected * 2); }
    void clear() {
        std::fill(keys_.begin(), keys_.end(), 0);
        size_ = 0;
    }
    V* find(uint64_t key) {
        for (size_t i = mix64(key) & mask_;; i = (i + 1) & mask_) {
            if (keys_[i] == key) return &values_[i];
            if (keys_[i] == 0) return nullptr;
        }
    }
    // The value for `key`, and whether it was just added (then it is `fresh`).
    std::pair<V*, bool> insert(uint64_t key, const V& fresh) {
        if ((size_ + 1) * 2 > keys_.size()) rehash(keys_.size() * 2);
        for (size_t i = mix64(key) & mask_;; i = (i + 1) & mask_) {
            if (keys_[i] == key) return {&values_[i], false};
            if (keys_[i] == 0) {
                keys_[i] = key;
                values_[i] = fresh;
                ++size_;
                return {&values_[i], true};
            }
        }
    }

private:
    void rehash(size_t want) {
        size_t cap = 64;
        while (cap < want) cap *= 2;
        std::vector<uint64_t> oldKeys = std::move(keys_);
        std::vector<V> oldValues = std::move(values_);
        keys_.assign(cap, 0);
        values_.assign(cap, V{});
        mask_ = cap - 1;
        size_ = 0;
        for (size_t i = 0; i < oldKeys.size(); ++i)
            if (oldKeys[i]) insert(oldKeys[i], oldValues[i]);
    }
    std::vector<uint64_t> keys_;
    std::vector<V> values_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

// ---- the triangles that block the rays ----------------------------------------------------------------

// A bounding volume tree over triangles: nodes of 32 bytes, leaves of up to four triangles, split at the
// median of the longest axis. Rays are short and only ask whether anything is hit, so the build's speed
// counts for more than a perfect split.
class TriangleTree {
public:
    explicit TriangleTree(std::vector<std::array<vec3, 3>> triangles) : corners_(std::move(triangles)) {
        if (corners_.empty()) return;
        std::vector<uint32_t> order(corners_.size());
        std::vector<vec3> centres(corners_.size());
        boxes_.resize(corners_.size());
        for (uint32_t i = 0; i < order.size(); ++i) {
            order[i] = i;
            const auto& c = corners_[i];
            boxes_[i] = {glm::min(glm::min(c[0], c[1]), c[2]), glm::max(glm::max(c[0], c[1]), c[2])};
            centres[i] = (boxes_[i].min + boxes_[i].max) * 0.5f;
        }
        nodes_.reserve(corners_.size() / 2 + 1);
        nodes_.push_back({});
        build(0, order, centres, 0, static_cast<uint32_t>(order.size()));
        // Leaves index the triangles in tree order: store them that way.
        std::vector<std::array<vec3, 3>> sorted(corners_.size());
        for (size_t i = 0; i < order.size(); ++i) sorted[i] = corners_[order[i]];
        corners_ = std::move(sorted);
        boxes_ = {};
        edges_.resize(corners_.size());
        for (size_t i = 0; i < corners_.size(); ++i)
            edges_[i] = {corners_[i][1] - corners_[i][0], corners_[i][2] - corners_[i][0]};
    }

    size_t size() const { return corners_.size(); }

    // Whether a ray from `o` along unit `d` meets a triangle (either side) before `tMax`.
    bool anyHit(const vec3& o, const vec3& d, float tMax) const {
        if (nodes_.empty()) return false;
        vec3 inv;
        for (int i = 0; i < 3; ++i) inv[i] = 1.0f / (std::fabs(d[i]) > 1e-12f ? d[i] : (d[i] < 0 ? -1e-12f : 1e-12f));
        uint32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes_[stack[--top]];
            const vec3 t1 = (n.min - o) * inv, t2 = (n.max - o) * inv;
            const vec3 lo = glm::min(t1, t2), hi = glm::max(t1, t2);
            const float enter = std::max(std::max(lo.x, lo.y), std::max(lo.z, 0.0f));
            const float exit = std::min(std::min(hi.x, hi.y), std::min(hi.z, tMax));
            if (enter > exit) continue;
            if (!(n.count & kInner)) {
                for (uint32_t i = n.first; i < n.first + n.count; ++i)
                    if (hits(i, o, d, tMax)) return true;
            } else if (top + 2 <= 64) {
                // The child on the ray's side first: a hit near the start ends the search soonest.
                const bool leftFirst = d[n.count & 3u] > 0;
                stack[top++] = leftFirst ? n.first + 1 : n.first;
                stack[top++] = leftFirst ? n.first : n.first + 1;
            }
        }
        return false;
    }

    // Whether some triangle comes within `radius` of `p` with a part in front of the plane through `p`
    // facing `normal` (what lies in the plane or behind it cannot shade a surface there).
    bool anyInFront(const vec3& p, const vec3& normal, float radius) const {
        return anyInFront(p, normal, radius, p - vec3{radius}, p + vec3{radius});
    }
    // The same, of the triangles that also reach into the box `lo`..`hi`: a surface's own box grown by the
    // distance asks more sharply than a sphere round its middle.
    bool anyInFront(const vec3& p, const vec3& normal, float radius, const vec3& lo, const vec3& hi) const {
        if (nodes_.empty()) return false;
        constexpr float kAhead = 0.01f;
        const float r2 = radius * radius;
        uint32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes_[stack[--top]];
            const vec3 q = glm::clamp(p, n.min, n.max);
            if (glm::dot(q - p, q - p) > r2) continue;
            if (glm::any(glm::greaterThan(n.min, hi)) || glm::any(glm::lessThan(n.max, lo))) continue;
            const vec3 far{normal.x > 0 ? n.max.x : n.min.x, normal.y > 0 ? n.max.y : n.min.y,
                           normal.z > 0 ? n.max.z : n.min.z};
            if (glm::dot(normal, far - p) <= kAhead) continue;
            if (!(n.count & kInner)) {
                for (uint32_t i = n.first; i < n.first + n.count; ++i) {
                    const auto& c = corners_[i];
                    const float ahead = std::max({glm::dot(normal, c[0] - p), glm::dot(normal, c[1] - p),
                                                  glm::dot(normal, c[2] - p)});
                    if (ahead <= kAhead) continue;
                    const vec3 cmin = glm::min(glm::min(c[0], c[1]), c[2]), cmax = glm::max(glm::max(c[0], c[1]), c[2]);
                    if (glm::any(glm::greaterThan(cmin, hi)) || glm::any(glm::lessThan(cmax, lo))) continue;
                    const vec3 cp = closestPoint(p, c[0], c[1], c[2]);
                    if (glm::dot(cp - p, cp - p) <= r2) return true;
                }
            } else if (top + 2 <= 64) {
                stack[top++] = n.first;
                stack[top++] = n.first + 1;
            }
        }
        return false;
    }

private:
    struct Node {
        vec3 min;
        uint32_t first = 0;  // first triangle of a leaf, or the left child (the right one follows it)
        vec3 max;
        uint32_t count = 0;  // triangles of a leaf; kInner and the split's axis for an inner node
    };
    static constexpr uint32_t kInner = 1u << 31;

    void build(uint32_t node, std::vector<uint32_t>& order, const std::vector<vec3>& centres, uint32_t begin,
               uint32_t end) {
        Bounds box = boxes_[order[begin]];
        Bounds mid{centres[order[begin]], centres[order[begin]]};
        for (uint32_t i = begin; i < end; ++i) {
            box.min = glm::min(box.min, boxes_[order[i]].min);
            box.max = glm::max(box.max, boxes_[order[i]].max);
            encapsulate(mid, centres[order[i]]);
        }
        nodes_[node].min = box.min;
        nodes_[node].max = box.max;
        const vec3 spread = mid.size();
        if (end - begin <= 4 || std::max({spread.x, spread.y, spread.z}) <= 0) {
            nodes_[node].first = begin;
            nodes_[node].count = end - begin;
            return;
        }
        // The split of least surface area times triangles, over a dozen bins.
        constexpr int kBins = 12;
        auto area = [](const Bounds& b) {
            const vec3 e = b.size();
            return e.x * e.y + e.y * e.z + e.z * e.x;
        };
        int bestAxis = -1;
        int bestBin = 0;
        float bestCost = area(box) * static_cast<float>(end - begin);
        // Along the longest axis of the centres only: a third of the work for nearly the same tree.
        const int longest = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
        for (int axis = longest; axis == longest; ++axis) {
            const float scale = kBins / spread[axis];
            std::array<Bounds, kBins> bins;
            std::array<uint32_t, kBins> counts{};
            for (uint32_t i = begin; i < end; ++i) {
                const int b = std::min(kBins - 1, static_cast<int>((centres[order[i]][axis] - mid.min[axis]) * scale));
                const Bounds& tb = boxes_[order[i]];
                if (!counts[b]) {
                    bins[b] = tb;
                } else {
                    bins[b].min = glm::min(bins[b].min, tb.min);
                    bins[b].max = glm::max(bins[b].max, tb.max);
                }
                ++counts[b];
            }
            std::array<float, kBins> leftCost{};
            Bounds acc{};
            uint32_t n = 0;
            for (int b = 0; b < kBins - 1; ++b) {
                if (counts[b]) {
                    if (!n) acc = bins[b];
                    encapsulate(acc, bins[b].min);
                    encapsulate(acc, bins[b].max);
                    n += counts[b];
                }
                leftCost[b] = n ? area(acc) * static_cast<float>(n) : 0;
            }
            n = 0;
            for (int b = kBins - 1; b > 0; --b) {
                if (counts[b]) {
                    if (!n) acc = bins[b];
                    encapsulate(acc, bins[b].min);
                    encapsulate(acc, bins[b].max);
                    n += counts[b];
                }
                const float cost = leftCost[b - 1] + (n ? area(acc) * static_cast<float>(n) : 0);
                if (n && n < end - begin && cost < bestCost) {
                    bestCost = cost;
                    bestAxis = axis;
                    bestBin = b;
                }
            }
        }
        if (bestAxis < 0 && end - begin <= 8) {  // no split pays for itself
            nodes_[node].first = begin;
            nodes_[node].count = end - begin;
            return;
        }
        uint32_t half = begin + (end - begin) / 2;
        int axis = longest;
        if (bestAxis >= 0) {
            axis = bestAxis;
            const float scale = kBins / spread[axis];
            const float lowest = mid.min[axis];
            half = static_cast<uint32_t>(
                std::partition(order.begin() + begin, order.begin() + end,
                               [&](uint32_t t) {
                                   return std::min(kBins - 1, static_cast<int>((centres[t][axis] - lowest) * scale)) < bestBin;
                               }) -
                order.begin());
        }
        if (bestAxis < 0 || half == begin || half == end) {
            half = begin + (end - begin) / 2;
            std::nth_element(order.begin() + begin, order.begin() + half, order.begin() + end,
                             [&](uint32_t a, uint32_t b) { return centres[a][axis] < centres[b][axis]; });
        }
        const uint32_t left = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back({});
        nodes_.push_back({});
        nodes_[node].first = left;
        nodes_[node].count = kInner | static_cast<uint32_t>(axis);
        build(left, order, centres, begin, half);
        build(left + 1, order, centres, half, end);
    }

    bool hits(uint32_t i, const vec3& o, const vec3& d, float tMax) const {
        const vec3& e1 = edges_[i][0];
        const vec3& e2 = edges_[i][1];
        const vec3 pv = glm::cross(d, e2);
        const float det = glm::dot(e1, pv);
        if (std::fabs(det) < 1e-12f) return false;
        const float inv = 1.0f / det;
        const vec3 s = o - corners_[i][0];
        const float u = glm::dot(s, pv) * inv;
        if (u < 0 || u > 1) return false;
        const vec3 qv = glm::cross(s, e1);
        const float v = glm::dot(d, qv) * inv;
        if (v < 0 || u + v > 1) return false;
        const float t = glm::dot(e2, qv) * inv;
        if (t >= tMax || t < -kTouch) return false;
        // A ray from where two surfaces meet (the foot of a wall) starts in the plane of the other one:
        // there only the triangle's front face, met head on, blocks it.
        return t > kTouch || glm::dot(d, glm::cross(e1, e2)) < 0;
    }

    // The point of triangle abc nearest to p (by the regions of the triangle's edges and corners).
    static vec3 closestPoint(const vec3& p, const vec3& a, const vec3& b, const vec3& c) {
        const vec3 ab = b - a, ac = c - a, ap = p - a;
        const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
        if (d1 <= 0 && d2 <= 0) return a;
        const vec3 bp = p - b;
        const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
        if (d3 >= 0 && d4 <= d3) return b;
        const float vc = d1 * d4 - d3 * d2;
        if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
        const vec3 cp = p - c;
        const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
        if (d6 >= 0 && d5 <= d6) return c;
        const float vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
        const float va = d3 * d6 - d5 * d4;
        if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        const float denom = va + vb + vc;
        if (std::fabs(denom) < 1e-20f) return a;
        const float v = vb / denom, w = vc / denom;
        return a + ab * v + ac * w;
    }

    std::vector<Node> nodes_;
    std::vector<std::array<vec3, 3>> corners_;
    std::vector<std::array<vec3, 2>> edges_;
    std::vector<Bounds> boxes_;  // of each triangle, while building
};

// ---- cutting ------------------------------------------------------------------------------------------

// One mesh being cut: its vertices in its own space, their world positions, its triangles.
struct Cutting {
    std::vector<MeshVertex> vertices;
    std::vector<vec3> world;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<uint8_t> settled;  // per triangle: found not to need a cut (so not asked again)
    mat3 normalToWorld{1};

    // Which way a polygon of these vertices looks in the world, from their normals (whatever its winding).
    vec3 facing(const uint32_t* corners, int count) const {
        vec3 n{0};
        for (int i = 0; i < count; ++i) n += vertices[corners[i]].normal;
        return normalToWorld * n;
    }
};

// Cuts until no triangle wants it, halving longest edges. `wants(corners, 3, facing)` is asked once per
// triangle (its world corners and which way it looks) whose longest edge is longer than `minEdge`. A cut edge is cut in every triangle that
// has it: the marks are kept per edge (by position, so seams between vertices of the same place follow),
// and any triangle with a marked edge has its longest edge marked too, which keeps the triangles' shapes
// from degrading (the longest edge first, always).
template <class Wants>
void cut(Cutting& m, float minEdge, Wants&& wants) {
    constexpr int kMaxPasses = 24;
    FlatMap<uint8_t> marks(m.triangles.size());
    FlatMap<uint32_t> midpoints(m.triangles.size());
    std::vector<std::array<uint64_t, 3>> keys;
    std::vector<uint8_t> longest;
    const float min2 = minEdge * minEdge;
    m.settled.resize(m.triangles.size(), 0);
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        marks.clear();
        keys.resize(m.triangles.size());
        longest.resize(m.triangles.size());
        bool any = false;
        for (size_t t = 0; t < m.triangles.size(); ++t) {
            const auto& tri = m.triangles[t];
            float best = -1;
            for (int e = 0; e < 3; ++e) {
                const vec3& a = m.world[tri[e]];
                const vec3& b = m.world[tri[(e + 1) % 3]];
                keys[t][e] = edgeKey(a, b);
                const float l2 = glm::dot(b - a, b - a);
                if (l2 > best) {
                    best = l2;
                    longest[t] = static_cast<uint8_t>(e);
                }
            }
            if (m.settled[t] || best <= min2) {
                m.settled[t] = 1;
                continue;
            }
            const vec3 corners[3] = {m.world[tri[0]], m.world[tri[1]], m.world[tri[2]]};
            if (wants(corners, 3, m.facing(tri.data(), 3))) {
                marks.insert(keys[t][longest[t]], 1);
                any = true;
            } else {
                m.settled[t] = 1;
            }
        }
        if (!any) return;
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t t = 0; t < m.triangles.size(); ++t) {
                const auto& k = keys[t];
                if (marks.find(k[longest[t]])) continue;
                if (marks.find(k[0]) || marks.find(k[1]) || marks.find(k[2])) {
                    marks.insert(k[longest[t]], 1);
                    changed = true;
                }
            }
        }

        midpoints.clear();
        auto midpoint = [&](uint32_t a, uint32_t b) {
            const uint64_t key = (static_cast<uint64_t>(std::min(a, b)) << 32 | std::max(a, b)) + 1;
            auto [slot, fresh] = midpoints.insert(key, 0);
            if (fresh) {
                const MeshVertex& va = m.vertices[a];
                const MeshVertex& vb = m.vertices[b];
                MeshVertex v;
                v.position = (va.position + vb.position) * 0.5f;
                const vec3 n = va.normal + vb.normal;
                v.normal = glm::dot(n, n) > 1e-12f ? glm::normalize(n) : va.normal;
                v.uv = (va.uv + vb.uv) * 0.5f;
                v.color = (va.color + vb.color) * 0.5f;
                *slot = static_cast<uint32_t>(m.vertices.size());
                m.vertices.push_back(v);
                m.world.push_back((m.world[a] + m.world[b]) * 0.5f);
            }
            return *slot;
        };
        std::vector<std::array<uint32_t, 3>> next;
        std::vector<uint8_t> nextSettled;
        next.reserve(m.triangles.size() * 2);
        nextSettled.reserve(m.triangles.size() * 2);
        auto keep = [&](const std::array<uint32_t, 3>& tri, uint8_t settled) {
            next.push_back(tri);
            nextSettled.push_back(settled);
        };
        // Halves `tri` across its edge i (from corner i to the next): the two halves keep its winding.
        auto halves = [&](const std::array<uint32_t, 3>& tri, int i) {
            const uint32_t mid = midpoint(tri[i], tri[(i + 1) % 3]);
            return std::pair<std::array<uint32_t, 3>, std::array<uint32_t, 3>>{
                {tri[i], mid, tri[(i + 2) % 3]}, {mid, tri[(i + 1) % 3], tri[(i + 2) % 3]}};
        };
        for (size_t t = 0; t < m.triangles.size(); ++t) {
            const auto tri = m.triangles[t];
            const int k = longest[t];
            if (!marks.find(keys[t][k])) {
                keep(tri, m.settled[t]);
                continue;
            }
            auto [first, second] = halves(tri, k);
            // `first` holds the edge before the longest one (its edge 2), `second` the one after (its edge 1).
            if (marks.find(keys[t][(k + 2) % 3])) {
                auto [a, b] = halves(first, 2);
                keep(a, 0);
                keep(b, 0);
            } else {
                keep(first, 0);
            }
            if (marks.find(keys[t][(k + 1) % 3])) {
                auto [a, b] = halves(second, 1);
                keep(a, 0);
                keep(b, 0);
            } else {
                keep(second, 0);
            }
        }
        m.triangles = std::move(next);
        m.settled = std::move(nextSettled);
    }
}

// Box faces, planes and ramps are quads of two triangles, and halving the longest edge of a long thin
// triangle cuts it across its width as often as along its length. So the planar convex quads are cut as
// quads, into a tree of halves in their own (u, v), each half cut across its longer sides while `wants`
// (its four world corners) says so. The leaves become two triangles each, or a fan from their centre
// where a smaller neighbour put vertices on their sides, so no crack opens inside the quad.
template <class Wants>
void cutQuads(Cutting& m, float minEdge, Wants&& wants) {
    constexpr int kBits = 20;
    constexpr int32_t kOne = 1 << kBits;
    // Triangles by their longest edge (as a pair of vertex numbers): a quad's two share their diagonal.
    FlatMap<std::array<uint32_t, 2>> byDiagonal(m.triangles.size());  // triangle numbers + 1, two at most
    auto longestEdge = [&](const std::array<uint32_t, 3>& t) {
        int best = 0;
        float bestLength = -1;
        for (int e = 0; e < 3; ++e) {
            const vec3 d = m.world[t[(e + 1) % 3]] - m.world[t[e]];
            if (glm::dot(d, d) > bestLength) {
                bestLength = glm::dot(d, d);
                best = e;
            }
        }
        return best;
    };
    auto pairKey = [](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(std::min(a, b)) << 32 | std::max(a, b)) + 1; };
    std::vector<uint8_t> used(m.triangles.size(), 0);
    for (uint32_t t = 0; t < m.triangles.size(); ++t) {
        const auto& tri = m.triangles[t];
        const int e = longestEdge(tri);
        auto [slot, fresh] = byDiagonal.insert(pairKey(tri[e], tri[(e + 1) % 3]), {t + 1, 0});
        if (!fresh && !(*slot)[1]) (*slot)[1] = t + 1;
    }
    std::vector<std::array<uint32_t, 3>> rest, made;
    const float min2 = minEdge * minEdge;
    for (uint32_t t = 0; t < m.triangles.size(); ++t) {
        if (used[t]) continue;
        const auto tri = m.triangles[t];
        const int e = longestEdge(tri);
        const uint32_t a = tri[e], b = tri[(e + 1) % 3], c = tri[(e + 2) % 3];
        const std::array<uint32_t, 2>* pair = byDiagonal.find(pairKey(a, b));
        const uint32_t* other = pair ? ((*pair)[0] == t + 1 ? &(*pair)[1] : &(*pair)[0]) : nullptr;
        uint32_t d = 0;
        bool quad = false;
        if (other && *other && *other - 1 != t && !used[*other - 1]) {
            const auto& o = m.triangles[*other - 1];
            const int oe = longestEdge(o);
            // The same diagonal run the other way (so the same winding), and its corner on the far side.
            if (o[oe] == b && o[(oe + 1) % 3] == a) {
                d = o[(oe + 2) % 3];
                const vec3 &A = m.world[a], &B = m.world[b], &C = m.world[c], &D = m.world[d];
                const vec3 n = glm::cross(B - A, C - A);
                const float area2 = glm::dot(n, n);
                const float size = std::max(glm::length(B - A), 1e-6f);
                if (area2 > 1e-12f) {
                    const vec3 un = n / std::sqrt(area2);
                    const bool flat = std::fabs(glm::dot(un, D - A)) < 1e-3f * std::max(size, 1.0f);
                    // Convex: the other diagonal's ends lie on opposite sides of this one and the other way round.
                    const float sc = glm::dot(glm::cross(B - A, C - A), un), sd = glm::dot(glm::cross(B - A, D - A), un);
                    const float sa = glm::dot(glm::cross(D - C, A - C), un), sb = glm::dot(glm::cross(D - C, B - C), un);
                    quad = flat && sc * sd < 0 && sa * sb < 0;
                }
                if (quad) used[*other - 1] = 1;
            }
        }
        used[t] = 1;
        if (!quad) {
            rest.push_back(tri);
            continue;
        }
        // Around the quad in the triangles' winding: b, c, a, d; (u, v) = (0, 0), (1, 0), (1, 1), (0, 1).
        const uint32_t q[4] = {b, c, a, d};
        auto at = [&](int32_t u, int32_t v) {
            const float fu = static_cast<float>(u) / kOne, fv = static_cast<float>(v) / kOne;
            const float w[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), fu * fv, (1 - fu) * fv};
            MeshVertex out;
            out.position = vec3{0};
            out.normal = vec3{0};
            out.uv = vec2{0};
            out.color = Color{0};
            vec3 world{0};
            for (int i = 0; i < 4; ++i) {
                const MeshVertex& src = m.vertices[q[i]];
                out.position += src.position * w[i];
                out.normal += src.normal * w[i];
                out.uv += src.uv * w[i];
                out.color += src.color * w[i];
                world += m.world[q[i]] * w[i];
            }
            out.normal = glm::dot(out.normal, out.normal) > 1e-12f ? glm::normalize(out.normal) : m.vertices[q[0]].normal;
            return std::pair<MeshVertex, vec3>{out, world};
        };
        auto worldAt = [&](int32_t u, int32_t v) {
            const float fu = static_cast<float>(u) / kOne, fv = static_cast<float>(v) / kOne;
            return m.world[q[0]] * ((1 - fu) * (1 - fv)) + m.world[q[1]] * (fu * (1 - fv)) + m.world[q[2]] * (fu * fv) +
                   m.world[q[3]] * ((1 - fu) * fv);
        };
        const vec3 facing = m.facing(q, 4);
        struct Leaf {
            int32_t u0, v0, u1, v1;
        };
        std::vector<Leaf> leaves, open{{0, 0, kOne, kOne}};
        while (!open.empty()) {
            const Leaf l = open.back();
            open.pop_back();
            const vec3 corners[4] = {worldAt(l.u0, l.v0), worldAt(l.u1, l.v0), worldAt(l.u1, l.v1), worldAt(l.u0, l.v1)};
            const vec3 s0 = corners[1] - corners[0], s2 = corners[2] - corners[3];
            const vec3 s1 = corners[2] - corners[1], s3 = corners[3] - corners[0];
            const float lu = std::max(glm::dot(s0, s0), glm::dot(s2, s2)), lv = std::max(glm::dot(s1, s1), glm::dot(s3, s3));
            const bool canU = l.u1 - l.u0 > 1, canV = l.v1 - l.v0 > 1;
            if (std::max(lu, lv) <= min2 || (!canU && !canV) || !wants(corners, 4, facing)) {
                leaves.push_back(l);
            } else if ((lu >= lv && canU) || !canV) {
                const int32_t mid = (l.u0 + l.u1) / 2;
                open.push_back({l.u0, l.v0, mid, l.v1});
                open.push_back({mid, l.v0, l.u1, l.v1});
            } else {
                const int32_t mid = (l.v0 + l.v1) / 2;
                open.push_back({l.u0, l.v0, l.u1, mid});
                open.push_back({l.u0, mid, l.u1, l.v1});
            }
        }
        if (leaves.size() == 1) {
            rest.push_back({a, b, c});
            rest.push_back({b, a, d});
            continue;
        }
        // The leaves' corners, and along each line of the grid the corners on it, in order.
        FlatMap<uint32_t> index(leaves.size() * 4);
        std::vector<std::pair<int32_t, int32_t>> rows, columns;  // (v, u) and (u, v)
        auto vertex = [&](int32_t u, int32_t v) {
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(u)) << 32 | static_cast<uint32_t>(v)) + 1;
            auto [slot, fresh] = index.insert(key, 0);
            if (fresh) {
                const auto [mv, world] = at(u, v);
                // The quad's own corners keep their vertices.
                if (u == 0 && v == 0) *slot = q[0];
                else if (u == kOne && v == 0) *slot = q[1];
                else if (u == kOne && v == kOne) *slot = q[2];
                else if (u == 0 && v == kOne) *slot = q[3];
                else {
                    *slot = static_cast<uint32_t>(m.vertices.size());
                    m.vertices.push_back(mv);
                    m.world.push_back(world);
                }
            }
            return *slot;
        };
        for (const Leaf& l : leaves)
            for (auto [u, v] : {std::pair{l.u0, l.v0}, std::pair{l.u1, l.v0}, std::pair{l.u1, l.v1}, std::pair{l.u0, l.v1}}) {
                vertex(u, v);
                rows.push_back({v, u});
                columns.push_back({u, v});
            }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        // Corners strictly inside one side of a leaf, from `from` towards `to` along the line `line`.
        std::vector<uint32_t> ring;
        auto side = [&](const std::vector<std::pair<int32_t, int32_t>>& lines, int32_t line, int32_t from, int32_t to,
                        bool uLine) {
            const int32_t lo = std::min(from, to), hi = std::max(from, to);
            auto first = std::upper_bound(lines.begin(), lines.end(), std::pair{line, lo});
            auto last = std::lower_bound(lines.begin(), lines.end(), std::pair{line, hi});
            if (from < to) {
                for (auto it = first; it != last; ++it) ring.push_back(uLine ? vertex(line, it->second) : vertex(it->second, line));
            } else {
                for (auto it = last; it != first;) {
                    --it;
                    ring.push_back(uLine ? vertex(line, it->second) : vertex(it->second, line));
                }
            }
        };
        for (const Leaf& l : leaves) {
            ring.clear();
            ring.push_back(vertex(l.u0, l.v0));
            side(rows, l.v0, l.u0, l.u1, false);
            ring.push_back(vertex(l.u1, l.v0));
            side(columns, l.u1, l.v0, l.v1, true);
            ring.push_back(vertex(l.u1, l.v1));
            side(rows, l.v1, l.u1, l.u0, false);
            ring.push_back(vertex(l.u0, l.v1));
            side(columns, l.u0, l.v1, l.v0, true);
            if (ring.size() == 4) {
                made.push_back({ring[0], ring[1], ring[2]});
                made.push_back({ring[0], ring[2], ring[3]});
                continue;
            }
            const auto [mv, world] = at((l.u0 + l.u1) / 2, (l.v0 + l.v1) / 2);
            const uint32_t centre = static_cast<uint32_t>(m.vertices.size());
            m.vertices.push_back(mv);
            m.world.push_back(world);
            for (size_t i = 0; i < ring.size(); ++i) made.push_back({centre, ring[i], ring[(i + 1) % ring.size()]});
        }
    }
    m.triangles = std::move(rest);
    m.settled.assign(m.triangles.size(), 0);
    cut(m, minEdge, wants);
    m.triangles.insert(m.triangles.end(), made.begin(), made.end());
}

Cutting startCutting(const Mesh& mesh, const mat4& transform) {
    Cutting c;
    c.normalToWorld = glm::transpose(glm::inverse(mat3(transform)));
    c.vertices = mesh.vertices;
    c.world.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices) c.world.push_back(vec3(transform * vec4(v.position, 1)));
    c.triangles.reserve(mesh.indices.size() / 3);
    const uint32_t count = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], d = mesh.indices[i + 2];
        if (a < count && b < count && d < count) c.triangles.push_back({a, b, d});
    }
    return c;
}

MeshRef finishCutting(const Mesh& from, Cutting& c) {
    auto out = std::make_shared<Mesh>(from.name);
    out->vertices = std::move(c.vertices);
    out->indices.reserve(c.triangles.size() * 3);
    for (const auto& t : c.triangles) out->indices.insert(out->indices.end(), t.begin(), t.end());
    out->touch();
    return out;
}

// ---- the bake -----------------------------------------------------------------------------------------

// Directions over the hemisphere around +Z, as many in each part as the cosine of their angle asks: points
// spread evenly over the unit disc (a sunflower spiral) lifted onto the hemisphere.
std::vector<vec3> hemisphere(int count) {
    std::vector<vec3> dirs;
    const float golden = math::pi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < count; ++i) {
        const float r = std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(count));
        const float a = golden * static_cast<float>(i);
        dirs.push_back({r * std::cos(a), r * std::sin(a), std::sqrt(std::max(0.0f, 1 - r * r))});
    }
    return dirs;
}

// The colour for a blocked share of the hemisphere: open ground stays 1, a wall's foot (half blocked)
// comes to about 0.6, a corner to `darkest`.
float shade(float blocked, const AoBakeSettings& s) {
    const float x = std::clamp(blocked / std::max(s.fullShadeAt, 1e-3f), 0.0f, 1.0f);
    return 1.0f - (1.0f - s.darkest) * std::pow(x, 0.85f);
}

uint64_t hashBytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = mix64(h ^ w) + 0x9e3779b97f4a7c15ull;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, size - i);
    return mix64(h ^ tail ^ size);
}

uint64_t contentKey(const std::vector<AoBakeMesh>& meshes, const AoBakeSettings& s) {
    uint64_t h = 0x243f6a8885a308d3ull;
    const float numbers[] = {s.rayLength, s.fineCell, s.coarseCell, s.nearDistance, s.narrowest, s.fineCutFacing, s.darkest, s.fullShadeAt,
                             static_cast<float>(s.rays)};
    h = hashBytes(h, numbers, sizeof(numbers));
    for (const AoBakeMesh& m : meshes) {
        const uint8_t flags[2] = {m.occludes, m.receives};
        h = hashBytes(h, flags, sizeof(flags));
        h = hashBytes(h, &m.transform, sizeof(m.transform));
        if (!m.mesh) continue;
        h = hashBytes(h, m.mesh->name.data(), m.mesh->name.size());
        h = hashBytes(h, m.mesh->vertices.data(), m.mesh->vertices.size() * sizeof(MeshVertex));
        h = hashBytes(h, m.mesh->indices.data(), m.mesh->indices.size() * sizeof(uint32_t));
    }
    return h;
}

struct CachedBake {
    uint64_t key;
    std::vector<MeshRef> meshes;
    AoBakeStats stats;
};
// A handful of maps' worth: a map's baked floors and walls are a few megabytes at most.
constexpr size_t kCachedBakes = 8;
std::list<CachedBake>& cache() {
    static std::list<CachedBake> bakes;
    return bakes;
}

// The world triangles of a mesh, for a tree.
void addBlockers(std::vector<std::array<vec3, 3>>& out, const AoBakeMesh& m) {
    const auto& v = m.mesh->vertices;
    const auto& idx = m.mesh->indices;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) continue;
        out.push_back({vec3(m.transform * vec4(v[idx[i]].position, 1)), vec3(m.transform * vec4(v[idx[i + 1]].position, 1)),
                       vec3(m.transform * vec4(v[idx[i + 2]].position, 1))});
    }
}

}  // namespace

std::vector<MeshRef> bakeAmbientOcclusion(const std::vector<AoBakeMesh>& meshes, const AoBakeSettings& settings,
                                          AoBakeStats* stats) {
    uint64_t key = 0;
    if (settings.cache) {
        key = contentKey(meshes, settings);
        auto& bakes = cache();
        for (auto it = bakes.begin(); it != bakes.end(); ++it) {
            if (it->key != key) continue;
            bakes.splice(bakes.begin(), bakes, it);  // most recently used first
            if (stats) {
                *stats = it->stats;
                stats->cached = true;
            }
            return it->meshes;
        }
    }

    const auto started = std::chrono::steady_clock::now();
    const std::clock_t startedCpu = std::clock();
    AoBakeStats counted;
    std::vector<std::array<vec3, 3>> blockers;
    for (const AoBakeMesh& m : meshes) {
        if (!m.mesh) continue;
        counted.trianglesBefore += m.mesh->triangleCount();
        if (m.occludes) addBlockers(blockers, m);
    }
    const TriangleTree tree(std::move(blockers));

    const float rayLength = std::max(settings.rayLength, 1e-3f);
    const float fine = std::max(settings.fineCell, 0.05f);
    const float coarse2 = std::max(settings.coarseCell, fine) * std::max(settings.coarseCell, fine);
    const float nearDistance = std::max(settings.nearDistance, 0.0f);
    const float narrow2 = settings.narrowest * settings.narrowest;
    const std::vector<vec3> dirs = hemisphere(std::max(settings.rays, 1));

    // First the cutting, asking the tree of the meshes as they came; then the rays, against a tree of the
    // cut triangles, whose boxes are tight where the floor's two triangles spanned the whole map.
    std::vector<Cutting> cuts(meshes.size());
    auto receives = [](const AoBakeMesh& m) { return m.mesh && m.receives && !m.mesh->skinned(); };
    for (size_t k = 0; k < meshes.size(); ++k) {
        const AoBakeMesh& m = meshes[k];
        if (!receives(m)) continue;
        Cutting& c = cuts[k];
        c = startCutting(*m.mesh, m.transform);
        // Cut a triangle while it is too long for the coarse cells, or longer than a fine cell with something
        // in front of it close enough to shade it.
        cutQuads(c, fine, [&](const vec3* corners, int count, const vec3& facing) {
            float l2 = 0, shortest2 = 1e30f;
            vec3 centre{0};
            for (int i = 0; i < count; ++i) {
                const vec3 e = corners[(i + 1) % count] - corners[i];
                l2 = std::max(l2, glm::dot(e, e));
                shortest2 = std::min(shortest2, glm::dot(e, e));
                centre += corners[i];
            }
            centre /= static_cast<float>(count);
            vec3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
            if (glm::dot(n, n) < 1e-14f) return false;
            n = glm::normalize(n);
            if (glm::dot(facing, n) < 0) n = -n;
            // Walls and the sides of props keep the vertices they have, and their feet and edges darken
            // there: the shading players read is on the ground round what stands on it, and cutting every
            // upright face a trim or a neighbour stands near multiplied a map's triangles.
            if (n.y < settings.fineCutFacing) return false;
            if (l2 > coarse2) return true;
            // A strip (a bevel, a trim, a plank) is shaded well enough by its two long edges' ends: cutting
            // it along its length buys little to see and costs triangles on every one of a prop's edges.
            if (shortest2 < narrow2) return false;
            float reach = 0;
            vec3 lo = corners[0], hi = corners[0];
            for (int i = 0; i < count; ++i) {
                reach = std::max(reach, glm::length(corners[i] - centre));
                lo = glm::min(lo, corners[i]);
                hi = glm::max(hi, corners[i]);
            }
            return tree.anyInFront(centre, n, reach + nearDistance, lo - vec3{nearDistance}, hi + vec3{nearDistance});
        });
    }
    std::vector<std::array<vec3, 3>> cutBlockers;
    for (size_t k = 0; k < meshes.size(); ++k) {
        const AoBakeMesh& m = meshes[k];
        if (!m.mesh || !m.occludes) continue;
        if (receives(m)) {
            for (const auto& t : cuts[k].triangles) cutBlockers.push_back({cuts[k].world[t[0]], cuts[k].world[t[1]], cuts[k].world[t[2]]});
        } else {
            addBlockers(cutBlockers, m);
        }
    }
    const TriangleTree rayTree(std::move(cutBlockers));

    std::vector<MeshRef> out;
    out.reserve(meshes.size());
    FlatMap<float> shades(4096);
    for (size_t k = 0; k < meshes.size(); ++k) {
        const AoBakeMesh& m = meshes[k];
        if (!receives(m)) {
            out.push_back(m.mesh);
            if (m.mesh) counted.trianglesAfter += m.mesh->triangleCount();
            continue;
        }
        Cutting& c = cuts[k];
        const mat3& normalToWorld = c.normalToWorld;
        for (size_t i = 0; i < c.vertices.size(); ++i) {
            MeshVertex& v = c.vertices[i];
            const vec3 p = c.world[i];
            const vec3 n = math::normalizeSafe(normalToWorld * v.normal);
            if (glm::dot(n, n) < 0.5f) continue;
            const auto qp = quantize(p);
            const auto qn = quantize(n * 0.1f);  // normals to 0.01
            const uint64_t vkey = mix64(hashPoint(qp) ^ (hashPoint(qn) * 7)) | 1;
            auto [slot, fresh] = shades.insert(vkey, 1.0f);
            if (fresh && rayTree.anyInFront(p, n, rayLength)) {
                // A frame around the normal, turned by an angle from the position so that neighbouring
                // vertices sample between each other's rays instead of banding.
                const vec3 t = math::normalizeSafe(std::fabs(n.y) < 0.9f ? glm::cross(n, vec3{0, 1, 0}) : glm::cross(n, vec3{1, 0, 0}));
                const vec3 bt = glm::cross(n, t);
                const float turn = static_cast<float>(hashPoint(qp) >> 40) / static_cast<float>(1ull << 24) * 2 * math::pi;
                const float cs = std::cos(turn), sn = std::sin(turn);
                const vec3 o = p + n * kLift;
                int blocked = 0;
                for (const vec3& d : dirs) {
                    const float x = d.x * cs - d.y * sn, y = d.x * sn + d.y * cs;
                    if (rayTree.anyHit(o, t * x + bt * y + n * d.z, rayLength)) ++blocked;
                }
                counted.rays += dirs.size();
                *slot = shade(static_cast<float>(blocked) / static_cast<float>(dirs.size()), settings);
            }
            v.color.r *= *slot;
            v.color.g *= *slot;
            v.color.b *= *slot;
        }
        counted.vertices += c.vertices.size();
        counted.trianglesAfter += c.triangles.size();
        out.push_back(finishCutting(*m.mesh, c));
    }

    if (settings.cache) {
        auto& bakes = cache();
        bakes.push_front({key, out, counted});
        if (bakes.size() > kCachedBakes) bakes.pop_back();
    }
    if (stats) *stats = counted;
    log::debug("ao bake: {} triangles cut to {}, {} vertices, {} rays, {:.1f} ms ({:.1f} ms of processor)", counted.trianglesBefore,
               counted.trianglesAfter, counted.vertices, counted.rays,
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(), 1000.0 * static_cast<double>(std::clock() - startedCpu) / CLOCKS_PER_SEC);
    return out;
}

std::vector<MeshRef> splitIntoTiles(const Mesh& mesh, float tile) {
    const size_t n = mesh.indices.size() / 3 * 3;
    const Bounds& box = mesh.bounds();
    const float size = std::max(tile, 1e-3f);
    const int across = std::max(1, static_cast<int>(std::ceil((box.max.x - box.min.x) / size)));
    const int deep = std::max(1, static_cast<int>(std::ceil((box.max.z - box.min.z) / size)));
    auto tileOf = [&](size_t t) {
        const vec3 mid = (mesh.vertices[mesh.indices[t]].position + mesh.vertices[mesh.indices[t + 1]].position +
                          mesh.vertices[mesh.indices[t + 2]].position) / 3.0f;
        const int x = std::clamp(static_cast<int>((mid.x - box.min.x) / size), 0, across - 1);
        const int z = std::clamp(static_cast<int>((mid.z - box.min.z) / size), 0, deep - 1);
        return static_cast<size_t>(z * across + x);
    };
    std::vector<std::vector<size_t>> tris(static_cast<size_t>(across * deep));
    for (size_t t = 0; t + 2 < n; t += 3) {
        if (mesh.indices[t] >= mesh.vertices.size() || mesh.indices[t + 1] >= mesh.vertices.size() ||
            mesh.indices[t + 2] >= mesh.vertices.size())
            continue;
        tris[tileOf(t)].push_back(t);
    }
    const bool skinned = mesh.skin.size() == mesh.vertices.size();
    std::vector<MeshRef> out;
    std::vector<uint32_t> remap(mesh.vertices.size(), UINT32_MAX);
    for (size_t i = 0; i < tris.size(); ++i) {
        if (tris[i].empty()) continue;
        auto piece = std::make_shared<Mesh>(mesh.name + " " + std::to_string(out.size()));
        for (size_t t : tris[i])
            for (size_t k = 0; k < 3; ++k) {
                const uint32_t v = mesh.indices[t + k];
                if (remap[v] == UINT32_MAX) {
                    remap[v] = static_cast<uint32_t>(piece->vertices.size());
                    piece->vertices.push_back(mesh.vertices[v]);
                    if (skinned) piece->skin.push_back(mesh.skin[v]);
                }
                piece->indices.push_back(remap[v]);
            }
        for (size_t t : tris[i])
            for (size_t k = 0; k < 3; ++k) remap[mesh.indices[t + k]] = UINT32_MAX;
        piece->bindPoses = mesh.bindPoses;
        piece->touch();
        out.push_back(std::move(piece));
    }
    return out;
}

MeshRef coarseCopy(const Mesh& mesh, float cell, std::string name) {
    auto out = std::make_shared<Mesh>(std::move(name));
    const float size = std::max(cell, 1e-4f);
    const bool skinned = mesh.skin.size() == mesh.vertices.size();
    std::unordered_map<uint64_t, uint32_t> cells;
    std::vector<uint32_t> remap(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const vec3 q = glm::floor(mesh.vertices[i].position / size);
        const auto part = [](float v) { return static_cast<uint64_t>(static_cast<int64_t>(v) & 0x1fffff); };
        const uint64_t key = part(q.x) | part(q.y) << 21 | part(q.z) << 42;
        auto [it, fresh] = cells.emplace(key, static_cast<uint32_t>(out->vertices.size()));
        if (fresh) {
            out->vertices.push_back(mesh.vertices[i]);
            if (skinned) out->skin.push_back(mesh.skin[i]);
        }
        remap[i] = it->second;
    }
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        if (mesh.indices[t] >= remap.size() || mesh.indices[t + 1] >= remap.size() || mesh.indices[t + 2] >= remap.size())
            continue;
        const uint32_t a = remap[mesh.indices[t]], b = remap[mesh.indices[t + 1]], c = remap[mesh.indices[t + 2]];
        if (a == b || b == c || a == c) continue;
        for (uint32_t v : {a, b, c}) out->indices.push_back(v);
    }
    out->bindPoses = mesh.bindPoses;
    out->touch();
    return out;
}

void subdivideMesh(Mesh& mesh, float maxEdge) {
    Cutting c = startCutting(mesh, mat4(1));
    const float max2 = maxEdge * maxEdge;
    cutQuads(c, std::max(maxEdge, 1e-4f), [&](const vec3* corners, int count, const vec3&) {
        for (int i = 0; i < count; ++i) {
            const vec3 e = corners[(i + 1) % count] - corners[i];
            if (glm::dot(e, e) > max2) return true;
        }
        return false;
    });
    MeshRef done = finishCutting(mesh, c);
    mesh.vertices = std::move(done->vertices);
    mesh.indices = std::move(done->indices);
    mesh.touch();
}

void clearAoBakeCache() { cache().clear(); }

}  // namespace zen
