/*
 * Starts one tween per activation; an object without a parent stays where it is and remains
 * active.
 */
#include "presentation/DoMove.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void DoMove::OnEnable() {
    Transform* parent = transform().parent();
    if (!parent) return;
    Engine* e = &engine();
    const ObjectId self = gameObject().id();
    const ObjectId parentId = parent->gameObject().id();
    // The target is read once, so a parent that moves later is not followed. Both objects are
    // found again by id at the end because either may be gone by then.
    DOMove(transform(), parent->position(), kSeconds).SetEase(Ease::InBack).OnComplete([e, self, parentId] {
        if (GameObject* p = e->FindObject(parentId))
            if (Transform* next = p->transform().GetChild(1)) next->gameObject().SetActive(true);
        if (GameObject* me = e->FindObject(self)) me->SetActive(false);
    });
}

}  // namespace kelvane
