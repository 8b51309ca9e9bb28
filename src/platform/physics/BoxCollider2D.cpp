/*
 * Builds one box from the scaled offset and size; a negative scale mirrors the centre but leaves
 * the half extents positive.
 */
#include "platform/physics/BoxCollider2D.h"

#include <cmath>

namespace kelvane {

int BoxCollider2D::BuildShapes(Vector2 scale, ColliderShape* out) const {
    out[0] = {};
    out[0].center = {offset.x * scale.x, offset.y * scale.y};
    out[0].halfSize = {std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f};
    return 1;
}

}  // namespace kelvane
