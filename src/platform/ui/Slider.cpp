/*
 * Turns pointer positions into a value: a position becomes a fraction of the rectangle, then a
 * value in the range, and SetValue clamps, stores and notifies. Presses and drags take the same
 * path.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/core/Reflect.h"
#include "platform/ui/UiCodecs.h"

namespace kelvane {

void Slider::Reflect(TypeBuilder<Slider>& t) {
    t.Field<bool>("interactable", &Slider::interactable)
        .Field("value", &Slider::value)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("direction", &Slider::direction)
        .Field("onValueChanged", &Slider::onValueChanged);
}

float Slider::Clamp(float v) const {
    // The limits are sorted first, so a range with minValue above maxValue still clamps.
    float lo = minValue < maxValue ? minValue : maxValue;
    float hi = minValue < maxValue ? maxValue : minValue;
    // NaN fails both comparisons below and would pass through, so it becomes the lower limit.
    if (std::isnan(v)) v = lo;
    if (wholeNumbers) v = std::round(v);
    return v < lo ? lo : (v > hi ? hi : v);
}

void Slider::SetValueWithoutNotify(float v) { value = Clamp(v); }

void Slider::SetValue(float v) {
    v = Clamp(v);
    // Comparing after the clamp keeps a drag beyond the end from notifying again and again.
    if (v == value) return;
    value = v;
    onValueChanged.Invoke(engine(), MessageArg(value));
}

float Slider::normalizedValue() const {
    // Avoids dividing by zero on an empty range. A reversed range works: from 10 to 0, the value 7
    // gives -3 / -10 = 0.3.
    if (maxValue == minValue) return 0;
    return Mathf::Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(t)); }

void Slider::SetFromPointer(Vector2 p) {
    std::optional<Rect> r = ScreenRect();
    if (!r) return;
    float t = 0;
    switch (direction) {
        // With the left edge at 100 and width 200, a pointer at 150 gives 0.25, or 2.5 in a range
        // of 0 to 10. A rectangle without width gives 0.
        case Direction::LeftToRight: t = r->width > 0 ? (p.x - r->x) / r->width : 0; break;
        case Direction::RightToLeft: t = r->width > 0 ? (r->xMax() - p.x) / r->width : 0; break;
        case Direction::BottomToTop: t = r->height > 0 ? (p.y - r->y) / r->height : 0; break;
        case Direction::TopToBottom: t = r->height > 0 ? (r->yMax() - p.y) / r->height : 0; break;
    }
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

}  // namespace kelvane
