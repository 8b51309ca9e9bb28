#pragma once
// Visible UI elements. A graphic with raycastTarget set catches pointer hits over its rectangle
// (even when fully transparent), and so does an object with an enabled pointer handler (a
// Button, Toggle, Slider, InputField, Joystick or EventTrigger). A hit goes to the nearest
// object at or above it that handles pointer events.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/ui/UiEnums.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class Graphic : public Behaviour {
public:
    Color color;
    bool raycastTarget = true;
};

}  // namespace kelvane
