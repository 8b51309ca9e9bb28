/*
 * Restarts the same scale animation on each activation.
 */
#include "presentation/TweenScaleChange.h"

#include "platform/core/Reflect.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void TweenScaleChange::Reflect(TypeBuilder<TweenScaleChange>& t) {
    t.Field("scaleTime", &TweenScaleChange::scaleTime)
        .Field("from", &TweenScaleChange::from)
        .Field("to", &TweenScaleChange::to);
}

void TweenScaleChange::OnEnable() {
    // Without this reset a repeated activation would tween from the scale the last one left
    // behind.
    transform().SetLocalScale({from, from, from});
    DOScale(transform(), to, scaleTime);
}

}  // namespace kelvane
