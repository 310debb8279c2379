#pragma once
// The one source of randomness. Integer ranges exclude the maximum, float ranges include it; a fixed seed
// repeats a run exactly on every platform (no standard-library distributions, whose results vary).
#include <cstdint>

#include "engine/math/math.hpp"

namespace zen {

class Random {
public:
    explicit Random(uint64_t seed = 0x5eed'2026'cafe'f00dULL) { setSeed(seed); }

    void setSeed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    uint64_t next();                // 64 random bits
    int range(int minInclusive, int maxExclusive);  // returns min when max <= min
    float range(float minInclusive, float maxInclusive);
    float value();                  // 0..1 inclusive
    vec3 insideUnitSphere();
    vec2 insideUnitCircle();
    vec3 onUnitSphere();

private:
    uint64_t seed_ = 0;
    uint64_t s_[4] = {};
};

}  // namespace zen
