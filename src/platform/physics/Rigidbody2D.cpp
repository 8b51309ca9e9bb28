/*
 * Each call works on one of two sources: the live Box2D body behind record_, or, while there is
 * none, the pending fields and the transform. OnEnable and OnDisable hand the component to
 * PhysicsWorld and take it back. Angles are degrees on this side and radians in Box2D, so they are
 * converted here.
 */
#include "platform/physics/Rigidbody2D.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"

namespace kelvane {

Vector2 Rigidbody2D::velocity() const {
    if (!record_) return pendingVelocity_;
    // While a move is queued the saved velocity is the one that counts, and SetVelocity writes to
    // it too, so a value set after MovePosition reads back.
    b2Vec2 v = record_->moveQueued ? record_->velocityBeforeMove : record_->body->GetLinearVelocity();
    return {v.x, v.y};
}

// Non-finite values from game code are ignored: they would poison the whole world.
static bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (!Finite(v)) return;
    if (!record_) {
        pendingVelocity_ = v;
        return;
    }
    if (record_->moveQueued) record_->velocityBeforeMove.Set(v.x, v.y);
    else record_->body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::angularVelocity() const {
    return record_ ? record_->body->GetAngularVelocity() * Mathf::Rad2Deg : pendingAngularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (!std::isfinite(degreesPerSecond)) return;
    if (freezeRotation) degreesPerSecond = 0;  // Box2D would still turn a fixed-rotation body
    if (record_) record_->body->SetAngularVelocity(degreesPerSecond * Mathf::Deg2Rad);
    else pendingAngularVelocity_ = degreesPerSecond;
}

Vector2 Rigidbody2D::position() const {
    if (!record_) return transform().position().xy();
    b2Vec2 p = record_->body->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    return record_ ? record_->body->GetAngle() * Mathf::Rad2Deg : transform().eulerAngles().z;
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    if (!record_ || !Finite(force)) return;
    b2Vec2 f(force.x, force.y);
    // The true wakes a sleeping body, which would otherwise ignore the push.
    if (mode == ForceMode2D::Impulse) record_->body->ApplyLinearImpulseToCenter(f, true);
    else record_->body->ApplyForceToCenter(f, true);
}

void Rigidbody2D::MovePosition(Vector2 point) {
    if (!Finite(point)) return;
    if (!record_) {
        // The target is 2D, so the transform's depth is carried over.
        Vector3 p = transform().position();
        transform().SetPosition({point.x, point.y, p.z});
        return;
    }
    // Only the first move saves the velocity. After MovePosition, SetVelocity({3, 0}) and
    // MovePosition again, saving anew would lose the (3, 0); as it is, just the target is
    // replaced.
    if (!record_->moveQueued) record_->velocityBeforeMove = record_->body->GetLinearVelocity();
    record_->moveQueued = true;
    record_->moveTarget.Set(point.x, point.y);
}

void Rigidbody2D::OnEnable() { engine().Get<PhysicsWorld>().AddBody(*this); }

void Rigidbody2D::OnDisable() {
    if (PhysicsWorld* w = engine().Find<PhysicsWorld>()) w->RemoveBody(*this);
}

}  // namespace kelvane
