/*
 * Polls which of the parent's views is active and applies the matching angle with a zero-length
 * tween, so there is no visible turn.
 */
#include "presentation/RotateBasedOnPlayer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

bool RotateBasedOnPlayer::AngleForViews(const Transform& parent, float& angle) {
    static constexpr float kAngles[4] = {-90, 90, 180, 0};
    // The lowest index wins: with children 1 and 3 both active the angle is 90, not 0.
    for (int i = 0; i < 4; ++i) {
        const Transform* view = parent.GetChild(i);
        if (view && view->gameObject().activeSelf()) {
            angle = kAngles[i];
            return true;
        }
    }
    return false;
}

void RotateBasedOnPlayer::Update() {
    const Transform* parent = transform().parent();
    float angle = 0;
    if (!parent || !AngleForViews(*parent, angle)) return;
    DORotate(transform(), {0, 0, angle}, 0);
}

}  // namespace kelvane
