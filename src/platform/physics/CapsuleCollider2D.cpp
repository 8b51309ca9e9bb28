#include "platform/physics/CapsuleCollider2D.h"

#include <algorithm>
#include <cmath>

namespace kelvane {

// Two end circles and the box between them; always three primitives, so that a change of size
// reshapes them in place. A capsule no longer than wide puts both circles on the centre.
int CapsuleCollider2D::BuildShapes(Vector2 scale, ColliderShape* out) const {
    float w = std::fabs(size.x * scale.x), h = std::fabs(size.y * scale.y);
    bool vertical = direction == CapsuleDirection2D::Vertical;
    float across = vertical ? w : h, along = vertical ? h : w;
    float r = across * 0.5f;
    float half = std::max(along * 0.5f - r, 0.0f);  // from the centre to each end circle's centre
    Vector2 c{offset.x * scale.x, offset.y * scale.y};
    Vector2 axis = vertical ? Vector2{0, 1} : Vector2{1, 0};
    for (int i = 0; i < 2; ++i) {
        out[i] = {};
        out[i].circle = true;
        out[i].radius = r;
        out[i].center = c + axis * (i == 0 ? half : -half);
    }
    out[2] = {};
    out[2].center = c;
    // With no straight part the box shrinks to a sliver inside the circle.
    float boxAcross = half > 0 ? r : r * 0.5f;
    out[2].halfSize = vertical ? Vector2{boxAcross, half} : Vector2{half, boxAcross};
    return 3;
}

}  // namespace kelvane
