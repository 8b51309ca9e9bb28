#pragma once
// Where a UI element sits inside its parent's rectangle. Anchors (0..1 of the parent's size)
// give a reference area in the parent; sizeDelta is the element's size beyond that area, and
// the pivot (0..1 of the element) is the point placed at the anchored position. The anchored
// position is the transform's local x, y: the pivot's offset from the anchor reference point
// (the anchors mixed by the pivot). So code that moves a UI element by its local position, and
// position tweens, move it the same way. The transform's scale scales the element and its
// children about the pivot; rotation is not part of the layout.
//
// Screen-space canvases span the 1280 × 800 reference screen, origin bottom-left, y up.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace kelvane {

template <class T>
class TypeBuilder;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    Vector2 size() const { return {width, height}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectLayout : public Behaviour {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};

    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);
    // Stretches over the whole parent.
    void Fill();

    // This element's rectangle in its parent's space, from the parent's rectangle.
    Rect LocalRect(const Rect& parent) const;

    static void Reflect(TypeBuilder<RectLayout>& t);
};

}  // namespace kelvane
