#include "monsters/TutoWind.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"

namespace kelvane {

void TutoWind::Reflect(TypeBuilder<TutoWind>& t) {
    t.Field("dragobj", &TutoWind::dragobj)
        .Field("dashArrow", &TutoWind::dashArrow)
        .Field("attackObject", &TutoWind::attackObject)
        .Field("player", &TutoWind::player);
}

Transform* TutoWind::Player() const {
    if (!playerId_) return nullptr;
    GameObject* g = engine().FindObject(playerId_);
    return g && !g->isDestroyed() ? &g->transform() : nullptr;
}

void TutoWind::OnTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    if (dragobj) dragobj->SetActive(false);
    if (dashArrow) dashArrow->SetActive(true);
    player = &other.gameObject().transform();
    playerId_ = other.gameObject().id();
    StartRoutine("CheckPlayerPosition", CheckPlayerPosition(playerId_));
}

// Looks at the entered character's x now and then every half second until it is 0 or more; a
// character that is gone ends the check with the hints as they are.
Routine TutoWind::CheckPlayerPosition(ObjectId who) {
    for (;;) {
        GameObject* g = engine().FindObject(who);
        if (!g || g->isDestroyed()) co_return;
        if (g->transform().position().x >= 0) break;
        co_await WaitRealtime(kCheckSeconds);
    }
    if (dashArrow) dashArrow->SetActive(false);
    if (attackObject) attackObject->SetActive(true);
}

}  // namespace kelvane
