/*
 * Turns pointer events into runs of onClick: a press arms the button, and the click uses up that
 * arming. pressed_ follows the pointer separately, for drawing.
 */
#include "platform/ui/Button.h"

#include "platform/core/Reflect.h"
#include "platform/ui/UiCodecs.h"

namespace kelvane {

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Field<bool>("interactable", &Button::interactable).Field("onClick", &Button::onClick);
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    onClick.Invoke(engine());
    return true;
}

void Button::OnPointerDown(const PointerEvent&) {
    armed_ = IsInteractable();
    pressed_ = armed_;
}

// Leaving the button keeps armed_, so dragging back shows it pressed again.
void Button::OnDrag(const PointerEvent& e) { pressed_ = armed_ && e.overTarget; }

void Button::OnPointerUp(const PointerEvent&) { pressed_ = false; }

void Button::OnPointerClick(const PointerEvent&) {
    bool armed = armed_;
    // Cleared before the actions run, so one press gives at most one click.
    armed_ = false;
    if (armed && IsInteractable()) onClick.Invoke(engine());
}

void Button::OnDisable() { pressed_ = armed_ = false; }

}  // namespace kelvane
