#pragma once
// A physics body for its object and the colliders below it (down to the next Rigidbody2D).
// Dynamic bodies are moved by the simulation and write their position and rotation back to the
// transform after each physics step; kinematic bodies move only by their velocity; static bodies
// do not move by themselves. Moving the transform from game code teleports the body at the next
// physics step. Contacts form only when at least one of the two bodies is dynamic: a moving hitbox
// that must touch static colliders (tiles, walls) needs a dynamic body (a trigger collider is
// never pushed, so a dynamic body with triggers behaves like a kinematic one).
//
// The template fields below may be changed at any time; the body picks the change up at the next
// physics step. Velocity and forces act on the live body: on an inactive object the velocity is
// kept and applied when the body is created; forces are dropped.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class PhysicsWorld;
namespace physics_detail {
struct BodyRecord;
}

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force = 0, Impulse = 1 };

class Rigidbody2D final : public Behaviour {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1;             // kilograms; independent of the collider sizes
    float drag = 0;             // linear damping
    float angularDrag = 0.05f;  // angular damping
    float gravityScale = 1;     // kept for data; the world has no gravity
    bool freezeRotation = false;
    bool simulated = true;  // false: the body and its colliders leave the world (contacts end)

    // World units per second; degrees per second.
    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // The body's pose as of the last physics step (or creation).
    Vector2 position() const;
    float rotation() const;  // degrees

    // Force: applied over the next physics step. Impulse: changes the velocity at once.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    // Moves the body to the point during the next physics step (sweeping, so it meets what lies
    // between); the velocity is unchanged afterwards. Without a live body it sets the position.
    void MovePosition(Vector2 point);

    bool hasBody() const { return record_ != nullptr; }

    void OnEnable() final;
    void OnDisable() final;
    static void Reflect(TypeBuilder<Rigidbody2D>& t);

private:
    friend class PhysicsWorld;
    physics_detail::BodyRecord* record_ = nullptr;
    Vector2 pendingVelocity_{};
    float pendingAngularVelocity_ = 0;
};

}  // namespace kelvane
