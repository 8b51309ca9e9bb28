#pragma once
// Two geometric helpers of the play plane.
#include "platform/core/Math.h"

namespace kelvane {

class Random;

class Util {
public:
    // Draws from the given source, or from the running engine's when none is given.
    explicit Util(Random* random = nullptr) : random_(random) {}

    // Angle of a direction in degrees, in [0, 360).
    float GetAngleFromDirection(Vector2 dir) const;
    // A point on the circle of that radius around the origin. The angle is a random whole number
    // 0..359 taken as radians, so the points are not spread evenly by angle.
    Vector2 GetRandomCirclePosition(float radius) const;

private:
    Random* random_;
};

}  // namespace kelvane
