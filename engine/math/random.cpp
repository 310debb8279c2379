/*
 * Produces repeatable random numbers from four 64-bit state words. setSeed fills the state, next
 * advances it, and the ranges and shapes draw from next, so an extra draw anywhere shifts all
 * later results.
 */
#include "engine/math/random.hpp"

namespace zen {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
// k must be 1 to 63; a shift by 64 would be undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    uint64_t x = seed;
    // splitmix maps distinct counters to distinct words, so the state can't be all zero, from
    // which next would never leave.
    for (uint64_t& s : s_) s = splitmix(x);
}

uint64_t Random::next() {
    // xoshiro256**
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps the draw uniform for any span.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t r;
    // With span 10, limit ends in 610 and draws from there up are repeated, so each remainder
    // occurs equally often.
    do r = next();
    while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r % span));
}

float Random::value() {
    // 24 bits over 2^24 - 1 so that both 0 and 1 can come out.
    return static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

vec3 Random::insideUnitSphere() {
    for (;;) {
        // Takes three draws per try and about two tries on average.
        const vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

vec2 Random::insideUnitCircle() {
    for (;;) {
        const vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

vec3 Random::onUnitSphere() {
    for (;;) {
        const vec3 p = insideUnitSphere();
        const float len = glm::length(p);
        if (len > 1e-4f) return p / len;
    }
}

}  // namespace zen
