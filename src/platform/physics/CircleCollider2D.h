#pragma once
#include "platform/physics/Collider2D.h"

namespace kelvane {

template <class T>
class TypeBuilder;

// A circle centred on `offset`; a non-uniform scale uses its larger axis.
class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

    int BuildShapes(Vector2 scale, ColliderShape* out) const override;
    ColliderParams Params() const override { return {offset, radius, 0, 1}; }
    static void Reflect(TypeBuilder<CircleCollider2D>& t);
};

}  // namespace kelvane
