/*
 * Runs the whole strike from OnEnable with tweens and delayed calls, so nothing is polled per
 * frame. The callbacks keep object ids and look them up again when they fire, so an object gone by
 * then is simply skipped.
 */
#include "monsters/Meteo.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void Meteo::Reflect(TypeBuilder<Meteo>&) {}

void Meteo::OnEnable() {
    Engine* e = &engine();
    const ObjectId self = gameObject().id();
    Transform* strikeT = transform().GetChild(0);
    const ObjectId strike = strikeT ? strikeT->gameObject().id() : 0;
    if (strikeT) {
        strikeT->gameObject().SetActive(false);
        DOMove(*strikeT, kStrikeStart, 0);
    }

    CreateSequence()
        .Append(DOScale(transform(), kPulseUp, kPulseSeconds))
        .Append(DOScale(transform(), kPulseDown, kPulseSeconds))
        .SetTarget(self)
        .OnComplete([e, self, strike] {
            if (GameObject* s = e->FindObject(strike)) s->SetActive(true);
            DelayedCall(kHideSpriteAfter, [e, self] {
                if (GameObject* me = e->FindObject(self))
                    if (auto* sprite = me->GetComponent<SpriteRenderer>()) sprite->SetEnabled(false);
            }).SetTarget(self);
        });

    // Counted from activation, not from the pulse: the pulse takes 0.25 + 0.25 = 0.5 s, the sprite
    // hides near 2.0 s, and the removal follows at 3.2 s.
    DelayedCall(kRemoveAt, [e, self] {
        GameObject* me = e->FindObject(self);
        if (!me) return;
        if (auto* rt = e->Find<NetworkRuntime>()) rt->Destroy(me);
    }).SetTarget(self);
}

}  // namespace kelvane
