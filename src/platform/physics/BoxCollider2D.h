#pragma once
#include "platform/physics/Collider2D.h"

namespace kelvane {

template <class T>
class TypeBuilder;

// An axis-aligned box in the object's space, centred on `offset`.
class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};

    int BuildShapes(Vector2 scale, ColliderShape* out) const override;
    ColliderParams Params() const override { return {offset, size.x, size.y, 0}; }
    static void Reflect(TypeBuilder<BoxCollider2D>& t);
};

}  // namespace kelvane
