/*
 * Turns anchors, pivot and sizeDelta into a rectangle, and reads and writes the element's position
 * through the transform, so layout and movement share one value. LocalRect works in the parent's
 * space and changes nothing.
 */
#include "platform/ui/RectLayout.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void RectLayout::Reflect(TypeBuilder<RectLayout>& t) {
    t.Field("anchorMin", &RectLayout::anchorMin)
        .Field("anchorMax", &RectLayout::anchorMax)
        .Field("pivot", &RectLayout::pivot)
        .Field("sizeDelta", &RectLayout::sizeDelta);
    // The anchored position lives in the transform's local position.
    FieldInfo f;
    // No member holds this value, so the field gets hand-written save and load functions that go
    // through the accessors.
    f.name = "anchoredPosition";
    f.save = [](const Behaviour& b, nlohmann::ordered_json& out) {
        FieldCodec<Vector2>::Save(static_cast<const RectLayout&>(b).anchoredPosition(), out["anchoredPosition"]);
    };
    f.load = [](Behaviour& b, const nlohmann::json& j, const RefContext& ctx) {
        auto& r = static_cast<RectLayout&>(b);
        Vector2 v = r.anchoredPosition();
        if (!FieldCodec<Vector2>::Load(v, j, ctx)) return false;
        r.SetAnchoredPosition(v);
        return true;
    };
    t.info().fields.push_back(std::move(f));
}

Vector2 RectLayout::anchoredPosition() const { return transform().localPosition().xy(); }

void RectLayout::SetAnchoredPosition(Vector2 p) {
    Vector3 l = transform().localPosition();
    // z is carried over, so placing an element in the plane keeps its depth.
    transform().SetLocalPosition({p.x, p.y, l.z});
}

void RectLayout::Fill() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    SetAnchoredPosition({0, 0});
}

Rect RectLayout::LocalRect(const Rect& parent) const {
    Vector2 aMin{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
    Vector2 aMax{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
    // Worked example on one axis: parent from 0 to 400, both anchors 0.5, sizeDelta 100, pivot
    // 0.5, position 30. The size is 100, the reference point 200, the pivot lands at 230 and the
    // left edge at 180.
    Vector2 size = aMax - aMin + sizeDelta;
    if (size.x < 0) size.x = 0;
    if (size.y < 0) size.y = 0;
    Vector2 ref{aMin.x + (aMax.x - aMin.x) * pivot.x, aMin.y + (aMax.y - aMin.y) * pivot.y};
    Vector2 p = ref + anchoredPosition();
    return {p.x - size.x * pivot.x, p.y - size.y * pivot.y, size.x, size.y};
}

}  // namespace kelvane
