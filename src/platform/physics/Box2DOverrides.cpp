// Replacements for two functions of the Box2D library, linked into every program that uses the
// physics world. The library calls both through its symbol table, so the program's definitions
// take their place inside the library too.
//
// b2Timer: b2World::Step times itself and every island it solves with gettimeofday, for a
// profile (b2World::GetProfile) that the engine never reads. Inside the engine's step the timers
// do nothing.
//
// b2TestOverlap: the library decides every step whether a trigger still overlaps what it touches
// with a general distance computation (GJK). Triggers here are mostly unrotated boxes (the stage
// tiles) against circles and unrotated boxes (the characters' capsules): for those the distance
// has a closed form. The closed form gives the answer when it is clearly on one side of Box2D's
// tolerance; in the thin band around it the library's own computation decides, so the answer is
// always the one Box2D would give.
//
// Outside the engine's step (a plain b2World, as in the benchmarks' bare step) both behave as the
// library's own.
#include "platform/physics/Box2DOverrides.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>

namespace kelvane::physics_detail {

namespace {

// Engine steps running on this thread (a program may step engines on more than one thread).
thread_local int gEngineSteps = 0;

// Box2D counts two shapes as overlapping when their distance (radii included) is below this.
constexpr float kTolerance = 10.0f * b2_epsilon;
// Far wider than the rounding of either computation at stage coordinates.
constexpr float kBand = 1e-3f;

struct Rect {
    b2Vec2 lo, hi;
    float radius;
};

// The shape as an axis-aligned rectangle in world space, when it is one: a four-cornered polygon
// built as an unrotated box, on an unrotated body.
bool AsRect(const b2Shape* shape, const b2Transform& xf, Rect& out) {
    if (shape->GetType() != b2Shape::e_polygon || xf.q.s != 0.0f || xf.q.c != 1.0f) return false;
    const auto* poly = static_cast<const b2PolygonShape*>(shape);
    if (poly->m_count != 4) return false;
    const b2Vec2* v = poly->m_vertices;
    // b2PolygonShape::SetAsBox's corner order: lower left, lower right, upper right, upper left.
    if (v[0].x != v[3].x || v[1].x != v[2].x || v[0].y != v[1].y || v[2].y != v[3].y || !(v[0].x < v[1].x) ||
        !(v[0].y < v[3].y))
        return false;
    out.lo = xf.p + v[0];
    out.hi = xf.p + v[2];
    out.radius = poly->m_radius;
    return true;
}

// The gap between the shapes' skins; false when the pair has no closed form.
bool ClosedFormGap(const b2Shape* a, const b2Transform& xfA, const b2Shape* b, const b2Transform& xfB, float& gap) {
    Rect ra;
    if (!AsRect(a, xfA, ra)) return false;
    if (b->GetType() == b2Shape::e_circle) {
        const auto* circle = static_cast<const b2CircleShape*>(b);
        const b2Vec2 p = b2Mul(xfB, circle->m_p);
        const float dx = std::max({ra.lo.x - p.x, 0.0f, p.x - ra.hi.x});
        const float dy = std::max({ra.lo.y - p.y, 0.0f, p.y - ra.hi.y});
        gap = std::sqrt(dx * dx + dy * dy) - (ra.radius + circle->m_radius);
        return true;
    }
    Rect rb;
    if (!AsRect(b, xfB, rb)) return false;
    const float dx = std::max({ra.lo.x - rb.hi.x, 0.0f, rb.lo.x - ra.hi.x});
    const float dy = std::max({ra.lo.y - rb.hi.y, 0.0f, rb.lo.y - ra.hi.y});
    gap = std::sqrt(dx * dx + dy * dy) - (ra.radius + rb.radius);
    return true;
}

}  // namespace

bool GjkOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
                const b2Transform& xfB) {
    b2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < kTolerance;
}

int ClosedFormOverlap(const b2Shape* shapeA, const b2Shape* shapeB, const b2Transform& xfA, const b2Transform& xfB) {
    float gap = 0;
    if (!ClosedFormGap(shapeA, xfA, shapeB, xfB, gap) && !ClosedFormGap(shapeB, xfB, shapeA, xfA, gap)) return -1;
    if (gap < kTolerance - kBand) return 1;
    if (gap > kTolerance + kBand) return 0;
    return -1;
}

EngineStepScope::EngineStepScope() { ++gEngineSteps; }
EngineStepScope::~EngineStepScope() { --gEngineSteps; }
bool InEngineStep() { return gEngineSteps > 0; }

}  // namespace kelvane::physics_detail

bool b2TestOverlap(const b2Shape* shapeA, int32 indexA, const b2Shape* shapeB, int32 indexB, const b2Transform& xfA,
                   const b2Transform& xfB) {
    if (kelvane::physics_detail::InEngineStep()) {
        const int known = kelvane::physics_detail::ClosedFormOverlap(shapeA, shapeB, xfA, xfB);
        if (known >= 0) return known == 1;
    }
    return kelvane::physics_detail::GjkOverlap(shapeA, indexA, shapeB, indexB, xfA, xfB);
}

// Outside the engine's step: the library's timer, by gettimeofday.
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) { Reset(); }

void b2Timer::Reset() {
    if (kelvane::physics_detail::InEngineStep()) return;
    timeval t;
    gettimeofday(&t, nullptr);
    m_start_sec = static_cast<unsigned long long>(t.tv_sec);
    m_start_usec = static_cast<unsigned long long>(t.tv_usec);
}

float b2Timer::GetMilliseconds() const {
    if (kelvane::physics_detail::InEngineStep()) return 0.0f;
    timeval t;
    gettimeofday(&t, nullptr);
    const double sec = double(static_cast<unsigned long long>(t.tv_sec) - m_start_sec);
    const double usec = double(static_cast<long long>(static_cast<unsigned long long>(t.tv_usec)) -
                               static_cast<long long>(m_start_usec));
    return static_cast<float>(1000.0 * sec + 0.001 * usec);
}
