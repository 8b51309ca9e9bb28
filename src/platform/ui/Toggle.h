#pragma once
#include "platform/ui/ActionList.h"
#include "platform/ui/Selectable.h"

namespace kelvane {

template <class T>
class TypeBuilder;

// An on/off switch: a click flips isOn and runs onValueChanged with 1 or 0. The graphic
// object (a check mark) is shown while on.
class Toggle : public Selectable {
public:
    bool isOn = false;
    GameObject* graphic = nullptr;
    ActionList onValueChanged;

    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void Awake() override;
    void OnPointerClick(const PointerEvent& e) override;

    static void Reflect(TypeBuilder<Toggle>& t);

private:
    void Refresh();
};

}  // namespace kelvane
