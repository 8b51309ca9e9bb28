#pragma once
#include "platform/physics/Collider2D.h"

namespace kelvane {

template <class T>
class TypeBuilder;

enum class CapsuleDirection2D { Vertical = 0, Horizontal = 1 };

// A stadium: `size` is its full width and height; the rounded ends lie along `direction`.
// When the length is not more than the width it is a circle of that width.
class CapsuleCollider2D : public Collider2D {
public:
    Vector2 size{0.5f, 1};
    CapsuleDirection2D direction = CapsuleDirection2D::Vertical;

    int BuildShapes(Vector2 scale, ColliderShape* out) const override;
    ColliderParams Params() const override { return {offset, size.x, size.y, 2 + int(direction)}; }
    static void Reflect(TypeBuilder<CapsuleCollider2D>& t);
};

}  // namespace kelvane
