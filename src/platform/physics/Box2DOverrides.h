#pragma once
// Internal to the physics module: the pieces behind the program's replacements of Box2D's
// b2TestOverlap and b2Timer (Box2DOverrides.cpp).
#include <box2d/b2_distance.h>
#include <box2d/b2_timer.h>
#include <box2d/box2d.h>

namespace kelvane::physics_detail {

// Box2D's own overlap test of two shapes: their distance, radii included, by GJK.
bool GjkOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
                const b2Transform& xfB);

// The same answer without GJK for unrotated boxes against circles and unrotated boxes: 1 or 0,
// or -1 when the pair has no closed form or lies too near the tolerance to tell.
int ClosedFormOverlap(const b2Shape* shapeA, const b2Shape* shapeB, const b2Transform& xfA, const b2Transform& xfB);

// While one lives, the replacements take their short paths: the engine's world is stepping.
// (The physics world's step uses it, which also links the replacements into every program.)
class EngineStepScope {
public:
    EngineStepScope();
    ~EngineStepScope();
    EngineStepScope(const EngineStepScope&) = delete;
    EngineStepScope& operator=(const EngineStepScope&) = delete;
};
bool InEngineStep();

}  // namespace kelvane::physics_detail
