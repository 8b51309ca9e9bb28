/*
 * Forwards each call to the physics world of the engine that is current at that moment. No world
 * is kept between calls, so a change of the current engine takes effect at the next one.
 */
#include "platform/physics/Physics2D.h"

#include "platform/core/Engine.h"

namespace kelvane {

PhysicsWorld* Physics2D::world() {
    Engine* e = Engine::Current();
    return e ? &e->Get<PhysicsWorld>() : nullptr;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    PhysicsWorld* w = world();
    // A miss without an engine is a default-constructed hit, so callers need no separate check for
    // a missing world.
    return w ? w->Raycast(origin, direction, distance, layerMask) : RaycastHit2D{};
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    PhysicsWorld* w = world();
    return w ? w->RaycastAll(origin, direction, distance, layerMask) : std::vector<RaycastHit2D>{};
}

std::vector<Collider2D*> Physics2D::OverlapPoint(Vector2 point, int layerMask) {
    PhysicsWorld* w = world();
    return w ? w->OverlapPoint(point, layerMask) : std::vector<Collider2D*>{};
}

std::vector<Collider2D*> Physics2D::OverlapCircle(Vector2 center, float radius, int layerMask) {
    PhysicsWorld* w = world();
    return w ? w->OverlapCircle(center, radius, layerMask) : std::vector<Collider2D*>{};
}

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    // Without an engine the setting is dropped, not kept for an engine that starts later.
    if (PhysicsWorld* w = world()) w->IgnoreLayerCollision(a, b, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
    PhysicsWorld* w = world();
    // False also when there is no world to ask.
    return w && w->GetIgnoreLayerCollision(a, b);
}

}  // namespace kelvane
