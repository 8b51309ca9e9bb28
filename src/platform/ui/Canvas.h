#pragma once
// The root of a UI tree. A screen-space canvas covers the reference screen and is drawn over the
// world; canvases with a higher sortingOrder are drawn over those with a lower one (equal orders
// keep the order of their root objects). A world-space canvas (overhead bars, names) lives at
// its transform in the world: its RectLayout gives its size in canvas units centred by the pivot
// on the transform, and the transform's scale maps canvas units to world units.
// A Canvas inside another canvas's tree draws with that tree. Disabling the component hides it.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiEnums.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class Canvas : public Behaviour {
public:
    using RenderMode = CanvasRenderMode;

    RenderMode renderMode = RenderMode::ScreenSpace;
    int sortingOrder = 0;

    // No Canvas above this one.
    bool isRootCanvas() const;
    // The rectangle of the canvas in its own units.
    Rect RootRect() const;
    // A point of a world-space canvas in world units.
    Vector3 CanvasToWorld(Vector2 p) const;

    // The UI system keeps every canvas that has woken, to find the root canvases without a
    // walk of the world.
    void Awake() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<Canvas>& t);
};

}  // namespace kelvane
