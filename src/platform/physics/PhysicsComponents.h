#pragma once

namespace kelvane {

// Registers Rigidbody2D, BoxCollider2D, CircleCollider2D and CapsuleCollider2D with their fields.
// Registering again is harmless.
void RegisterPhysicsComponents();

}  // namespace kelvane
