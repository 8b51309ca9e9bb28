#pragma once
// Base of the 2D collider shapes. A collider belongs to the nearest Rigidbody2D on its object or
// its ancestors (`attachedRigidbody`); without one it is static and follows its transform.
// Enabling the collider (or activating its object) puts it into the world; disabling or
// deactivating removes it, so re-enabling it while overlapping gives one new enter. Size, offset,
// trigger flag, layer and the transform's scale are picked up at the next physics step without
// ending the contacts in progress.
//
// Contacts are reported after the physics step, never inside it, to the enabled behaviours of
// both objects and of each side's body owner when the collider sits on a child of it:
// OnTriggerEnter2D / OnTriggerExit2D when either collider is a trigger, OnCollisionEnter2D when
// both are solid. A side whose collider has been destroyed by then gets nothing, and neither
// does the other side for that pair.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

class Rigidbody2D;
class PhysicsWorld;
namespace physics_detail {
struct ColliderRecord;
}

// One primitive of a collider in the collider object's space, with its scale applied.
struct ColliderShape {
    bool circle = false;
    Vector2 center{};
    float radius = 0;    // circle
    Vector2 halfSize{};  // box
    float angle = 0;     // box, degrees
};

// The values a collider's shape is built from; a change rebuilds the shape.
struct ColliderParams {
    Vector2 offset{};
    float a = 0, b = 0;
    int kind = 0;
    bool operator==(const ColliderParams&) const = default;
};

class Collider2D : public Behaviour {
public:
    static constexpr int kMaxShapes = 3;

    bool isTrigger = false;
    Vector2 offset{};

    // The body this collider is part of; null while it is out of the world or static.
    Rigidbody2D* attachedRigidbody() const;
    // Whether the point lies inside the collider as the world last saw it.
    bool OverlapPoint(Vector2 point) const;
    bool inWorld() const { return record_ != nullptr; }

    // The primitives of this collider for the object's world scale; returns how many (1..3).
    // A collider type always returns the same number and kinds of primitives.
    virtual int BuildShapes(Vector2 scale, ColliderShape* out) const = 0;
    virtual ColliderParams Params() const = 0;

    void OnEnable() final;
    void OnDisable() final;

private:
    friend class PhysicsWorld;
    physics_detail::ColliderRecord* record_ = nullptr;
};

}  // namespace kelvane
