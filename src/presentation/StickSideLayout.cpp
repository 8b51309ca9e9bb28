/*
 * Flips UI elements to the other side when the stick is set to the right, either singly from Awake
 * or as a HUD's bottom controls through ApplyToHud. The setting is read at that moment only, so a
 * later change does not move elements already laid out.
 */
#include "presentation/StickSideLayout.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/ui/RectLayout.h"
#include "profile/ControlSettings.h"

namespace kelvane {

namespace {
bool StickOnRight(Engine& engine) {
    return engine.Get<ControlSettings>().stickSide() == ControlSettings::StickSide::Right;
}
}  // namespace

void StickSideLayout::Reflect(TypeBuilder<StickSideLayout>&) {}

void StickSideLayout::Awake() {
    if (StickOnRight(engine())) Mirror(gameObject());
}

// Mirroring twice restores the original layout, so each element must be flipped once.
void StickSideLayout::Mirror(GameObject& element) {
    auto* r = element.GetComponent<RectLayout>();
    if (!r) return;
    // Copies are needed because each new anchor comes from the opposite old one: x from 0.1 to 0.3
    // becomes 0.7 to 0.9.
    const Vector2 min = r->anchorMin, max = r->anchorMax;
    r->anchorMin.x = 1 - max.x;
    r->anchorMax.x = 1 - min.x;
    r->pivot.x = 1 - r->pivot.x;
    Vector3 p = element.transform().localPosition();
    p.x = -p.x;
    element.transform().SetLocalPosition(p);
}

void StickSideLayout::ApplyToHud(GameObject& hud) {
    if (!StickOnRight(hud.engine())) return;
    for (Transform* child : hud.transform().children()) {
        auto* r = child->gameObject().GetComponent<RectLayout>();
        // Equal anchors mean a single point, so stretched children keep their place, as do those
        // anchored above the bottom edge.
        if (r && r->anchorMin == r->anchorMax && r->anchorMin.y == 0) Mirror(child->gameObject());
    }
}

}  // namespace kelvane
