/*
 * Converts a direction to an angle and picks random points on a circle, drawing from the injected
 * source, then the running engine's, then a generator of its own.
 */
#include "presentation/Util.h"

#include <cmath>
#include <random>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace kelvane {

float Util::GetAngleFromDirection(Vector2 dir) const {
    // The factor turns radians into degrees. Direction (0, -1) gives -90, which the next step
    // lifts to 270; a zero vector gives 0.
    float angle = std::atan2(dir.y, dir.x) * 57.29578f;
    if (angle < 0) angle += 360;
    if (angle >= 360) angle = 0;  // a tiny negative angle rounds up to 360
    return angle;
}

Vector2 Util::GetRandomCirclePosition(float radius) const {
    Random* source = random_;
    if (!source)
        if (Engine* e = Engine::Current()) source = &e->random();
    int a = 0;
    if (source) {
        a = source->Range(0, 360);
    } else {
        // Seeded once per thread and then kept, so successive calls continue one sequence and
        // threads share no state.
        static thread_local std::mt19937 fallback{std::random_device{}()};
        a = std::uniform_int_distribution<int>(0, 359)(fallback);
    }
    return {std::cos(float(a)) * radius, std::sin(float(a)) * radius};
}

}  // namespace kelvane
