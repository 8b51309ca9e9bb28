/*
 * Works out a line's points in world space, as a copy the caller may change without touching the
 * line.
 */
#include "platform/render/Line.h"

#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"

namespace kelvane {

void Line::Reflect(TypeBuilder<Line>& t) {
    t.Field("points", &Line::points)
        .Field("width", &Line::width)
        .Field("color", &Line::color)
        .Field("useWorldSpace", &Line::useWorldSpace);
}

std::vector<Vector3> Line::WorldPoints() const {
    if (useWorldSpace) return points;
    std::vector<Vector3> out;
    out.reserve(points.size());
    // Transformed anew on each call, so the result follows the object's current transform.
    for (const Vector3& p : points) out.push_back(transform().TransformPoint(p));
    return out;
}

}  // namespace kelvane
