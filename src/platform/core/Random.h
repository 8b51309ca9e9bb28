#pragma once
// Seeded random source of one engine. Integer ranges exclude the top, float ranges include it.
#include <cstdint>
#include <random>

#include "platform/core/Math.h"

namespace kelvane {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // An int in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // A float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    float Value() { return Range(0.0f, 1.0f); }
    // A point inside (or on) the unit sphere.
    Vector3 InsideUnitSphere();
    Vector2 InsideUnitCircle();
    uint64_t NextU64() { return gen_(); }

private:
    std::mt19937_64 gen_;
};

}  // namespace kelvane
