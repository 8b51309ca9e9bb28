#pragma once
#include "platform/core/Behaviour.h"
#include "platform/ui/ActionList.h"
#include "platform/ui/PointerHandler.h"

namespace kelvane {

template <class T>
class TypeBuilder;

// Actions bound to the raw press and release of an element (and its click), for elements that
// change their look while held.
class EventTrigger : public Behaviour, public PointerHandler {
public:
    ActionList onPointerDown;
    ActionList onPointerUp;
    ActionList onClick;

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;

    static void Reflect(TypeBuilder<EventTrigger>& t);
};

}  // namespace kelvane
