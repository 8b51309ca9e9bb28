#pragma once
#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

// Fades, and switches interaction and hit tests off for, a whole subtree. Alphas multiply down
// the tree; a false interactable or blocksRaycasts holds for everything below unless a group
// below sets ignoreParentGroups.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static void Reflect(TypeBuilder<CanvasGroup>& t);
};

}  // namespace kelvane
