/*
 * Keeps the graphic's active state in step with isOn; both setters pass through Refresh, and
 * SetIsOn notifies last, when both are up to date.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Reflect.h"
#include "platform/ui/UiCodecs.h"

namespace kelvane {

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    t.Field<bool>("interactable", &Toggle::interactable)
        .Field("isOn", &Toggle::isOn)
        .Field("graphic", &Toggle::graphic)
        .Field("onValueChanged", &Toggle::onValueChanged);
}

// isOn is a public field that can be set without Refresh, so the graphic is matched to it here.
void Toggle::Awake() { Refresh(); }

void Toggle::Refresh() {
    if (graphic) graphic->SetActive(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    Refresh();
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(engine(), MessageArg(on ? 1 : 0));
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (IsInteractable()) SetIsOn(!isOn);
}

}  // namespace kelvane
