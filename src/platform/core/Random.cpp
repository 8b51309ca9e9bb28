/*
 * Draws bounded integers, floats and points from the engine's one generator, so each draw moves
 * the sequence on for later callers.
 */
#include "platform/core/Random.h"

namespace kelvane {

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // This distribution includes both ends, hence the minus one: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(gen_);
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Draw on a closed grid so the top value can occur.
    uint64_t bits = gen_() >> 40;  // 24 bits
    // bits runs from 0 to 16777215, the same as the divisor, so t reaches both 0 and 1.
    double t = double(bits) / double((1u << 24) - 1);
    return float(minInclusive + (maxInclusive - minInclusive) * t);
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        // Points outside the sphere are drawn again rather than scaled in, which keeps the spread
        // even; about 52% of draws pass.
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

}  // namespace kelvane
