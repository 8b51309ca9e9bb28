/*
 * Forwards each press, release and click to its own action list, with no interactable check. No
 * argument is passed, so actions without their own receive a default MessageArg.
 */
#include "platform/ui/EventTrigger.h"

#include "platform/core/Reflect.h"
#include "platform/ui/UiCodecs.h"

namespace kelvane {

void EventTrigger::Reflect(TypeBuilder<EventTrigger>& t) {
    t.Field("onPointerDown", &EventTrigger::onPointerDown)
        .Field("onPointerUp", &EventTrigger::onPointerUp)
        .Field("onClick", &EventTrigger::onClick);
}

void EventTrigger::OnPointerDown(const PointerEvent&) { onPointerDown.Invoke(engine()); }
void EventTrigger::OnPointerUp(const PointerEvent&) { onPointerUp.Invoke(engine()); }
void EventTrigger::OnPointerClick(const PointerEvent&) { onClick.Invoke(engine()); }

}  // namespace kelvane
