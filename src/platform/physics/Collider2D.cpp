/*
 * Enabling and disabling hand the collider to the physics world and take it back, while the
 * queries answer from the world's record and find nothing without one.
 */
#include "platform/physics/Collider2D.h"

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"

namespace kelvane {

Rigidbody2D* Collider2D::attachedRigidbody() const { return record_ && record_->body ? record_->body->rb : nullptr; }

bool Collider2D::OverlapPoint(Vector2 point) const {
    if (!record_) return false;
    for (int i = 0; i < record_->fixtureCount; ++i)
        if (record_->fixtures[i]->TestPoint(b2Vec2(point.x, point.y))) return true;
    return false;
}

void Collider2D::OnEnable() { engine().Get<PhysicsWorld>().AddCollider(*this); }

void Collider2D::OnDisable() {
    // Find can give null, in which case there is nothing to remove from.
    if (PhysicsWorld* w = engine().Find<PhysicsWorld>()) w->RemoveCollider(*this);
}

}  // namespace kelvane
