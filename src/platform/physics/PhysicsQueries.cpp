// Ray casts and overlap queries of PhysicsWorld.
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace kelvane {

using namespace physics_detail;

namespace {

// Half the side of the box used to look up a point, and the smallest radius OverlapCircle tests
// with.
constexpr float kPointSlop = 1e-4f;

// Gathers the candidates of a box query; returning true keeps the query going. Box2D selects them
// by bounding box only, so the callers still have to test the real shape.
struct FixtureList : b2QueryCallback {
    std::vector<b2Fixture*>* out = nullptr;
    bool ReportFixture(b2Fixture* f) override {
        out->push_back(f);
        return true;
    }
};

// Box2D reports fixtures along a ray in no fixed order, and the returned value steers the rest of
// the cast: -1 skips the fixture, 1 goes on with the full ray, and a fraction cuts the ray there.
struct RayCollector : b2RayCastCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    int mask = 0;
    bool all = false;
    struct Hit {
        b2Fixture* fixture;
        b2Vec2 point, normal;
        float fraction;
    };
    std::vector<Hit> hits;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        if (!impl->Accept(f, mask)) return -1;  // look through it
        if (all) {
            hits.push_back({f, point, normal, fraction});
            return 1;
        }
        // The ray was already cut at the previous hit, so a new one is no farther and replaces it.
        hits.assign(1, {f, point, normal, fraction});
        return fraction;  // only nearer hits from now on
    }
};

// Skips null and repeats: a collider made of several fixtures is found once for each of them.
void AddUnique(std::vector<Collider2D*>& out, Collider2D* c) {
    if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
}

}  // namespace

Transform* RaycastHit2D::transform() const { return collider ? &collider->transform() : nullptr; }

// A sensor is refused whatever its layer unless queriesHitTriggers is set. Otherwise the fixture's
// layer picks one bit of the mask: layer 3 passes mask 8, as 8 >> 3 leaves bit 0 set.
bool PhysicsWorld::Impl::Accept(const b2Fixture* f, int layerMask) const {
    if (f->IsSensor() && !self.queriesHitTriggers) return false;
    return ((uint32_t(layerMask) >> LayerOf(f)) & 1u) != 0;
}

Collider2D* PhysicsWorld::Impl::ColliderOf(const b2Fixture* f) const {
    // Ids are never reused: the component with a fixture's id is its collider.
    return static_cast<Collider2D*>(engine.FindComponent(ColliderIdOf(f)));
}

// Collects the fixtures that contain p, first by a small box and then by the exact shape test. The
// previous contents of out are dropped.
void PhysicsWorld::Impl::FixturesAt(Vector2 p, int layerMask, std::vector<b2Fixture*>& out) {
    out.clear();
    FixtureList cb;
    cb.out = &out;
    b2AABB box;
    box.lowerBound.Set(p.x - kPointSlop, p.y - kPointSlop);
    box.upperBound.Set(p.x + kPointSlop, p.y + kPointSlop);
    world.QueryAABB(&cb, box);
    b2Vec2 bp(p.x, p.y);
    std::erase_if(out, [&](b2Fixture* f) { return !Accept(f, layerMask) || !f->TestPoint(bp); });
}

// Relies on the order of RaycastAll: colliders around the origin first, then the others from near
// to far. A miss gives a default RaycastHit2D.
RaycastHit2D PhysicsWorld::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    std::vector<RaycastHit2D> hits = RaycastAll(origin, direction, distance, layerMask);
    return hits.empty() ? RaycastHit2D{} : hits.front();
}

std::vector<RaycastHit2D> PhysicsWorld::RaycastAll(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    if (autoSyncTransforms) SyncTransforms();
    std::vector<RaycastHit2D> out;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return out;
    float len = direction.magnitude();
    distance = std::min(distance, kMaxRayDistance);
    // The negated comparisons also catch NaN. A direction without usable length, or a distance
    // that is not positive, turns the cast into a point test at the origin.
    bool pointOnly = !(len > 1e-6f) || !std::isfinite(len) || !(distance > 0);
    Vector2 dir = pointOnly ? Vector2{} : direction / len;

    // Colliders around the origin: hit at distance 0.
    if (pointOnly || queriesStartInColliders) {
        // The scratch list is shared by the queries of this world, so its contents last only until
        // the next one refills it.
        impl_->FixturesAt(origin, layerMask, impl_->scratchFixtures);
        for (b2Fixture* f : impl_->scratchFixtures) {
            Collider2D* c = impl_->ColliderOf(f);
            if (!c || std::any_of(out.begin(), out.end(), [&](const RaycastHit2D& h) { return h.collider == c; }))
                continue;
            // There is no surface point to report here, so the normal faces back along the ray;
            // for a point test it is zero.
            out.push_back({c, origin, -dir, 0, 0});
        }
    }
    if (pointOnly) return out;

    RayCollector cb;
    cb.impl = impl_.get();
    cb.mask = layerMask;
    cb.all = true;
    b2Vec2 p1(origin.x, origin.y);
    b2Vec2 p2(origin.x + dir.x * distance, origin.y + dir.y * distance);
    impl_->world.RayCast(&cb, p1, p2);
    // The cast kept every accepted hit unsorted; sorting by fraction makes the first hit of a
    // collider its nearest, which the loop below depends on.
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const RayCollector::Hit& a, const RayCollector::Hit& b) { return a.fraction < b.fraction; });
    for (const auto& h : cb.hits) {
        Collider2D* c = impl_->ColliderOf(h.fixture);
        // A collider made of several primitives counts once, at its nearest one.
        if (!c || std::any_of(out.begin(), out.end(), [&](const RaycastHit2D& x) { return x.collider == c; })) continue;
        // Fraction runs from 0 to 1 over the clamped distance: 0.25 of a 20 unit ray is a hit at
        // 5.
        out.push_back({c, {h.point.x, h.point.y}, {h.normal.x, h.normal.y}, h.fraction * distance, h.fraction});
    }
    return out;
}

std::vector<Collider2D*> PhysicsWorld::OverlapPoint(Vector2 point, int layerMask) {
    if (autoSyncTransforms) SyncTransforms();
    std::vector<Collider2D*> out;
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return out;
    impl_->FixturesAt(point, layerMask, impl_->scratchFixtures);
    for (b2Fixture* f : impl_->scratchFixtures) AddUnique(out, impl_->ColliderOf(f));
    return out;
}

std::vector<Collider2D*> PhysicsWorld::OverlapCircle(Vector2 center, float radius, int layerMask) {
    if (autoSyncTransforms) SyncTransforms();
    std::vector<Collider2D*> out;
    // A negative or non-finite radius finds nothing, while a radius of 0 is accepted and raised to
    // kPointSlop below.
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(radius) || radius < 0) return out;
    b2CircleShape circle;
    circle.m_p.Set(center.x, center.y);
    circle.m_radius = std::max(radius, kPointSlop);
    b2AABB box;
    box.lowerBound.Set(center.x - circle.m_radius, center.y - circle.m_radius);
    box.upperBound.Set(center.x + circle.m_radius, center.y + circle.m_radius);
    std::vector<b2Fixture*>& found = impl_->scratchFixtures;
    found.clear();
    FixtureList cb;
    cb.out = &found;
    impl_->world.QueryAABB(&cb, box);
    // The circle's centre is already in world coordinates, so it takes the identity transform
    // while each fixture takes its body's.
    b2Transform identity;
    identity.SetIdentity();
    for (b2Fixture* f : found)
        if (impl_->Accept(f, layerMask) &&
            b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform()))
            AddUnique(out, impl_->ColliderOf(f));
    return out;
}

}  // namespace kelvane
