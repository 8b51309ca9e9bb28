#pragma once
// A polyline (aiming lines): points in the object's local space, or in world space when
// useWorldSpace is set, drawn with a width and a colour.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class Line : public Behaviour {
public:
    std::vector<Vector3> points;
    float width = 0.1f;
    Color color;
    bool useWorldSpace = false;

    int positionCount() const { return int(points.size()); }
    void SetPositionCount(int n) { points.resize(n < 0 ? 0 : size_t(n)); }
    void SetPosition(int i, Vector3 p) {
        if (i >= 0 && i < positionCount()) points[size_t(i)] = p;
    }
    // The points in world space.
    std::vector<Vector3> WorldPoints() const;

    static void Reflect(TypeBuilder<Line>& t);
};

}  // namespace kelvane
