/*
 * Decides whether a control may react by walking from its object up through the parents. One
 * enabled group with interactable off blocks everything beneath it, unless a group lower down cuts
 * the walk short.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiSystem.h"

namespace kelvane {

bool GroupsAllowInteraction(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto& c : t->gameObject().components()) {
            auto* group = dynamic_cast<const CanvasGroup*>(c.get());
            if (!group || !group->enabled()) continue;
            if (!group->interactable) return false;
            // The walk stops only after this object's remaining components are checked, so another
            // group on the same object can still refuse.
            if (group->ignoreParentGroups) stop = true;
        }
        if (stop) return true;
    }
    return true;
}

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

std::optional<Rect> Selectable::ScreenRect() const { return engine().Get<UiSystem>().ScreenRectOf(gameObject()); }

}  // namespace kelvane
