#pragma once
// A push button: onClick runs when a press is released over the same button, if the button is
// interactable at the press and at the release. pressed() (for drawing) is true while a
// pointer that pressed it is held over it.
#include "platform/ui/ActionList.h"
#include "platform/ui/Selectable.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class Button : public Selectable {
public:
    ActionList onClick;

    bool pressed() const { return pressed_; }
    // Clicks from code (bots, keyboard shortcuts): runs onClick when interactable.
    bool Click();

    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Button>& t);

private:
    bool pressed_ = false;
    bool armed_ = false;  // the press started while interactable
};

}  // namespace kelvane
