#pragma once
#include "platform/core/Math.h"

namespace kelvane {

class Collider2D;
class Transform;

// The result of a ray cast. Without a hit the collider is null and every value is zero, the
// point included. Use the pointers at once: they are not kept valid across frames.
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point{};
    Vector2 normal{};
    float distance = 0;  // world units from the origin
    float fraction = 0;  // distance / the cast's length
    explicit operator bool() const { return collider != nullptr; }
    Transform* transform() const;
};

}  // namespace kelvane
