#pragma once
// A fading trail behind a moving object. While emitting, the object's world position is
// recorded each frame it has moved; points older than `time` seconds drop off.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class TrailRenderer : public Behaviour {
public:
    float time = 0.5f;
    float width = 0.2f;
    Color color;
    bool emitting = true;
    float minVertexDistance = 0.1f;

    struct Point {
        Vector3 position;
        double time = 0;  // engine time when recorded
    };
    const std::vector<Point>& trailPoints() const { return points_; }
    void Clear() { points_.clear(); }

    void OnEnable() override;
    void LateUpdate() override;

    static void Reflect(TypeBuilder<TrailRenderer>& t);

private:
    std::vector<Point> points_;
};

}  // namespace kelvane
