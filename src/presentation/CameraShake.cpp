/*
 * Hands shakeAmount to the game manager on every activation; when there is no manager, the
 * activation passes without a shake.
 */
#include "presentation/CameraShake.h"

#include "platform/core/Reflect.h"
#include "services/GameManager.h"

namespace kelvane {

void CameraShake::Reflect(TypeBuilder<CameraShake>& t) {
    t.Field("shakeAmount", &CameraShake::shakeAmount).Field("originalPos", &CameraShake::originalPos);
}

void CameraShake::OnEnable() {
    if (GameManager* gm = GameManager::instance()) gm->ShakeCamera(shakeAmount);
}

}  // namespace kelvane
