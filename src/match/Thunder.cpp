/*
 * Schedules the whole strike at activation: a pulse, two delayed calls and no per-frame update.
 * The delayed calls hold object ids and look them up again, so an object removed early is simply
 * skipped.
 */
#include "match/Thunder.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/tween/TweenShortcuts.h"
#include "services/GameManager.h"

namespace kelvane {

void Thunder::Reflect(TypeBuilder<Thunder>&) {}

void Thunder::OnEnable() {
    Transform* strikeT = transform().GetChild(0);
    ObjectId strike = strikeT ? strikeT->gameObject().id() : 0;
    if (strikeT) strikeT->gameObject().SetActive(false);
    // The pulse takes 0.25 s up and 0.25 s down, so it is over a full second before the strike
    // shows.
    CreateSequence()
        .Append(DOScale(transform(), 0.6f, 0.25f))
        .Append(DOScale(transform(), 0.3f, 0.25f))
        .SetTarget(gameObject().id());
    Engine* e = &engine();
    ObjectId self = gameObject().id();
    DelayedCall(kStrikeAt, [e, self, strike] {
        GameObject* me = e->FindObject(self);
        if (!me) return;
        if (GameObject* s = e->FindObject(strike)) s->SetActive(true);
        auto* id = me->GetComponent<NetworkIdentity>();
        // A copy without a network identity counts as local; otherwise only the owner's camera
        // shakes.
        if (!id || id->IsMine())
            if (GameManager* gm = GameManager::instance()) gm->ShakeCamera(kShake);
    }).SetTarget(self);
    DelayedCall(kRemoveAt, [e, self] {
        GameObject* me = e->FindObject(self);
        if (!me) return;
        auto* id = me->GetComponent<NetworkIdentity>();
        // Only a networked object, one with a nonzero view id, is destroyed here, and only by its
        // owner.
        if (id && id->viewId() != 0 && id->IsMine()) e->Get<NetworkRuntime>().Destroy(me);
    }).SetTarget(self);
}

}  // namespace kelvane
