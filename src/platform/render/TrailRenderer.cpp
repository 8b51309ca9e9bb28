/*
 * Old points are dropped before the emitting check, so a trail that has stopped emitting still
 * shrinks away.
 */
#include "platform/render/TrailRenderer.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void TrailRenderer::Reflect(TypeBuilder<TrailRenderer>& t) {
    t.Field("time", &TrailRenderer::time)
        .Field("width", &TrailRenderer::width)
        .Field("color", &TrailRenderer::color)
        .Field("emitting", &TrailRenderer::emitting)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance);
}

void TrailRenderer::OnEnable() { points_.clear(); }

void TrailRenderer::LateUpdate() {
    double now = engine().time().time;
    std::erase_if(points_, [&](const Point& p) { return now - p.time > time; });
    if (!emitting) return;
    Vector3 pos = transform().position();
    // Distance is measured from the last kept point, so slow movement adds up: 0.04 a frame in a
    // straight line reaches 0.1 on the third frame.
    if (points_.empty() || Vector3::Distance(points_.back().position, pos) >= minVertexDistance)
        points_.push_back({pos, now});
}

}  // namespace kelvane
