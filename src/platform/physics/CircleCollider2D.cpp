/*
 * Builds one circle from the scaled offset and radius: at scale (-3, 2) a radius of 0.5 becomes
 * 1.5.
 */
#include "platform/physics/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

namespace kelvane {

int CircleCollider2D::BuildShapes(Vector2 scale, ColliderShape* out) const {
    out[0] = {};
    out[0].circle = true;
    out[0].center = {offset.x * scale.x, offset.y * scale.y};
    out[0].radius = std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.y));
    return 1;
}

}  // namespace kelvane
