/*
 * Registers canvases with the UiSystem while they exist and works out their rectangles and world
 * positions. It also holds the field registration of CanvasGroup and LayoutGroup, which have no
 * logic here.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/UiCodecs.h"
#include "platform/ui/UiSystem.h"

namespace kelvane {

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("renderMode", &Canvas::renderMode).Field("sortingOrder", &Canvas::sortingOrder);
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void LayoutGroup::Reflect(TypeBuilder<LayoutGroup>& t) {
    t.Field("direction", &LayoutGroup::direction)
        .Field("spacing", &LayoutGroup::spacing)
        .Field("paddingLeft", &LayoutGroup::paddingLeft)
        .Field("paddingRight", &LayoutGroup::paddingRight)
        .Field("paddingTop", &LayoutGroup::paddingTop)
        .Field("paddingBottom", &LayoutGroup::paddingBottom);
}

void Canvas::Awake() { engine().Get<UiSystem>().AddCanvas(this); }

void Canvas::OnDestroy() {
    // Find may return null, in which case there is no list left to leave.
    if (auto* ui = engine().Find<UiSystem>()) ui->RemoveCanvas(this);
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent, so the canvas does not count itself.
    for (const Transform* p = transform().parent(); p; p = p->parent())
        if (p->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

Rect Canvas::RootRect() const {
    if (renderMode == RenderMode::ScreenSpace) return {0, 0, Input::kReferenceWidth, Input::kReferenceHeight};
    const RectLayout* r = gameObject().GetComponent<RectLayout>();
    Vector2 size = r ? r->sizeDelta : Vector2{1, 1};
    Vector2 pivot = r ? r->pivot : Vector2{0.5f, 0.5f};
    // The pivot lands on the origin: size 200 by 50 with pivot (0.5, 0) gives x -100, y 0, width
    // 200, height 50. Without a RectLayout the result is a unit square centred on the origin.
    return {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
}

// Canvas points lie in the transform's local z = 0 plane.
Vector3 Canvas::CanvasToWorld(Vector2 p) const { return transform().TransformPoint(Vector3(p.x, p.y, 0)); }

}  // namespace kelvane
