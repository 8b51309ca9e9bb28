/*
 * Looks the canvas group up once, then reaches it only by id, so neither the delayed call nor the
 * tween holds a pointer that could outlive the component.
 */
#include "presentation/CavasGroupFade.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/CanvasGroup.h"

namespace kelvane {

void CavasGroupFade::Reflect(TypeBuilder<CavasGroupFade>& t) {
    t.Field("group", &CavasGroupFade::group).Field("fadeTime", &CavasGroupFade::fadeTime);
}

void CavasGroupFade::Start() {
    group = GetComponent<CanvasGroup>();
    if (!group) return;
    Engine* e = &engine();
    const ObjectId groupId = group->id();
    const float seconds = fadeTime;
    DelayedCall(kDelaySeconds, [e, groupId, seconds] {
        // A group destroyed during the delay gets no tween.
        if (!e->FindComponent<CanvasGroup>(groupId)) return;
        DOValue(
            1, 0, seconds,
            [e, groupId](float a) {
                // Checked again on each step, since the group can also go mid-fade.
                if (auto* g = e->FindComponent<CanvasGroup>(groupId)) g->alpha = a;
            },
            groupId);
    }).SetTarget(groupId);
}

}  // namespace kelvane
