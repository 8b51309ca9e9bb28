#pragma once
// Lets pointer hits reach its object only while the object is active in the hierarchy.
#include "platform/core/Behaviour.h"
#include "platform/ui/PointerHandler.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class IgnoreUiRaycastWhenInactive : public Behaviour, public UiRaycastFilter {
public:
    bool IsRaycastLocationValid(Vector2 screenPoint) const override;

    static void Reflect(TypeBuilder<IgnoreUiRaycastWhenInactive>&) {}
};

}  // namespace kelvane
