#pragma once
#include "platform/core/Behaviour.h"
#include "platform/ui/UiEnums.h"

namespace kelvane {

template <class T>
class TypeBuilder;

// Stacks the active children with a RectLayout: top to bottom (Vertical) or left to right
// (Horizontal). A child keeps its own size along the stacking direction and spans the padded
// width (height) of the group across it.
class LayoutGroup : public Behaviour {
public:
    LayoutDirection direction = LayoutDirection::Vertical;
    float spacing = 0;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;

    static void Reflect(TypeBuilder<LayoutGroup>& t);
};

}  // namespace kelvane
