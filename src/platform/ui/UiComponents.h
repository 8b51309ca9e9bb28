#pragma once

namespace kelvane {
// Registers the UI component types (Canvas, CanvasGroup, LayoutGroup, RectLayout, Image, Text,
// Button, EventTrigger, Toggle, Slider, InputField, Joystick). Registering twice is harmless.
void RegisterUiComponents();
}  // namespace kelvane
