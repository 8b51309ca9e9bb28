#pragma once
#include "platform/ui/ActionList.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEnums.h"

namespace kelvane {

template <class T>
class TypeBuilder;

// A value between minValue and maxValue set by pressing or dragging along the slider's
// rectangle; onValueChanged runs with the new value (a float) whenever it changes.
class Slider : public Selectable {
public:
    using Direction = SliderDirection;

    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    ActionList onValueChanged;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

    static void Reflect(TypeBuilder<Slider>& t);

private:
    float Clamp(float v) const;
    void SetFromPointer(Vector2 p);
};

}  // namespace kelvane
